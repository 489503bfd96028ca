/*
 * Converts timecode segments to and from their JSON metadata form and cuts them to a span of a
 * recording. fromJson drops entries it cannot use and sorts the rest by arrival time. cut shifts
 * and clips each segment on its own and keeps the input order. For a segment that began before the
 * span, it uses the two frame-rate helpers to move the start forward to a whole frame.
 */
#include "timecodesegment.h"

#include <QJsonObject>

#include <algorithm>

namespace TimecodeSegments {

namespace {

// The type is stored under its own key because fromText needs it to read the start text back.
const QString kAtKey = QStringLiteral("at_ms");
const QString kStartKey = QStringLiteral("start");
const QString kTypeKey = QStringLiteral("type");
const QString kEndKey = QStringLiteral("end_ms");

// Milliseconds from a segment's start to its frame number `frames` (rounded to the
// nearest millisecond).
qint64 msForFrames(qint64 frames, TimecodeType type)
{
    // frames * 1000 * denominator / numerator, rounded half up by adding half the divisor: at a
    // rate of 25/1, frame 3 gives (6000 + 25) / 50 = 120 ms.
    const TimecodeMath::FrameRate rate = TimecodeMath::frameRate(type);
    return (frames * 1000 * rate.denominator * 2 + rate.numerator) / (rate.numerator * 2);
}

// The first whole frame at or after elapsedMs into a segment.
qint64 framesAtOrAfter(qint64 elapsedMs, TimecodeType type)
{
    const TimecodeMath::FrameRate rate = TimecodeMath::frameRate(type);
    const qint64 scale = 1000 * rate.denominator;
    // Ceiling of elapsedMs * numerator / (1000 * denominator): at 25/1, 50 ms gives (1250 + 999) /
    // 1000 = 2, the frame at 80 ms.
    return (elapsedMs * rate.numerator + scale - 1) / scale;
}

} // namespace

QJsonArray toJson(const std::vector<TimecodeSegment>& segments)
{
    QJsonArray array;
    for (const TimecodeSegment& segment : segments) {
        QJsonObject entry;
        // QJsonValue holds numbers as doubles, so times go in as doubles; fromJson bounds them by
        // kMaxMs so they stay exact.
        entry.insert(kAtKey, double(segment.atMs));
        entry.insert(kStartKey, TimecodeMath::toText(segment.start));
        entry.insert(kTypeKey, TimecodeMath::typeName(segment.start.type));
        entry.insert(kEndKey, double(segment.endMs));
        array.append(entry);
    }
    return array;
}

std::vector<TimecodeSegment> fromJson(const QJsonArray& array)
{
    // Larger than any recording's length in ms, small enough to be exact in a double.
    constexpr double kMaxMs = 1e15;
    std::vector<TimecodeSegment> segments;
    for (const QJsonValue& value : array) {
        const QJsonObject entry = value.toObject();
        const QJsonValue at = entry.value(kAtKey);
        const QJsonValue end = entry.value(kEndKey);
        const std::optional<TimecodeType> type = TimecodeMath::typeFromName(entry.value(kTypeKey).toString());
        // A missing or non-numeric time or an unknown type name drops the entry; a non-object
        // element reads as an empty object and is dropped here too.
        if (!at.isDouble() || !end.isDouble() || !type)
            continue;
        const std::optional<Timecode> start =
            TimecodeMath::fromText(entry.value(kStartKey).toString(), *type);
        const double atMs = at.toDouble();
        const double endMs = end.toDouble();
        // The negated comparisons make a NaN time fail and be dropped; fractional milliseconds are
        // truncated by the qint64 conversion below.
        if (!start || !(atMs >= 0 && atMs <= kMaxMs) || !(endMs >= atMs && endMs <= kMaxMs))
            continue;
        segments.push_back({qint64(atMs), *start, qint64(endMs)});
    }
    // stable_sort keeps entries with equal atMs in their array order.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const TimecodeSegment& a, const TimecodeSegment& b) { return a.atMs < b.atMs; });
    return segments;
}

std::vector<TimecodeSegment> cut(const std::vector<TimecodeSegment>& segments, qint64 startMs, qint64 endMs)
{
    std::vector<TimecodeSegment> kept;
    if (endMs <= startMs)
        return kept;
    for (const TimecodeSegment& segment : segments) {
        // A segment whose last arrival is exactly at startMs still overlaps the span; one that
        // starts at endMs does not.
        if (segment.endMs < startMs || segment.atMs >= endMs)
            continue;
        TimecodeSegment moved = segment;
        // At 25/1, a segment at 1000..5000 ms cut to 1050..3000 lies 50 ms in, so frames is 2. It
        // moves to 1080 ms, its start gains two frames, and it becomes 30..2000 ms. frames is a
        // ceiling and the conversion back rounds to nearest, so the moved time never falls before
        // startMs.
        if (segment.atMs < startMs) {
            const TimecodeType type = segment.start.type;
            const qint64 frames = framesAtOrAfter(startMs - segment.atMs, type);
            moved.atMs = segment.atMs + msForFrames(frames, type);
            // The first frame inside the span may come after the segment's last arrival or at or
            // past the span's end; then nothing of the segment remains.
            if (moved.atMs > segment.endMs || moved.atMs >= endMs)
                continue;
            moved.start =
                TimecodeMath::fromFrameCount(TimecodeMath::frameCount(segment.start) + frames, type);
        }
        moved.atMs -= startMs;
        moved.endMs = std::min(segment.endMs, endMs) - startMs;
        kept.push_back(moved);
    }
    return kept;
}

} // namespace TimecodeSegments
