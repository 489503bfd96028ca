#pragma once

#include "dmxtypes.h"

#include <QDateTime>

#include <initializer_list>
#include <vector>

class QEvent;
class StoppedRecordingEvent;
class TakeFinishedEvent;
struct RecordingSettings;

// Receives the session events that the capture threads (and the project, for its
// crash-recovery files) post to the application object. dispatchSessionEvent is the one
// place that turns an event into a call: a new event needs its class, its branch there and
// its method here, which does nothing unless a handler overrides it. A program hands each
// event to all its handlers in turn (the recorder: its engine, then its recording page).
// GUI (main) thread only.
class SessionHandler
{
public:
    virtual ~SessionHandler() = default;

    virtual void recordingInitiated(const RecordingSettings& settings) { Q_UNUSED(settings) }
    virtual void recordingStarted(const QDateTime& startTime) { Q_UNUSED(startTime) }
    virtual void universeDataReceived(const bitvector& universes) { Q_UNUSED(universes) }
    virtual void triggerValueReceived(quint32 universe, quint32 value)
    {
        Q_UNUSED(universe)
        Q_UNUSED(value)
    }
    virtual void recordingStopped(const StoppedRecordingEvent& event) { Q_UNUSED(event) }
    // Only for a session that continues in consecutive takes.
    virtual void takeFinished(const TakeFinishedEvent& event) { Q_UNUSED(event) }
    virtual void failedToOpenFile() {}
    // reason is empty when the receiver gave none.
    virtual void failedToStartProtocol(const QString& reason) { Q_UNUSED(reason) }
    // The capture runs, but warning says what may keep it from receiving everything.
    virtual void protocolWarning(const QString& warning) { Q_UNUSED(warning) }
    // path (the unsaved mark or the working metadata) could not be written, for error: the
    // recording goes on but could not be recovered after a crash.
    virtual void crashRecoveryWriteFailed(const QString& path, const QString& error)
    {
        Q_UNUSED(path)
        Q_UNUSED(error)
    }
};

// True when event is a session event; it is then handed to each handler in order (null
// ones skipped). Main thread, from the application object's event() or its filter.
bool dispatchSessionEvent(QEvent* event, const std::vector<SessionHandler*>& handlers);
inline bool dispatchSessionEvent(QEvent* event, SessionHandler* handler)
{
    return dispatchSessionEvent(event, std::vector<SessionHandler*>{handler});
}
