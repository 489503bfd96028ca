#include "playbackschedule.h"

#include <algorithm>
#include <cmath>

PlaybackSchedule::PlaybackSchedule(qint64 startNs, qint64 fromNs, qint64 toNs, double rate)
    : m_start(startNs), m_from(fromNs), m_to(std::max(fromNs, toNs)), m_rate(clampRate(rate))
{
}

qint64 PlaybackSchedule::dueTime(qint64 recordNs, int pass) const
{
    // Computed afresh from the start for every record: each time carries only its own
    // rounding, never the sum of earlier ones. A double holds a 30-minute offset in
    // nanoseconds to well under a nanosecond.
    const qint64 offset = qint64(pass) * (m_to - m_from) + (std::max(recordNs, m_from) - m_from);
    return m_start + qint64(std::llround(double(offset) / m_rate));
}

qint64 PlaybackSchedule::positionAt(qint64 steadyNs) const
{
    const qint64 played = qint64(std::llround(double(std::max<qint64>(steadyNs - m_start, 0)) * m_rate));
    return std::min(m_from + played, m_to);
}

double PlaybackSchedule::clampRate(double rate)
{
    return std::isnan(rate) ? 1.0 : std::clamp(rate, kMinRate, kMaxRate);
}
