#pragma once

#include "sessionevents.h"

#include <QCoreApplication>
#include <QMutex>

#include <vector>

// Collects the session events posted to the application object, on the GUI thread.
class EventCatcher : public QObject
{
public:
    EventCatcher() { qApp->installEventFilter(this); }
    ~EventCatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != qApp)
            return false;
        receiveSessionEvent(e);
        const QEvent::Type t = e->type();
        if (t == StartedRecordingEvent::eventType() || t == ReceivedUniverseDataEvent::eventType() ||
            t == ReceivedTriggerChannelDataEvent::eventType() || t == StoppedRecordingEvent::eventType() ||
            t == FailedToOpenFileEvent::eventType() || t == FailedToStartProtocol::eventType() ||
            t == TakeFinishedEvent::eventType()) {
            types.push_back(t);
            if (t == TakeFinishedEvent::eventType()) {
                const auto* take = static_cast<TakeFinishedEvent*>(e);
                takes.push_back({take->take, take->endNs});
            }
            if (t == ReceivedUniverseDataEvent::eventType())
                activity.push_back(static_cast<ReceivedUniverseDataEvent*>(e)->universes);
            if (t == StoppedRecordingEvent::eventType()) {
                stopFlag = static_cast<StoppedRecordingEvent*>(e)->maxLengthReached;
                writeError = static_cast<StoppedRecordingEvent*>(e)->writeError;
            }
            if (t == ReceivedTriggerChannelDataEvent::eventType())
                triggers.push_back(static_cast<ReceivedTriggerChannelDataEvent*>(e)->value);
            return true;
        }
        return false;
    }

    int count(QEvent::Type t) const
    {
        int n = 0;
        for (int x : types)
            n += x == t;
        return n;
    }

    std::vector<int> types;
    std::vector<bitvector> activity;
    std::vector<quint32> triggers;
    std::vector<std::pair<int, qint64>> takes; // finished take's number, its end (ns)
    int stopFlag = -1;
    QString writeError;
};
