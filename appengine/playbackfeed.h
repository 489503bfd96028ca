#pragma once

#include "playbackschedule.h"
#include "recordsource.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

class DmxSender;

// What a recording shown to a user sends onto the network: the look at one position
// (every universe's frame there), or the records from a position on, each at its own
// time on one absolute schedule, after which the last look stays. The look that went
// out last is sent again every second so that receivers keep it. Logic over times
// handed in: the caller sleeps until nextWake() and calls runUntil(). Used by one
// thread at a time.
class PlaybackFeed
{
public:
    // Senders are serviced (polls, replies) at least this often.
    static constexpr qint64 kServiceIntervalNs = 200000000;

    // source and sender are not owned and must outlive the feed; the sender is started.
    // numbers: universe index -> the number it is sent as; others are not sent.
    PlaybackFeed(RecordSource& source, DmxSender& sender, std::map<UniverseIndex, quint16> numbers);

    // Stops playing and sends the look at positionNs now; a universe with nothing recorded
    // by then keeps what it had. False when the recording could not be read.
    bool show(qint64 positionNs, qint64 nowNs);
    // Plays from fromNs to toNs at rate; the last look stays. The schedule starts, and the
    // look at fromNs goes out, at now() read once the recording was found there, so that
    // the time the reading took does not delay the first frames against the others.
    bool play(qint64 fromNs, qint64 toNs, double rate, const std::function<qint64()>& now);
    // While playing: goes on from where the schedule has reached at nowNs, at the new rate.
    void setRate(double rate, qint64 nowNs);
    // Stops playing; the look last sent stays.
    void hold();

    bool isPlaying() const { return m_schedule.has_value(); }
    // The steady time at which runUntil has something to do.
    qint64 nextWake() const;
    // Sends what is due at or before nowNs: records, then keep-alives; services the sender.
    void runUntil(qint64 nowNs);

    qint64 framesSent() const { return m_framesSent; }
    qint64 sendFailures() const { return m_sendFailures; }
    // The sender's last error, once a frame could not be sent.
    QString lastError() const { return m_lastError; }

private:
    struct Current
    {
        qint64 sentAt = 0; // steady time of the last send (the schedule's, while playing)
        StoredRecord record;
    };

    void send(const StoredRecord& record, qint64 at);
    Current* stalest();

    RecordSource& m_source;
    DmxSender& m_sender;
    std::map<UniverseIndex, quint16> m_numbers;
    std::map<UniverseIndex, Current> m_current;
    std::optional<PlaybackSchedule> m_schedule;
    StoredRecord m_next;
    bool m_haveNext = false;
    qint64 m_nextService = 0;
    qint64 m_framesSent = 0;
    qint64 m_sendFailures = 0;
    QString m_lastError;
};
