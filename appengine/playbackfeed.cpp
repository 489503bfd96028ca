/*
 * Drives a DmxSender from a RecordSource. show() sends the records read after a rewind at once.
 * play() reads one record ahead into m_next, and runUntil() sends each one when the
 * PlaybackSchedule makes it due. m_current keeps the last record sent per universe; it supplies
 * the keep-alive resends and helps nextWake() pick the earliest deadline. Universes without a
 * number are dropped before they reach m_current, so they never get keep-alives either.
 */
#include "playbackfeed.h"

#include "dmxsender.h"

#include <algorithm>
#include <limits>

PlaybackFeed::PlaybackFeed(RecordSource& source, DmxSender& sender, std::map<UniverseIndex, quint16> numbers)
    : m_source(source), m_sender(sender), m_numbers(std::move(numbers))
{
}

void PlaybackFeed::send(const StoredRecord& record, qint64 at)
{
    const auto number = m_numbers.find(record.universe);
    if (number == m_numbers.end())
        return;
    // Stored before the send, so a frame whose send failed is still resent by the keep-alive a
    // second later.
    m_current[record.universe] = Current{at, record};
    if (m_sender.sendDmx(number->second, record.values.data(), record.count)) {
        ++m_framesSent;
    } else {
        ++m_sendFailures;
        m_lastError = m_sender.lastError();
    }
}

bool PlaybackFeed::show(qint64 positionNs, qint64 nowNs)
{
    hold();
    if (!m_source.rewind(positionNs, positionNs))
        return false;
    StoredRecord record;
    while (m_source.next(&record))
        send(record, nowNs);
    return true;
}

bool PlaybackFeed::play(qint64 fromNs, qint64 toNs, double rate, const std::function<qint64()>& now)
{
    hold();
    if (!m_source.rewind(fromNs, toNs))
        return false;
    // One record is read ahead so that nextWake() can give its due time without reading the
    // source.
    m_haveNext = m_source.next(&m_next);
    const qint64 start = now();
    m_schedule.emplace(start, fromNs, toNs, rate);
    runUntil(start);
    return true;
}

void PlaybackFeed::setRate(double rate, qint64 nowNs)
{
    if (!m_schedule)
        return;
    // The records not yet sent lie after the position reached; they keep their order.
    m_schedule.emplace(nowNs, m_schedule->positionAt(nowNs), m_schedule->toNs(), rate);
}

void PlaybackFeed::hold()
{
    m_schedule.reset();
    m_haveNext = false;
}

PlaybackFeed::Current* PlaybackFeed::stalest()
{
    Current* stale = nullptr;
    for (auto& pair : m_current) {
        if (!stale || pair.second.sentAt < stale->sentAt)
            stale = &pair.second;
    }
    return stale;
}

qint64 PlaybackFeed::nextWake() const
{
    qint64 wake = m_nextService;
    if (m_schedule)
        wake = std::min(wake, m_haveNext ? m_schedule->dueTime(m_next.timeNs) : m_schedule->passEnd(0));
    for (const auto& pair : m_current)
        wake = std::min(wake, PlaybackSchedule::keepAliveDue(pair.second.sentAt));
    return wake;
}

void PlaybackFeed::runUntil(qint64 nowNs)
{
    while (m_schedule) {
        if (m_haveNext) {
            const qint64 due = m_schedule->dueTime(m_next.timeNs);
            if (due > nowNs)
                break;
            // Stamped with its due time, so keep-alives follow the schedule, not the wake-ups.
            send(m_next, due);
            m_haveNext = m_source.next(&m_next);
        } else {
            // Playing ends at the range's end time, not at the last record, so a range whose end
            // lies past its last record stays playing until then.
            if (m_schedule->passEnd(0) <= nowNs)
                hold();
            break;
        }
    }
    for (Current* stale = stalest(); stale && PlaybackSchedule::keepAliveDue(stale->sentAt) <= nowNs;
         stale = stalest()) {
        // A feed that woke a whole second late sends once, not once per lost second.
        const qint64 due = PlaybackSchedule::keepAliveDue(stale->sentAt);
        // With sentAt 0 and now 2.5 s, due (1 s) is not after 1.5 s, so the resend is stamped 2.5
        // s and the next one falls due at 3.5 s.
        send(stale->record, due > nowNs - PlaybackSchedule::kKeepAliveNs ? due : nowNs);
    }
    if (m_nextService <= nowNs) {
        m_sender.service();
        m_nextService = nowNs + kServiceIntervalNs;
    }
}
