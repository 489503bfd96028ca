#pragma once

#include "dmxtypes.h"
#include "recordingsettings.h"

#include <QDateTime>
#include <QEvent>

// The session events: the only way the capture threads reach GUI objects. Each is
// created with new and posted to the application object; its type number is
// registered once per process by the first use, from whichever thread.

class InitiatedRecordingSessionEvent : public QEvent
{
public:
    explicit InitiatedRecordingSessionEvent(const RecordingSettings& s) : QEvent(eventType()), settings(s) {}
    static QEvent::Type eventType();
    const RecordingSettings settings;
};

class StartedRecordingEvent : public QEvent
{
public:
    explicit StartedRecordingEvent(const QDateTime& when) : QEvent(eventType()), startTime(when) {}
    static QEvent::Type eventType();
    const QDateTime startTime;
};

class ReceivedUniverseDataEvent : public QEvent
{
public:
    explicit ReceivedUniverseDataEvent(const bitvector& u) : QEvent(eventType()), universes(u) {}
    static QEvent::Type eventType();
    const bitvector universes;
};

class ReceivedTriggerChannelDataEvent : public QEvent
{
public:
    ReceivedTriggerChannelDataEvent(quint32 u, quint32 v) : QEvent(eventType()), universe(u), value(v) {}
    static QEvent::Type eventType();
    const quint32 universe;
    const quint32 value;
};

class StoppedRecordingEvent : public QEvent
{
public:
    explicit StoppedRecordingEvent(qint32 maxLength, const QString& error = QString(), qint64 cutAt = -1)
        : QEvent(eventType()), maxLengthReached(maxLength), writeError(error), cutAtMs(cutAt)
    {
    }
    static QEvent::Type eventType();
    const qint32 maxLengthReached;
    // Empty unless the store could not write (a full disk): the recording then ended
    // early and holds what came before cutAtMs.
    const QString writeError;
    const qint64 cutAtMs;
};

// A recording that continues in consecutive takes reached its time limit: the take
// numbered `take` (1 for the first) ended at endNs (ns since its start) and is handed to
// the kernel but not yet synced; the capture goes on from that moment into the next
// take's store, which opens with every recorded universe's values of that moment.
class TakeFinishedEvent : public QEvent
{
public:
    TakeFinishedEvent(int finishedTake, qint64 end, const QDateTime& nextStart)
        : QEvent(eventType()), take(finishedTake), endNs(end), nextStartTime(nextStart)
    {
    }
    static QEvent::Type eventType();
    const int take;
    const qint64 endNs;
    // Wall-clock time at which the next take starts.
    const QDateTime nextStartTime;
};

class FailedToOpenFileEvent : public QEvent
{
public:
    FailedToOpenFileEvent() : QEvent(eventType()) {}
    static QEvent::Type eventType();
};

class FailedToStartProtocol : public QEvent
{
public:
    explicit FailedToStartProtocol(const QString& why = QString()) : QEvent(eventType()), reason(why) {}
    static QEvent::Type eventType();
    // Why the receiver could not start, when known (shown after the general message).
    const QString reason;
};

// The receiver started but the user should know something about this capture (another
// program shares its port); posted once, right after the start.
class ProtocolWarningEvent : public QEvent
{
public:
    explicit ProtocolWarningEvent(const QString& text) : QEvent(eventType()), warning(text) {}
    static QEvent::Type eventType();
    const QString warning;
};

// A file that lets a crashed recording be recovered (the working folder's unsaved mark or
// its metadata) could not be written: the recording goes on, but a crash would lose it.
// Posted by the project on the GUI thread.
class CrashRecoveryWriteFailedEvent : public QEvent
{
public:
    CrashRecoveryWriteFailedEvent(const QString& file, const QString& why)
        : QEvent(eventType()), path(file), error(why)
    {
    }
    static QEvent::Type eventType();
    const QString path;
    const QString error;
};

// Posts to the application object (thread-safe); drops the event when there is none.
void postSessionEvent(QEvent* event);

// Called by whoever handles a posted session event, before reading its payload. Qt's event
// queue orders the hand-over, but the thread checker cannot see inside Qt; this tells it.
void receiveSessionEvent(const QEvent* event);
