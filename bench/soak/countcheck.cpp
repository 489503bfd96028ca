/*
 * Verifies recordings of a counting pattern and carries the result between processes as compact
 * JSON. checkCountRecording opens the saved project and counts its universes; when a working
 * folder is given it first walks the captured streams, collecting each frame's capture millisecond
 * and the capture's own gaps and repeats. A second walk over the saved store counts records, bad
 * values, repeats and gaps, counting a skipped frame as collapsed when the capture took it in the
 * same millisecond as the frame that follows. Then up to 20 random times per universe are looked
 * up with readFrame and each result must match the pattern. text and toJson report the fields;
 * fromJson restores them.
 */
#include "countcheck.h"

#include "quorvelproject.h"
#include "recordingreader.h"
#include "recordingstore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <limits>
#include <map>
#include <random>
#include <unordered_map>

namespace {

// Channels 0 and 1 hold the frame number and are not compared; from index 2 each channel must
// equal values[0] + c + u modulo 256. Example: values[0] = 10 and u = 1 require channel 2 to be
// 13.
bool isPatternFrame(const quint8* values, int u)
{
    for (int c = 2; c < 512; ++c) {
        if (values[c] != quint8(values[0] + c + u))
            return false;
    }
    return true;
}

} // namespace

QString CountCheck::text() const
{
    // An error replaces the whole report.
    if (!error.isEmpty())
        return error;
    return QStringLiteral("%1 universes, %2 records, %3 ms, lost %4, doubled %5, bad %6, collapsed %7, "
                          "capture lost %8 doubled %9")
               .arg(universes)
               .arg(records)
               .arg(durationMs)
               .arg(lost)
               .arg(doubled)
               .arg(badValues)
               .arg(collapsed)
               .arg(captureLost)
               .arg(captureDoubled) +
           (where.isEmpty() ? QString()
                            : QStringLiteral(" (") + where.join(QStringLiteral("; ")) + QLatin1Char(')'));
}

QByteArray CountCheck::toJson() const
{
    // The keys match those fromJson reads; where is joined with "; " and split again there.
    return QJsonDocument(QJsonObject{{"universes", universes},
                                     {"records", records},
                                     {"lost", lost},
                                     {"doubled", doubled},
                                     {"bad", badValues},
                                     {"collapsed", collapsed},
                                     {"capture_lost", captureLost},
                                     {"capture_doubled", captureDoubled},
                                     {"duration_ms", durationMs},
                                     {"error", error},
                                     {"where", where.join(QStringLiteral("; "))}})
        .toJson(QJsonDocument::Compact);
}

CountCheck CountCheck::fromJson(const QByteArray& json)
{
    CountCheck c;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    // Invalid JSON or a non-object gives an empty object, so every count stays 0 and passed() is
    // false.
    if (o.isEmpty()) {
        c.error = QStringLiteral("the check printed no result");
        return c;
    }
    // A missing key reads as 0.
    c.universes = o.value("universes").toVariant().toLongLong();
    c.records = o.value("records").toVariant().toLongLong();
    c.lost = o.value("lost").toVariant().toLongLong();
    c.doubled = o.value("doubled").toVariant().toLongLong();
    c.badValues = o.value("bad").toVariant().toLongLong();
    c.collapsed = o.value("collapsed").toVariant().toLongLong();
    c.captureLost = o.value("capture_lost").toVariant().toLongLong();
    c.captureDoubled = o.value("capture_doubled").toVariant().toLongLong();
    c.durationMs = o.value("duration_ms").toVariant().toLongLong();
    c.error = o.value("error").toString();
    // SkipEmptyParts turns an empty where into an empty list instead of one empty entry.
    c.where = o.value("where").toString().split(QStringLiteral("; "), Qt::SkipEmptyParts);
    return c;
}

namespace {

// Per universe: frame number -> the whole millisecond it was captured in.
using CaptureTimes = std::map<UniverseIndex, std::unordered_map<int, qint64>>;

// Walks every record of store; the gaps between frame numbers count as lost, except the
// frames that the capture took in the same millisecond as the record that follows them
// (a trimmed save keeps the newest record of a millisecond), which count as collapsed.
bool walk(RecordingStore& store, int firstIndex, const CaptureTimes* captured, CountCheck* check,
          std::map<UniverseIndex, qint64>* firstMs, CaptureTimes* times)
{
    // Rewinds over the whole time range so every record is visited.
    RecordingReader reader(store);
    if (!reader.rewind(0, std::numeric_limits<qint64>::max()))
        return false;
    std::map<UniverseIndex, int> lastFrame;
    StoredRecord record;
    while (reader.next(&record)) {
        ++check->records;
        // Frame number from the first two channels, low byte first: 0x34 then 0x12 gives 0x1234.
        const int frame = record.values[0] | (record.values[1] << 8);
        if (!isPatternFrame(record.values.data(), int(record.universe) - firstIndex))
            ++check->badValues;
        const auto last = lastFrame.find(record.universe);
        if (last != lastFrame.end()) {
            // The step wraps at 65536: last 65535 and frame 1 give step 2, so frame 0 is missing.
            // Step 0 is a repeat, step 1 the normal case.
            const int step = (frame - last->second + 65536) % 65536;
            if (step == 0)
                ++check->doubled;
            qint64 lost = 0;
            // Each skipped frame is collapsed only when the capture map holds both it and the
            // current frame at the same millisecond; otherwise it is lost.
            for (int k = 1; k < step; ++k) {
                const int missing = (last->second + k) % 65536;
                // The default iterator is never read: collapsed tests captured first.
                const auto capturedAt =
                    captured ? captured->find(record.universe) : CaptureTimes::const_iterator();
                const bool collapsed = captured && capturedAt != captured->end() &&
                                       capturedAt->second.count(missing) && capturedAt->second.count(frame) &&
                                       capturedAt->second.at(missing) == capturedAt->second.at(frame);
                if (collapsed)
                    ++check->collapsed;
                else
                    ++lost;
            }
            check->lost += lost;
            // Only the first 8 positions are kept; the printed step shows the kind, +0 a repeat
            // and +3 two missing frames.
            if ((lost > 0 || step == 0) && check->where.size() < 8)
                check->where.append(QStringLiteral("u%1 at %2 ms: +%3")
                                        .arg(record.universe)
                                        .arg(double(record.timeNs) / 1e6, 0, 'f', 1)
                                        .arg(step));
        }
        // Updated even after a repeat or a bad record, so the next step counts from this frame.
        lastFrame[record.universe] = frame;
        if (firstMs)
            firstMs->emplace(record.universe, (record.timeNs + 999999) / 1000000);
        if (times)
            (*times)[record.universe][frame] = record.timeNs / 1000000;
    }
    return true;
}

} // namespace

CountCheck checkCountRecording(const QString& path, int firstIndex, const QString& workingFolder)
{
    CountCheck check;
    QuorvelProject project(false);
    if (!project.open(path) || !project.store()) {
        check.error = QStringLiteral("cannot open %1: %2").arg(path, project.lastError());
        return check;
    }
    RecordingStore& store = *project.store();
    check.durationMs = store.duration();
    const bitvector universes = store.universes();
    // The universe count comes from the store's bit set, one per set bit.
    for (UniverseIndex u = 0; u < kUniverseCount; ++u) {
        if (universes.test(u))
            ++check.universes;
    }
    // The capture itself, before a trimmed save cut it to milliseconds: every frame, once.
    CaptureTimes captured;
    if (!workingFolder.isEmpty()) {
        // The working streams are opened with the saved file's universe set.
        RecordingStore working(workingFolder, universes, 0);
        CountCheck capture;
        // This walk gets no capture map, so every gap there counts in the capture's own lost
        // count, and it fills captured for the next walk.
        if (!working.open(false) || !walk(working, firstIndex, nullptr, &capture, nullptr, &captured)) {
            check.error = QStringLiteral("cannot read the recorded streams in %1").arg(workingFolder);
            return check;
        }
        check.captureLost = capture.lost;
        check.captureDoubled = capture.doubled;
        // The capture's positions come first, and walk appends only while where holds fewer than
        // 8, so they can leave no room for the file's.
        check.where += capture.where;
    }
    std::map<UniverseIndex, qint64> firstMs; // before its first record a universe reads as zeros
    // Without a working folder no capture map is passed and every gap counts as lost.
    if (!walk(store, firstIndex, workingFolder.isEmpty() ? nullptr : &captured, &check, &firstMs, nullptr)) {
        check.error = QStringLiteral("cannot read the streams of %1").arg(path);
        return check;
    }
    // The index's answer at random times must be one of the sent frames too.
    std::mt19937 random(7);
    std::array<quint8, 512> values{};
    for (const auto& [universe, from] : firstMs) {
        // Times are drawn from [from, durationMs - 1]; a universe whose first record is at or
        // after the end gets none.
        for (int i = 0; i < 20 && from < check.durationMs; ++i) {
            const qint64 at = std::uniform_int_distribution<qint64>(from, check.durationMs - 1)(random);
            // A failed lookup also counts as a bad value.
            if (!store.readFrame(universe, at, values.data()) ||
                !isPatternFrame(values.data(), int(universe) - firstIndex))
                ++check.badValues;
        }
    }
    return check;
}
