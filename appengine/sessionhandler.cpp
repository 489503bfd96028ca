#include "sessionhandler.h"

#include "sessionevents.h"

bool dispatchSessionEvent(QEvent* event, const std::vector<SessionHandler*>& handlers)
{
    // Harmless for other events: it only tells the thread checker about the hand-over.
    receiveSessionEvent(event);
    const auto each = [&handlers](auto call) {
        for (SessionHandler* handler : handlers) {
            if (handler)
                call(*handler);
        }
    };
    const QEvent::Type type = event->type();
    if (type == InitiatedRecordingSessionEvent::eventType()) {
        const auto& e = *static_cast<InitiatedRecordingSessionEvent*>(event);
        each([&e](SessionHandler& h) { h.recordingInitiated(e.settings); });
    } else if (type == StartedRecordingEvent::eventType()) {
        const auto& e = *static_cast<StartedRecordingEvent*>(event);
        each([&e](SessionHandler& h) { h.recordingStarted(e.startTime); });
    } else if (type == ReceivedUniverseDataEvent::eventType()) {
        const auto& e = *static_cast<ReceivedUniverseDataEvent*>(event);
        each([&e](SessionHandler& h) { h.universeDataReceived(e.universes); });
    } else if (type == ReceivedTriggerChannelDataEvent::eventType()) {
        const auto& e = *static_cast<ReceivedTriggerChannelDataEvent*>(event);
        each([&e](SessionHandler& h) { h.triggerValueReceived(e.universe, e.value); });
    } else if (type == StoppedRecordingEvent::eventType()) {
        const auto& e = *static_cast<StoppedRecordingEvent*>(event);
        each([&e](SessionHandler& h) { h.recordingStopped(e); });
    } else if (type == TakeFinishedEvent::eventType()) {
        const auto& e = *static_cast<TakeFinishedEvent*>(event);
        each([&e](SessionHandler& h) { h.takeFinished(e); });
    } else if (type == FailedToOpenFileEvent::eventType()) {
        each([](SessionHandler& h) { h.failedToOpenFile(); });
    } else if (type == FailedToStartProtocol::eventType()) {
        const auto& e = *static_cast<FailedToStartProtocol*>(event);
        each([&e](SessionHandler& h) { h.failedToStartProtocol(e.reason); });
    } else if (type == ProtocolWarningEvent::eventType()) {
        const auto& e = *static_cast<ProtocolWarningEvent*>(event);
        each([&e](SessionHandler& h) { h.protocolWarning(e.warning); });
    } else if (type == CrashRecoveryWriteFailedEvent::eventType()) {
        const auto& e = *static_cast<CrashRecoveryWriteFailedEvent*>(event);
        each([&e](SessionHandler& h) { h.crashRecoveryWriteFailed(e.path, e.error); });
    } else {
        return false;
    }
    return true;
}
