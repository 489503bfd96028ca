#include "dmxsource.h"

#include "dmxsink.h"
#include "logging.h"
#include "sessionevents.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <pthread.h>

namespace {
timespec toTimespec(qint64 ns)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    return ts;
}
} // namespace

AbstractDmxSource::AbstractDmxSource(DmxSink* sink, QObject* parent)
    : QObject(parent), m_recorded(kUniverseCount), m_sink(sink)
{
    // The capture benchmark's baseline: the same capture without the counting.
    if (qEnvironmentVariable("QUORVEL_NETWORK_STATISTICS") == QLatin1String("off"))
        m_statisticsEnabled = false;
    // 128 queued frames plus stop()'s wake-up fit easily below SEM_VALUE_MAX.
    sem_init(&m_pending, 0, 0);
}

AbstractDmxSource::~AbstractDmxSource()
{
    Q_ASSERT(!m_protocolThread && !m_consumerThread);
    sem_destroy(&m_pending);
}

void AbstractDmxSource::setup(int interfaceIndex, const bitvector& recordedUniverses,
                              const StartRecordCondition& start, const StopRecordCondition& stop)
{
    if (m_state.load() != SourceState::Idle)
        return;
    m_start = start;
    m_stop = stop;
    m_recorded = recordedUniverses;
    m_recorded.resize(kUniverseCount);
    bitvector listened = m_recorded;
    if (start.kind() == ConditionType::ChannelValue)
        listened.set(start.triggerUniverse());
    if (stop.kind() == ConditionType::ChannelValue)
        listened.set(stop.triggerUniverse());
    m_listened.clear();
    for (int u = listened.findFirst(); u != bitvector::npos; u = listened.findNext(u))
        m_listened.push_back(static_cast<quint16>(u));
    configure(interfaceIndex, listened);
}

void AbstractDmxSource::start()
{
    SourceState expected = SourceState::Idle;
    if (!m_state.compare_exchange_strong(expected, SourceState::WaitingForStart))
        return;
    // The threads are not running yet: the counters are still this thread's.
    m_statistics.reset(m_listened);
    m_recordingStartNs.store(0);
    std::atomic_store(&m_published, std::shared_ptr<const NetworkStatistics::Snapshot>());
    m_nextPublishNs = 0;
    // Frames pushed before start (tests) need their wake-up too.
    m_pushedSinceSignal = false;
    if (m_queued.load() > 0)
        sem_post(&m_pending);
    m_protocolThread = std::make_unique<std::thread>([this] { protocolLoop(); });
    m_consumerThread = std::make_unique<std::thread>([this] { consumerLoop(); });
}

void AbstractDmxSource::stop()
{
    // Before Stopping, so the consumer that sees Stopping also sees the request.
    m_userStopNs.store(steadyNowNs());
    m_stopRequested.store(true);
    m_state.store(SourceState::Stopping);
    if (m_protocolThread && m_protocolThread->joinable()) {
        m_protocolThread->join();
    }
    m_protocolThread.reset();
    if (m_consumerThread && m_consumerThread->joinable()) {
        sem_post(&m_pending);
        m_consumerThread->join();
        while (sem_trywait(&m_pending) == 0) {
        }
        m_writeIndex = 0;
        m_readIndex = 0;
        m_queued.store(0);
    }
    m_consumerThread.reset();
    m_stopRequested.store(false);
    m_state.store(SourceState::Idle);
}

std::shared_ptr<const NetworkStatistics::Snapshot> AbstractDmxSource::statistics() const
{
    return std::atomic_load(&m_published);
}

void AbstractDmxSource::publishStatistics(qint64 nowNs)
{
    m_statistics.setTime(nowNs);
    m_statistics.updateRates(nowNs);
    auto copy = std::make_shared<NetworkStatistics::Snapshot>(m_statistics.snapshot());
    copy->originNs = m_recordingStartNs.load();
    std::atomic_store(&m_published, std::shared_ptr<const NetworkStatistics::Snapshot>(std::move(copy)));
    m_nextPublishNs = nowNs + kStatisticsIntervalNs;
}

bool AbstractDmxSource::pushFrame(quint32 universe, const quint8* values, quint32 count)
{
    if (m_queued.load(std::memory_order_acquire) >= static_cast<qint32>(kRingSize)) {
        if (m_statisticsEnabled)
            m_statistics.dropped(DropReason::QueueFull);
        return false;
    }
    DmxFrame& f = m_ring[m_writeIndex];
    f.universe = universe;
    f.count = std::min<quint32>(count, kDmxChannels);
    std::memcpy(f.values.data(), values, f.count);
    // Strictly increasing, so no two records of a universe share a time.
    f.time = std::max(m_pollTimeNs != 0 ? m_pollTimeNs : steadyNowNs(), m_lastFrameNs + 1);
    m_lastFrameNs = f.time;
    if (m_statisticsEnabled)
        m_statistics.frame(static_cast<quint16>(universe), f.time);
    m_writeIndex = (m_writeIndex + 1) & (kRingSize - 1);
    m_queued.fetch_add(1, std::memory_order_release);
    // The consumer is woken by signalConsumer() after the poll, not once per frame.
    if (!m_pushedSinceSignal)
        m_firstUnsignalledNs = f.time;
    m_pushedSinceSignal = true;
    return true;
}

void AbstractDmxSource::signalConsumer(bool force, qint64 nowNs)
{
    if (!m_pushedSinceSignal)
        return;
    // Before the recording starts the consumer is woken every poll, so a start is seen
    // at once.
    if (!force && m_state.load() == SourceState::Recording && queuedCount() < kSignalFrames &&
        nowNs - m_firstUnsignalledNs < kSignalDelayNs)
        return;
    m_pushedSinceSignal = false;
    sem_post(&m_pending);
}

int AbstractDmxSource::idleWaitMs(qint64 nowNs) const
{
    if (!m_pushedSinceSignal)
        return kIdleWaitMs;
    // Queued frames must not wait for the consumer longer than kSignalDelayNs.
    const qint64 left = m_firstUnsignalledNs + kSignalDelayNs - nowNs;
    return static_cast<int>(std::clamp<qint64>(left / 1000000 + 1, 0, kIdleWaitMs));
}

void AbstractDmxSource::protocolLoop()
{
    pthread_setname_np(pthread_self(), "dmx-protocol");
    if (!startProtocol()) {
        qCWarning(lcCapture) << "the receiver could not be started";
        postSessionEvent(new FailedToStartProtocol(protocolStartError()));
        m_state.store(SourceState::Stopping);
    } else if (const QString warning = protocolStartWarning(); !warning.isEmpty()) {
        postSessionEvent(new ProtocolWarningEvent(warning));
    }
    while (m_state.load() != SourceState::Stopping) {
        const qint64 cycleStart = steadyNowNs();
        m_pollTimeNs = cycleStart;
        m_statistics.setTime(cycleStart);
        const bool drained = poll();
        m_pollTimeNs = 0;
        if (m_statisticsEnabled && cycleStart >= m_nextPublishNs)
            publishStatistics(cycleStart);
        signalConsumer(false, cycleStart);
        // Nothing waiting (and room in the ring): block until the next datagram instead of
        // waking every millisecond, and poll as soon as it arrives. A burst still arriving
        // after that poll is taken one cycle later.
        if (queuedCount() < kRingSize && (drained || !waitForData(0))) {
            if (m_state.load() != SourceState::Stopping && !waitForData(idleWaitMs(cycleStart)))
                signalConsumer(true, cycleStart); // quiet: hand over what is queued
            continue;
        }
        const timespec until = toTimespec(cycleStart + 1000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
    signalConsumer(true, 0);
    stopProtocol();
    if (m_statisticsEnabled)
        publishStatistics(steadyNowNs());
}

bool AbstractDmxSource::waitForFrame()
{
    // While recording, the wait ends at the stop deadline so a time limit ends the
    // recording even when no frame arrives, and at least every kDurableIntervalNs so that
    // buffered records reach the kernel while the senders are quiet.
    if (m_state.load() == SourceState::Recording) {
        qint64 wakeNs = steadyNowNs() + kDurableIntervalNs;
        if (m_stop.isArmed())
            wakeNs = std::min(wakeNs, m_stop.steadyDeadlineNs());
        const timespec until = toTimespec(wakeNs);
        while (true) {
            if (sem_clockwait(&m_pending, CLOCK_MONOTONIC, &until) == 0)
                return true;
            if (errno == ETIMEDOUT)
                return false;
        }
    }
    while (sem_wait(&m_pending) != 0) {
    }
    return true;
}

void AbstractDmxSource::reportTrigger(const AbstractRecordCondition& c, const DmxFrame& f)
{
    if (c.kind() != ConditionType::ChannelValue || f.universe != c.triggerUniverse())
        return;
    // Only a channel the frame delivered has a value to report.
    if (c.triggerChannel() < f.count && c.triggerChannel() < kDmxChannels)
        m_sink->reportTriggerValue(static_cast<UniverseIndex>(f.universe), f.values[c.triggerChannel()]);
}

void AbstractDmxSource::consumerLoop()
{
    pthread_setname_np(pthread_self(), "dmx-consumer");
    // The consumer's own view of the state: drains after Stopping still know whether
    // the capture was recording.
    SourceState phase = SourceState::WaitingForStart;
    m_endNs = 0;
    bool ended = false;
    while (!ended) {
        const bool woken = waitForFrame();
        if (m_state.load() == SourceState::Stopping) {
            // The user's stop: frames that arrived before it belong to the recording.
            if (phase == SourceState::Recording && m_stopRequested.load()) {
                drainQueued(phase);
                endAt(m_userStopNs.load());
            }
            break;
        }
        if (!woken) {
            if (m_stop.deadlineReached(steadyNowNs())) {
                // Frames queued before the deadline are part of the recording; one after it
                // ends the take itself.
                if (!drainQueued(phase) || (m_stop.deadlineReached(steadyNowNs()) && !continueAfterLimit()))
                    break;
                continue;
            }
            if (phase == SourceState::Recording && !m_sink->keepDurable(steadyNowNs())) {
                endAt(steadyNowNs());
                m_state.store(SourceState::Stopping);
                break;
            }
            continue;
        }
        // One wake-up covers every frame queued so far; a later post may find none.
        while (!ended && m_queued.load(std::memory_order_acquire) > 0) {
            if (m_state.load() == SourceState::Stopping)
                break; // the top of the loop handles it
            ended = !consumeNext(phase);
        }
    }
    m_sink->recordingStopped(m_endNs, m_stop.maxLengthReached());
}

bool AbstractDmxSource::consumeNext(SourceState& phase)
{
    // Worked on in its slot: the producer does not touch it until the count drops.
    const bool goOn = consumeFrame(m_ring[m_readIndex], phase);
    m_readIndex = (m_readIndex + 1) & (kRingSize - 1);
    m_queued.fetch_sub(1, std::memory_order_release);
    return goOn;
}

bool AbstractDmxSource::drainQueued(SourceState& phase)
{
    while (m_queued.load(std::memory_order_acquire) > 0) {
        if (!consumeNext(phase))
            return false;
    }
    return true;
}

bool AbstractDmxSource::continueAfterLimit()
{
    const qint64 boundary = m_stop.steadyDeadlineNs();
    if (m_sink->startNextTake(boundary)) {
        // The next take's limit runs from where the last one ended, so no time is lost
        // or counted twice however late the consumer noticed the limit.
        m_stop.arm(boundary);
        m_stop.setMaxLengthReached(false);
        return true;
    }
    endAt(boundary);
    m_state.store(SourceState::Stopping);
    return false;
}

bool AbstractDmxSource::consumeFrame(const DmxFrame& frame, SourceState& phase)
{
    const auto universe = static_cast<UniverseIndex>(frame.universe);
    if (phase == SourceState::WaitingForStart) {
        reportTrigger(m_start, frame);
        if (m_start.evaluate(universe, frame.values.data(), frame.count)) {
            // The time limit runs from the frame that started the recording.
            m_stop.arm(frame.time);
            SourceState expected = SourceState::WaitingForStart;
            // A Stopping set meanwhile by stop() or the protocol thread wins.
            if (!m_state.compare_exchange_strong(expected, SourceState::Recording))
                return false;
            phase = SourceState::Recording;
            m_recordingStartNs.store(frame.time);
            m_sink->recordingStarted(frame.time);
        }
    }
    if (phase == SourceState::Recording) {
        // The limit is judged by the frame's arrival, not by when it is consumed: a frame
        // from after the deadline ends the recording without being stored, or is the
        // first of the next take.
        while (m_stop.deadlineReached(frame.time)) {
            if (!continueAfterLimit())
                return false;
        }
        if (m_recorded.test(universe) &&
            !m_sink->recordFrame(universe, frame.values.data(), frame.count, frame.time)) {
            // The disk refused the recording: end it here and keep what was stored.
            endAt(frame.time);
            m_state.store(SourceState::Stopping);
            return false;
        }
        reportTrigger(m_stop, frame);
        if (m_stop.AbstractRecordCondition::evaluate(universe, frame.values.data(), frame.count)) {
            endAt(frame.time);
            m_state.store(SourceState::Stopping);
            return false;
        }
    }
    return true;
}

RandomSource::RandomSource(DmxSink* sink, QObject* parent)
    : AbstractDmxSource(sink, parent), m_listened(kUniverseCount), m_engine(std::random_device{}())
{
}

RandomSource::~RandomSource()
{
    stop();
}

void RandomSource::configure(int, const bitvector& listenedUniverses)
{
    m_listened = listenedUniverses;
}

bool RandomSource::poll()
{
    for (int u = m_listened.findFirst(); u != bitvector::npos; u = m_listened.findNext(u)) {
        for (quint8& v : m_values)
            v = static_cast<quint8>(m_distribution(m_engine));
        pushFrame(static_cast<quint32>(u), m_values, kDmxChannels);
    }
    return false; // always has more
}
