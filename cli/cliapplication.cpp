#include "cliapplication.h"

#include "sessionevents.h"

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
    receiveSessionEvent(event);
    const QEvent::Type type = event->type();
    if (type == StartedRecordingEvent::eventType()) {
        if (m_handler)
            m_handler->recordingStarted(static_cast<StartedRecordingEvent*>(event)->startTime);
        return true;
    }
    if (type == ReceivedUniverseDataEvent::eventType()) {
        if (m_handler)
            m_handler->universeDataReceived(static_cast<ReceivedUniverseDataEvent*>(event)->universes);
        return true;
    }
    if (type == ReceivedTriggerChannelDataEvent::eventType()) {
        const auto* e = static_cast<ReceivedTriggerChannelDataEvent*>(event);
        if (m_handler)
            m_handler->triggerValueReceived(e->universe, e->value);
        return true;
    }
    if (type == StoppedRecordingEvent::eventType()) {
        if (m_handler)
            m_handler->recordingStopped(static_cast<StoppedRecordingEvent*>(event)->maxLengthReached != 0);
        return true;
    }
    if (type == FailedToOpenFileEvent::eventType()) {
        if (m_handler)
            m_handler->failedToOpenFile();
        return true;
    }
    if (type == FailedToStartProtocol::eventType()) {
        if (m_handler)
            m_handler->failedToStartProtocol();
        return true;
    }
    if (type == InitiatedRecordingSessionEvent::eventType())
        return true;
    return QCoreApplication::event(event);
}
