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
    explicit InitiatedRecordingSessionEvent(const RecordingSettings& s)
        : QEvent(eventType())
        , settings(s)
    {
    }
    static QEvent::Type eventType();
    const RecordingSettings settings;
};

class StartedRecordingEvent : public QEvent
{
public:
    explicit StartedRecordingEvent(const QDateTime& when)
        : QEvent(eventType())
        , startTime(when)
    {
    }
    static QEvent::Type eventType();
    const QDateTime startTime;
};

class ReceivedUniverseDataEvent : public QEvent
{
public:
    explicit ReceivedUniverseDataEvent(const bitvector& u)
        : QEvent(eventType())
        , universes(u)
    {
    }
    static QEvent::Type eventType();
    const bitvector universes;
};

class ReceivedTriggerChannelDataEvent : public QEvent
{
public:
    ReceivedTriggerChannelDataEvent(quint32 u, quint32 v)
        : QEvent(eventType())
        , universe(u)
        , value(v)
    {
    }
    static QEvent::Type eventType();
    const quint32 universe;
    const quint32 value;
};

class StoppedRecordingEvent : public QEvent
{
public:
    explicit StoppedRecordingEvent(qint32 maxLength)
        : QEvent(eventType())
        , maxLengthReached(maxLength)
    {
    }
    static QEvent::Type eventType();
    const qint32 maxLengthReached;
};

class FailedToOpenFileEvent : public QEvent
{
public:
    FailedToOpenFileEvent()
        : QEvent(eventType())
    {
    }
    static QEvent::Type eventType();
};

class FailedToStartProtocol : public QEvent
{
public:
    FailedToStartProtocol()
        : QEvent(eventType())
    {
    }
    static QEvent::Type eventType();
};

// Posts to the application object (thread-safe); drops the event when there is none.
void postSessionEvent(QEvent* event);

// Called by whoever handles a posted session event, before reading its payload. Qt's event
// queue orders the hand-over, but the thread checker cannot see inside Qt; this tells it.
void receiveSessionEvent(const QEvent* event);
