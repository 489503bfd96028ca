#pragma once

#include "dmxtypes.h"
#include "networkstatistics.h"
#include "recordconditions.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <random>
#include <semaphore.h>
#include <thread>

class DmxSink;

enum class SourceState : quint8
{
    Idle = 0,
    WaitingForStart = 1,
    Recording = 2,
    Stopping = 3,
};

// Runs the capture of one session on two threads: the protocol thread services a
// receiver every 1 ms and queues frames into a 128-slot single-producer
// single-consumer ring; the consumer thread evaluates the conditions and hands
// recorded frames to the sink. setup(), start() and stop() are called on the GUI thread.
class AbstractDmxSource : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kRingSize = 128;
    // Longest wait for data in one protocol cycle; bounds how late stop() is noticed.
    // Longer than the frame gap of any stream of 20 fps or more, so a steady stream
    // wakes the thread for its data only, not for time-outs between frames.
    static constexpr int kIdleWaitMs = 50;
    // While recording, the consumer is woken once this many frames are queued, or once
    // the oldest queued frame waited kSignalDelayNs: a wake-up per burst of universes
    // would cost more than the frames' own work. Stops judge frames by their own arrival
    // time and a user's stop drains the queue, so the delay changes no result.
    static constexpr quint32 kSignalFrames = kRingSize / 2;
    static constexpr qint64 kSignalDelayNs = 100000000;
    // The consumer wakes at least this often while recording, frames or not.
    static constexpr qint64 kDurableIntervalNs = 500000000;

    explicit AbstractDmxSource(DmxSink* sink, QObject* parent = nullptr);
    // Every concrete source calls stop() in its own destructor: the threads call its
    // virtuals, so they must be joined before the derived part goes away.
    ~AbstractDmxSource() override;

    // GUI thread. Ignored unless Idle. Trigger universes are listened to even when not recorded.
    void setup(int interfaceIndex, const bitvector& recordedUniverses, const StartRecordCondition& start,
               const StopRecordCondition& stop);
    // GUI thread. Ignored unless Idle. Throws std::system_error when a thread cannot be created.
    void start();
    // GUI thread. Joins both threads; frames queued before it still go to the recording
    // when it was recording, and are discarded otherwise; the recording runs to the time
    // of this call. Back to Idle.
    void stop();

    // Any thread: the network statistics as the protocol thread last published them (every
    // kStatisticsIntervalNs while capturing, and once more when it ends); null before the
    // first. Its originNs is the steady time the recording started (0 until then).
    std::shared_ptr<const NetworkStatistics::Snapshot> statistics() const;
    static constexpr qint64 kStatisticsIntervalNs = 250000000;
    // GUI thread, before start(): whether the capture counts statistics (on by default;
    // QUORVEL_NETWORK_STATISTICS=off in the environment turns it off for every source).
    // Off serves as the baseline of the capture benchmark.
    void setStatisticsEnabled(bool enabled) { m_statisticsEnabled = enabled; }

    SourceState state() const { return m_state.load(); }
    quint32 queuedCount() const { return static_cast<quint32>(m_queued.load()); }
    const bitvector& recordedUniverses() const { return m_recorded; }
    const StartRecordCondition& startCondition() const { return m_start; }
    const StopRecordCondition& stopCondition() const { return m_stop; }

protected:
    virtual void configure(int interfaceIndex, const bitvector& listenedUniverses) = 0;
    // Protocol thread: what the receiver counts into, null when counting is off.
    NetworkStatistics* networkStatistics() { return m_statisticsEnabled ? &m_statistics : nullptr; }
    // Protocol thread.
    virtual bool startProtocol() = 0;
    // Protocol thread, after startProtocol failed: why, for the user (empty when unknown).
    virtual QString protocolStartError() const { return QString(); }
    // Protocol thread, after startProtocol succeeded: what the user should know about this
    // capture (empty when nothing); posted as a ProtocolWarningEvent.
    virtual QString protocolStartWarning() const { return QString(); }
    virtual void stopProtocol() = 0;
    // Protocol thread. True when the receiver found nothing more waiting, so the thread
    // can wait for data without asking again.
    virtual bool poll() = 0;
    // Protocol thread, between cycles: waits until the receiver has data or timeoutMs
    // passed; true when data waits. Frames are still taken about 1 ms after they arrive,
    // but an idle or slow stream no longer costs a thousand wake-ups a second. Sources
    // without a socket always have data, so they poll every cycle.
    virtual bool waitForData(int timeoutMs)
    {
        Q_UNUSED(timeoutMs)
        return true;
    }

public:
    // Protocol thread (or a test before start()). Copies the frame into the ring,
    // stamped with the steady time at which the current poll began (the current time
    // outside a poll), and later than the frame before; false when 128 frames are
    // queued and it was dropped. The consumer is woken after the poll that pushed it.
    bool pushFrame(quint32 universe, const quint8* values, quint32 count);

private:
    void protocolLoop();
    // Protocol thread: a copy of the counters for other threads.
    void publishStatistics(qint64 nowNs);
    void consumerLoop();
    void reportTrigger(const AbstractRecordCondition& c, const DmxFrame& f);
    bool waitForFrame();
    // Protocol thread: one semaphore post for the frames pushed since the last, when
    // enough are queued or the oldest waited long enough (or force).
    void signalConsumer(bool force, qint64 nowNs);
    // Protocol thread: how long to wait for data without delaying queued frames.
    int idleWaitMs(qint64 nowNs) const;
    // Consumer thread: consumeFrame for the next queued frame (the queue must not be
    // empty), which then leaves the queue.
    bool consumeNext(SourceState& phase);
    // Consumer thread: conditions, sink and store for one frame; phase is the consumer's
    // view of the state. False when the frame ended the capture.
    bool consumeFrame(const DmxFrame& frame, SourceState& phase);
    // Consumer thread: consumeFrame for every queued frame until one ends the capture;
    // false when one did.
    bool drainQueued(SourceState& phase);
    // Consumer thread, once the time limit has passed: the recording goes on in the next
    // take when the sink has one (true), else it ends at the limit.
    bool continueAfterLimit();

    std::unique_ptr<std::thread> m_protocolThread;
    sem_t m_pending;
    std::unique_ptr<std::thread> m_consumerThread;
    quint32 m_writeIndex = 0;
    quint32 m_readIndex = 0;
    std::atomic<qint32> m_queued{0};
    bool m_pushedSinceSignal = false; // the pushing thread's own
    qint64 m_firstUnsignalledNs = 0;  // the pushing thread's own
    // The pushing thread's own. One clock read per poll: the frames a poll takes were
    // all waiting when it began, and a read costs as much as the frame's other work.
    qint64 m_pollTimeNs = 0; // 0 outside a poll
    qint64 m_lastFrameNs = 0;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<qint64> m_userStopNs{0}; // steady time of stop()
    qint64 m_endNs = 0;                  // the consumer's own: when the capture stopped, 0 unset
    // Consumer thread: the first reason to stop decides when the recording ended.
    void endAt(qint64 ns)
    {
        if (m_endNs == 0)
            m_endNs = ns;
    }
    DmxFrame m_ring[kRingSize];
    std::atomic<SourceState> m_state{SourceState::Idle};
    StartRecordCondition m_start;
    StopRecordCondition m_stop;
    bitvector m_recorded;
    std::vector<quint16> m_listened; // indexes, set up by setup()
    NetworkStatistics m_statistics;  // the protocol thread's own while capturing
    bool m_statisticsEnabled = true;
    qint64 m_nextPublishNs = 0;                                     // the protocol thread's own
    std::shared_ptr<const NetworkStatistics::Snapshot> m_published; // atomic access only
    std::atomic<qint64> m_recordingStartNs{0};
    DmxSink* m_sink;
};

// Frames of random values for every listened universe, one per 1 ms cycle.
class RandomSource : public AbstractDmxSource
{
    Q_OBJECT
public:
    explicit RandomSource(DmxSink* sink, QObject* parent = nullptr);
    ~RandomSource() override;

protected:
    void configure(int interfaceIndex, const bitvector& listenedUniverses) override;
    bool startProtocol() override { return true; }
    void stopProtocol() override {}
    bool poll() override;

private:
    bitvector m_listened;
    quint8 m_values[kDmxChannels] = {};
    std::mt19937 m_engine;
    std::uniform_int_distribution<quint16> m_distribution{0, 255};
};
