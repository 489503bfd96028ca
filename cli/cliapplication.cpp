#include "cliapplication.h"

CliApplication::CliApplication(int& argc, char** argv) : QCoreApplication(argc, argv)
{
    setNames();
}

void CliApplication::setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
}

bool CliApplication::event(QEvent* event)
{
    return dispatchSessionEvent(event, m_handler) || QCoreApplication::event(event);
}
