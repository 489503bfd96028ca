#include "dmxsink.h"

#include "logging.h"
#include "recordingstore.h"
#include "sessionevents.h"

#include <algorithm>

DmxSink::DmxSink(RecordingStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_lastTriggerReport(steadyNowNs()), m_activity(kUniverseCount)
{
}

void DmxSink::recordingStarted(qint64 frameTimeNs)
{
    m_activity.clear();
    m_recordStart = frameTimeNs;
    m_lastActivityReport = frameTimeNs;
    m_recording = false;
    if (!m_store || !m_store->open(true)) {
        qCWarning(lcStore) << "cannot open the recording store for writing";
        postSessionEvent(new FailedToOpenFileEvent());
        return;
    }
    m_recording = true;
    m_lastDurable = frameTimeNs;
    postSessionEvent(new StartedRecordingEvent(QDateTime::currentDateTime()));
}

bool DmxSink::recordFrame(UniverseIndex universe, const quint8* values, quint32 count, qint64 frameTimeNs)
{
    m_activity.set(universe);
    // A frame stamped just before a take boundary but taken after it opens the next take.
    const qint64 t = std::max<qint64>(0, frameTimeNs - m_recordStart);
    bool stored = !m_store || m_store->writeFrame(universe, values, count, t);
    if (frameTimeNs - m_lastDurable >= kReportIntervalNs)
        stored = keepDurable(frameTimeNs) && stored;
    if (frameTimeNs - m_lastActivityReport >= kReportIntervalNs) {
        postSessionEvent(new ReceivedUniverseDataEvent(m_activity));
        m_activity.clear();
        m_lastActivityReport = frameTimeNs;
    }
    return stored;
}

bool DmxSink::startNextTake(qint64 boundaryNs)
{
    if (!m_store || !m_recording)
        return false;
    RecordingStore* next = m_nextStore.exchange(nullptr);
    if (!next)
        return false;
    // Opened before the running take is let go, so a failure still ends the recording in it.
    // No sync here: the disk may take a while, and the frames of the next take must not
    // wait for it in the ring; whoever takes over the finished take syncs it.
    if (!m_store->flush() || !next->open(true)) {
        qCWarning(lcStore) << "cannot continue in a new take; the recording ends at its time limit";
        next->close();
        return false;
    }
    const qint64 endNs = boundaryNs - m_recordStart;
    // The next take opens with the look on stage: every universe's last stored values.
    const bitvector universes = m_store->universes();
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const UniverseStream* s = m_store->stream(static_cast<UniverseIndex>(u));
        if (s && s->lastCount >= 0)
            next->writeOpeningFrame(static_cast<UniverseIndex>(u), s->lastValues.data(),
                                    quint32(s->lastCount));
    }
    m_store = next;
    m_recordStart = boundaryNs;
    m_lastDurable = boundaryNs;
    const QDateTime nextStart =
        QDateTime::currentDateTime().addMSecs(-(steadyNowNs() - boundaryNs) / 1000000);
    postSessionEvent(new TakeFinishedEvent(m_take, endNs, nextStart));
    ++m_take;
    return true;
}

void DmxSink::recordingStopped(qint64 stopTimeNs, bool maxLengthReached)
{
    QString writeError;
    qint64 cutAtMs = -1;
    if (m_store && m_recording) {
        const qint64 endNs = stopTimeNs > m_recordStart ? stopTimeNs - m_recordStart : 0;
        if (!m_store->finish(endNs) && m_store->failure()) {
            writeError = m_store->failure()->reason;
            cutAtMs = m_store->duration();
        }
    }
    m_recording = false;
    m_activity.clear();
    postSessionEvent(new StoppedRecordingEvent(maxLengthReached ? 1 : 0, writeError, cutAtMs));
}

bool DmxSink::keepDurable(qint64 nowNs)
{
    m_lastDurable = nowNs;
    return !m_store || !m_recording || m_store->flushDue(nowNs - m_recordStart);
}

void DmxSink::reportTriggerValue(UniverseIndex universe, quint8 value)
{
    const qint64 now = steadyNowNs();
    if (now - m_lastTriggerReport < kReportIntervalNs)
        return;
    m_lastTriggerReport = now;
    postSessionEvent(new ReceivedTriggerChannelDataEvent(universe, value));
}
