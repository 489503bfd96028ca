#include "fileutilities.h"
#include "quorvelapp.h"
#include "quorvelcrashservices.h"

int main(int argc, char** argv)
{
    // A recording of many universes opens a file for each of its streams.
    raiseOpenFileLimit();
    // Crash capture starts before the application object, so that a crash during
    // start-up is captured too, and stops after it is gone.
    QuorvelCrashServices crashServices;
    crashServices.locateMonitor(argv, QStringLiteral("nerrit"));
    crashServices.serverKey = QStringLiteral("QuorvelCrashServices");
    crashServices.startCrashServices();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    int result = 0;
    {
        QuorvelApp app(argc, argv);
        // A second instance has shown its warning and ends here with 0.
        if (app.isOnlyInstance())
            result = QuorvelApp::exec();
    }
    crashServices.stopCrashServices();
    return result;
}
