#pragma once

#include "dmxtypes.h"

#include <QDateTime>

class QEvent;
class StoppedRecordingEvent;
class TakeFinishedEvent;

// Receives the session events that the capture threads post to the application object.
// Both programs hand them to their handler through dispatchSessionEvent. The recorder
// also sends every event but the two failures on to its recording page, which reads the
// event itself. GUI (main) thread only.
class SessionHandler
{
public:
    virtual ~SessionHandler() = default;

    virtual void recordingInitiated() {}
    virtual void recordingStarted(const QDateTime& startTime) = 0;
    virtual void universeDataReceived(const bitvector& universes) = 0;
    virtual void triggerValueReceived(quint32 universe, quint32 value) = 0;
    virtual void recordingStopped(const StoppedRecordingEvent& event) = 0;
    // Only for a session that continues in consecutive takes.
    virtual void takeFinished(const TakeFinishedEvent& event) { Q_UNUSED(event) }
    virtual void failedToOpenFile() = 0;
    // reason is empty when the receiver gave none.
    virtual void failedToStartProtocol(const QString& reason) = 0;
    // The capture runs, but warning says what may keep it from receiving everything.
    virtual void protocolWarning(const QString& warning) { Q_UNUSED(warning) }
};

// True when event is a session event; it is then handed to handler (dropped when null).
// Main thread, from the application object's event().
bool dispatchSessionEvent(QEvent* event, SessionHandler* handler);
