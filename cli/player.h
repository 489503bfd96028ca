#pragma once

#include "playbackschedule.h"
#include "recordsource.h"

#include <atomic>
#include <map>
#include <vector>

class DmxSender;
class PlaybackClock;

// Plays the records of a recording onto a sender on one absolute schedule, sending an
// unchanged universe again every second. Runs on the thread that calls run(); the
// progress counters may be read from any thread.
class Player
{
public:
    struct Settings
    {
        qint64 fromNs = 0;
        qint64 toNs = 0; // inclusive
        double rate = 1.0;
        bool loop = false;
        // Universe index -> the number the sender uses; universes not listed are not sent.
        std::map<UniverseIndex, quint16> numbers;
    };

    enum class Outcome
    {
        Finished, // the range was played (without --loop)
        Stopped,  // the clock's sleep was cut short by a stop
        SourceFailed,
    };

    // Senders are serviced (polls, replies) at least this often.
    static constexpr qint64 kServiceIntervalNs = 200000000;

    Player(RecordSource& source, DmxSender& sender, PlaybackClock& clock, Settings settings);

    Outcome run();

    // Recording time (ns) of the last record sent, and frames sent (records and
    // keep-alives), frames the sender refused; any thread.
    qint64 position() const { return m_position.load(std::memory_order_relaxed); }
    qint64 framesSent() const { return m_framesSent.load(std::memory_order_relaxed); }
    qint64 sendFailures() const { return m_sendFailures.load(std::memory_order_relaxed); }

private:
    struct Current
    {
        qint64 sentAt = 0; // scheduled steady time of the last send
        StoredRecord record;
    };

    void send(const StoredRecord& record);

    RecordSource& m_source;
    DmxSender& m_sender;
    PlaybackClock& m_clock;
    Settings m_settings;
    std::map<UniverseIndex, Current> m_current;
    std::atomic<qint64> m_position{0};
    std::atomic<qint64> m_framesSent{0};
    std::atomic<qint64> m_sendFailures{0};
};
