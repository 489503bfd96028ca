#include "quorvelcrashservices.h"
#include "quorvelmainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Crash capture starts before the application object, so that a crash during
    // start-up is captured too, and stops after it is gone.
    QuorvelCrashServices crashServices;
    crashServices.locateMonitor(argv, QStringLiteral("nerrit"));
    crashServices.serverKey = QStringLiteral("QuorvelCrashServices");
    crashServices.startCrashServices();

    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Tavrin"));
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
        QuorvelCrashServices::fillSharedClientInfo();
        QuorvelGui window;
        window.show();
        result = app.exec();
    }
    crashServices.stopCrashServices();
    return result;
}
