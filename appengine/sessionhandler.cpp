#include "sessionhandler.h"

#include "sessionevents.h"

bool dispatchSessionEvent(QEvent* event, SessionHandler* handler)
{
    // Harmless for other events: it only tells the thread checker about the hand-over.
    receiveSessionEvent(event);
    const QEvent::Type type = event->type();
    if (type == InitiatedRecordingSessionEvent::eventType()) {
        if (handler)
            handler->recordingInitiated();
    } else if (type == StartedRecordingEvent::eventType()) {
        if (handler)
            handler->recordingStarted(static_cast<StartedRecordingEvent*>(event)->startTime);
    } else if (type == ReceivedUniverseDataEvent::eventType()) {
        if (handler)
            handler->universeDataReceived(static_cast<ReceivedUniverseDataEvent*>(event)->universes);
    } else if (type == ReceivedTriggerChannelDataEvent::eventType()) {
        const auto* e = static_cast<ReceivedTriggerChannelDataEvent*>(event);
        if (handler)
            handler->triggerValueReceived(e->universe, e->value);
    } else if (type == StoppedRecordingEvent::eventType()) {
        if (handler)
            handler->recordingStopped(*static_cast<StoppedRecordingEvent*>(event));
    } else if (type == TakeFinishedEvent::eventType()) {
        if (handler)
            handler->takeFinished(*static_cast<TakeFinishedEvent*>(event));
    } else if (type == FailedToOpenFileEvent::eventType()) {
        if (handler)
            handler->failedToOpenFile();
    } else if (type == FailedToStartProtocol::eventType()) {
        if (handler)
            handler->failedToStartProtocol(static_cast<FailedToStartProtocol*>(event)->reason);
    } else if (type == ProtocolWarningEvent::eventType()) {
        if (handler)
            handler->protocolWarning(static_cast<ProtocolWarningEvent*>(event)->warning);
    } else {
        return false;
    }
    return true;
}
