/*
 * Grows segments one arrival at a time. add skips a repeat of the previous timecode, extends the
 * last segment when continues accepts the new timecode, and otherwise opens a new segment. m_last
 * and m_lastMs hold the previous distinct arrival that both methods compare against.
 */
#include "timecodesegmentbuilder.h"

void TimecodeSegmentBuilder::add(qint64 atMs, const Timecode& timecode)
{
    // Skipping leaves m_lastMs at the first arrival of a held frame, so a hold longer than the
    // dropout limit starts a new segment.
    if (!m_segments.empty() && timecode == m_last && atMs >= m_lastMs)
        return;
    if (m_segments.empty() || !continues(atMs, timecode))
        m_segments.push_back({atMs, timecode, atMs});
    else
        m_segments.back().endMs = atMs;
    m_last = timecode;
    m_lastMs = atMs;
}

void TimecodeSegmentBuilder::clear()
{
    m_segments.clear();
}

bool TimecodeSegmentBuilder::continues(qint64 atMs, const Timecode& timecode) const
{
    if (timecode.type != m_last.type || atMs < m_lastMs)
        return false;
    const TimecodeMath::FrameRate rate = TimecodeMath::frameRate(timecode.type);
    const qint64 scale = 1000 * rate.denominator;
    const qint64 gapMs = atMs - m_lastMs;
    if (gapMs * rate.numerator > kDropoutFrames * scale)
        return false;
    // Frames advanced, across midnight too, against the frames the gap should hold.
    const qint64 day = TimecodeMath::framesPerDay(timecode.type);
    qint64 advanced = (TimecodeMath::frameCount(timecode) - TimecodeMath::frameCount(m_last)) % day;
    if (advanced < 0)
        advanced += day;
    if (advanced > day / 2)
        return false; // backwards
    // The gap rounded to whole frames: at 25/1 a 120 ms gap expects 3, accepting advances of 1 to
    // 5.
    const qint64 expected = (gapMs * rate.numerator * 2 + scale) / (scale * 2);
    return advanced >= 1 && advanced >= expected - kSlackFrames && advanced <= expected + kSlackFrames;
}
