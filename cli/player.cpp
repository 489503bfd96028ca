#include "player.h"

#include "dmxsender.h"
#include "playbackclock.h"

#include <algorithm>
#include <limits>

Player::Player(RecordSource& source, DmxSender& sender, PlaybackClock& clock, Settings settings)
    : m_source(source), m_sender(sender), m_clock(clock), m_settings(std::move(settings))
{
}

void Player::send(const StoredRecord& record)
{
    const auto number = m_settings.numbers.find(record.universe);
    if (number == m_settings.numbers.end())
        return;
    if (m_sender.sendDmx(number->second, record.values.data(), record.count))
        m_framesSent.fetch_add(1, std::memory_order_relaxed);
    else
        m_sendFailures.fetch_add(1, std::memory_order_relaxed);
}

Player::Outcome Player::run()
{
    // The recording is found at fromNs before the schedule starts: the time that takes
    // would otherwise delay the first frames against all the others.
    if (!m_source.rewind(m_settings.fromNs, std::max(m_settings.fromNs, m_settings.toNs)))
        return Outcome::SourceFailed;
    StoredRecord record;
    bool have = m_source.next(&record);
    const PlaybackSchedule schedule(m_clock.now(), m_settings.fromNs, m_settings.toNs, m_settings.rate);
    int pass = 0;
    qint64 nextService = m_clock.now() + kServiceIntervalNs;

    for (;;) {
        const qint64 due = have ? schedule.dueTime(record.timeNs, pass) : schedule.passEnd(pass);
        auto stale = m_current.end();
        for (auto c = m_current.begin(); c != m_current.end(); ++c) {
            if (stale == m_current.end() || c->second.sentAt < stale->second.sentAt)
                stale = c;
        }
        const qint64 keepAlive = stale == m_current.end()
                                     ? std::numeric_limits<qint64>::max()
                                     : PlaybackSchedule::keepAliveDue(stale->second.sentAt);
        const qint64 wake = std::min({due, keepAlive, nextService});
        if (!m_clock.sleepUntil(wake))
            return Outcome::Stopped;
        if (wake == nextService) {
            m_sender.service();
            nextService = std::max(wake, m_clock.now()) + kServiceIntervalNs;
        }
        if (wake == due) {
            if (!have) {
                if (!m_settings.loop)
                    return Outcome::Finished;
                ++pass;
                if (!m_source.rewind(schedule.fromNs(), schedule.toNs()))
                    return Outcome::SourceFailed;
                have = m_source.next(&record);
                continue;
            }
            send(record);
            m_current[record.universe] = Current{due, record};
            m_position.store(record.timeNs, std::memory_order_relaxed);
            have = m_source.next(&record);
        } else if (wake == keepAlive) {
            // Sent on the schedule's own times, so keep-alives do not drift either.
            stale->second.sentAt = keepAlive;
            send(stale->second.record);
        }
    }
}
