#pragma once

#include "timecode.h"

#include <QJsonArray>

#include <vector>

// A stretch of a recording over which the received timecode ran on without a break:
// from recording time atMs, where it read start, to endMs, where the last timecode of
// the stretch arrived. In between, timecode maps linearly to recording time at the
// type's frame rate.
struct TimecodeSegment
{
    qint64 atMs = 0;
    Timecode start;
    qint64 endMs = 0;

    bool operator==(const TimecodeSegment& other) const
    {
        return atMs == other.atMs && start == other.start && endMs == other.endMs;
    }
};

namespace TimecodeSegments {

// The "timecode" metadata array: {"at_ms", "start" "hh:mm:ss:ff", "type", "end_ms"} each.
QJsonArray toJson(const std::vector<TimecodeSegment>& segments);

// Lenient: entries that are not such objects, or whose start, type or times do not
// make sense (negative, ending before they start) are left out; the rest come in
// order of atMs.
std::vector<TimecodeSegment> fromJson(const QJsonArray& array);

// The segments as a copy of the recording's span startMs..endMs sees them: times moved
// to start at 0 and clipped to the span's length; a segment that began before the span
// starts at the first frame inside it. Segments with no arrival inside the span go.
std::vector<TimecodeSegment> cut(const std::vector<TimecodeSegment>& segments, qint64 startMs, qint64 endMs);

} // namespace TimecodeSegments
