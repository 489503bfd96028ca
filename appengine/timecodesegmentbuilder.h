#pragma once

#include "timecodesegment.h"

#include <vector>

// Turns the timecodes that arrive during a recording into segments. A timecode that
// does not run on from the previous one starts a new segment: another type, a locate
// backwards or forwards, or a dropout (nothing for more than kDropoutFrames frame
// times). A timecode equal to the previous one (a held or repeated frame) is passed
// over, so a stop that keeps sending one frame ends the segment where it stopped.
// Not thread-safe: one thread (the one that receives the timecode) feeds and reads it.
class TimecodeSegmentBuilder
{
public:
    static constexpr int kDropoutFrames = 10;
    // How far a timecode may stand from where the recording clock expects it, for the
    // jitter of arrival times.
    static constexpr int kSlackFrames = 2;

    // atMs: recording time of the arrival; arrivals come in time order.
    void add(qint64 atMs, const Timecode& timecode);
    const std::vector<TimecodeSegment>& segments() const { return m_segments; }
    void clear();

private:
    bool continues(qint64 atMs, const Timecode& timecode) const;

    std::vector<TimecodeSegment> m_segments;
    Timecode m_last;
    qint64 m_lastMs = 0;
};
