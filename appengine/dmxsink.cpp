#include "dmxsink.h"

#include "logging.h"
#include "recordingstore.h"
#include "sessionevents.h"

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
    bool stored = !m_store || m_store->writeFrame(universe, values, count, frameTimeNs - m_recordStart);
    if (frameTimeNs - m_lastDurable >= kReportIntervalNs)
        stored = keepDurable(frameTimeNs) && stored;
    if (frameTimeNs - m_lastActivityReport >= kReportIntervalNs) {
        postSessionEvent(new ReceivedUniverseDataEvent(m_activity));
        m_activity.clear();
        m_lastActivityReport = frameTimeNs;
    }
    return stored;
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
