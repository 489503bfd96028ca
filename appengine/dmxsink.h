#pragma once

#include "dmxtypes.h"

#include <QObject>

#include <atomic>

class RecordingStore;

// Takes the frames of a running capture into the store and reports to the GUI
// thread through posted session events, throttled to one of each kind per 250 ms.
// Every operation runs on the capture's consumer thread only.
class DmxSink : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReportIntervalNs = 250000000;

    explicit DmxSink(RecordingStore* store, QObject* parent = nullptr);

    void recordingStarted(qint64 frameTimeNs);
    // False when the store could not write: the capture must end.
    bool recordFrame(UniverseIndex universe, const quint8* values, quint32 count, qint64 frameTimeNs);
    // stopTimeNs is the steady time at which the capture stopped (0 when unknown); a
    // recording runs to it even when the last frame came earlier.
    void recordingStopped(qint64 stopTimeNs, bool maxLengthReached);
    void reportTriggerValue(UniverseIndex universe, quint8 value);
    // Hands records that waited about a second to the kernel, so that a killed process
    // loses no more; called with the frames and at least twice a second without them.
    // False when a write failed: the capture must end.
    bool keepDurable(qint64 nowNs);

    // GUI thread: the store that the recording continues in once the running take reaches
    // its time limit (null: the limit ends the recording). The store must outlive the
    // capture's consumer thread or be replaced before it goes.
    void setNextTake(RecordingStore* store) { m_nextStore.store(store); }
    // Consumer thread, at the time limit (boundaryNs, steady): hands the running take to
    // the kernel, posts TakeFinishedEvent and goes on in the next take's store from
    // boundaryNs, opened with the running take's last values. False, with nothing changed,
    // when there is no next take or it cannot be opened: the recording then ends.
    bool startNextTake(qint64 boundaryNs);

    RecordingStore* store() const { return m_store; }

private:
    RecordingStore* m_store;
    std::atomic<RecordingStore*> m_nextStore{nullptr};
    int m_take = 1;
    qint64 m_recordStart = 0;
    bool m_recording = false;
    qint64 m_lastDurable = 0;
    qint64 m_lastActivityReport = 0;
    qint64 m_lastTriggerReport;
    bitvector m_activity;
};
