/*
 * Checks TimecodeSegmentBuilder and the TimecodeSegments helpers with table-driven Qt tests. build
 * feeds timed arrivals into a builder in order and compares the segments it ends up with, cut
 * trims a segment list to a millisecond window, and json checks a round trip and that malformed
 * entries are dropped. Arrival lists are generated by run and repeat, and expected segments by
 * segment. Both sides are flattened by describe before comparing, so a failure prints readable
 * text that includes the timecode type.
 */
#include "timecodesegmentbuilder.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// One received timecode and the recording-clock millisecond it arrived at.
struct Arrival
{
    qint64 atMs = 0;
    Timecode timecode;
};
using Arrivals = QVector<Arrival>;
using Segments = QVector<TimecodeSegment>;

// Test inputs must be valid timecode text for the given type; the assertion catches a typo in
// debug builds.
Timecode tc(const char* text, TimecodeType type = TimecodeType::Ebu)
{
    const std::optional<Timecode> timecode = TimecodeMath::fromText(QString::fromLatin1(text), type);
    Q_ASSERT(timecode);
    return *timecode;
}

// count frames from `from`, arriving on time at the type's rate from atMs on (to the
// nearest millisecond, as the recording clock sees them); jitterMs moves every other
// arrival late by that much.
Arrivals run(qint64 atMs, const char* from, int count, TimecodeType type = TimecodeType::Ebu,
             int jitterMs = 0)
{
    const TimecodeMath::FrameRate rate = TimecodeMath::frameRate(type);
    const qint64 first = TimecodeMath::frameCount(tc(from, type));
    Arrivals arrivals;
    for (int i = 0; i < count; ++i) {
        // Adding numerator / 2 before dividing rounds to the nearest millisecond. For a rate of
        // 30000/1001 and i = 1 this gives (1001000 + 15000) / 30000 = 33 ms after atMs.
        const qint64 ms = atMs + (qint64(i) * 1000 * rate.denominator + rate.numerator / 2) / rate.numerator;
        // Frames are counted as plain frame numbers and converted back, so drop-frame skipped
        // numbers and the wrap at midnight come from fromFrameCount. Jitter applies to odd i only.
        arrivals.append({ms + (i % 2 ? jitterMs : 0), TimecodeMath::fromFrameCount(first + i, type)});
    }
    return arrivals;
}

// The same EBU timecode sent again every everyMs, as a stopped transport holding one frame would
// send it.
Arrivals repeat(qint64 atMs, const char* at, int count, qint64 everyMs)
{
    Arrivals arrivals;
    for (int i = 0; i < count; ++i)
        arrivals.append({atMs + i * everyMs, tc(at)});
    return arrivals;
}

// In the build rows endMs is the arrival time of the segment's last frame; for example, 100 EBU
// frames from 0 end at 3960.
TimecodeSegment segment(qint64 atMs, const char* start, qint64 endMs, TimecodeType type = TimecodeType::Ebu)
{
    return {atMs, tc(start, type), endMs};
}

// Joins the fields as text so QCOMPARE shows both lists in full on a mismatch, and so a differing
// type also fails.
QString describe(const Segments& segments)
{
    QStringList lines;
    for (const TimecodeSegment& s : segments)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(s.atMs)
                     .arg(TimecodeMath::toText(s.start), TimecodeMath::typeName(s.start.type))
                     .arg(s.endMs);
    return lines.join(QStringLiteral(" | "));
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry these vector types.
Q_DECLARE_METATYPE(Arrivals)
Q_DECLARE_METATYPE(Segments)

class TestTimecodeSegments : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void cut_data();
    void cut();
    void json();
};

void TestTimecodeSegments::build_data()
{
    QTest::addColumn<Arrivals>("arrivals");
    QTest::addColumn<Segments>("segments");

    const auto df = TimecodeType::Df;
    const auto film = TimecodeType::Film;
    QTest::newRow("continuous") << run(0, "01:00:00:00", 100) << Segments{segment(0, "01:00:00:00", 3960)};
    // Forty frames that run across the minute, where drop-frame numbering skips, are expected to
    // stay one segment.
    QTest::newRow("df across skipped numbers")
        << run(500, "00:00:59:20", 40, df) << Segments{segment(500, "00:00:59:20", 1801, df)};
    QTest::newRow("across midnight") << run(0, "23:59:59:20", 10, film)
                                     << Segments{segment(0, "23:59:59:20", 375, film)};
    // Arrival 49 is odd, so it is 25 ms late: 49 * 40 + 25 = 1985. This gives the expected end.
    QTest::newRow("arrival jitter") << run(0, "01:00:00:00", 50, TimecodeType::Ebu, 25)
                                    << Segments{segment(0, "01:00:00:00", 1985)};
    // Frames 10 to 12 are missing, but 13 arrives at 520 = 13 * 40, where counting on puts it. The
    // segment continues and ends at 520 + 4 * 40 = 680.
    QTest::newRow("lost packets") << run(0, "01:00:00:00", 10) + run(520, "01:00:00:13", 5)
                                  << Segments{segment(0, "01:00:00:00", 680)};
    QTest::newRow("locate backwards")
        << run(0, "01:00:00:00", 50) + run(2000, "00:59:00:00", 10)
        << Segments{segment(0, "01:00:00:00", 1960), segment(2000, "00:59:00:00", 2360)};
    // Frame 14 arrives one frame time after frame 09, which does not fit the numbers it skipped,
    // so a new segment starts.
    QTest::newRow("locate forwards by 4 frames")
        << run(0, "01:00:00:00", 10) + run(400, "01:00:00:14", 10)
        << Segments{segment(0, "01:00:00:00", 360), segment(400, "01:00:00:14", 760)};
    // The timing fits counting on, as in the lost-packets row, but here 440 ms pass without a
    // frame instead of 160. The rows expect this longer gap to split.
    QTest::newRow("dropout, then counted on")
        << run(0, "01:00:00:00", 10) + run(800, "01:00:00:20", 10)
        << Segments{segment(0, "01:00:00:00", 360), segment(800, "01:00:00:20", 1160)};
    // The numbers continue, but a change of type alone starts a new segment.
    QTest::newRow("type change") << run(0, "01:00:00:00", 10) +
                                        run(400, "01:00:00:10", 10, TimecodeType::Smpte)
                                 << Segments{segment(0, "01:00:00:00", 360),
                                             segment(400, "01:00:00:10", 700, TimecodeType::Smpte)};
    // The twenty repeats of frame 09 neither extend the first segment past 360 nor form a segment
    // of their own. Counting resumes at 1200.
    QTest::newRow("stop holding a frame, then on")
        << run(0, "01:00:00:00", 10) + repeat(400, "01:00:00:09", 20, 40) + run(1200, "01:00:00:10", 5)
        << Segments{segment(0, "01:00:00:00", 360), segment(1200, "01:00:00:10", 1360)};
    // Each frame is followed 1 ms later by a copy. The end stays 80, the first arrival of frame 2,
    // so the copies neither split nor extend the segment.
    Arrivals twice;
    for (const Arrival& arrival : run(0, "01:00:00:00", 3))
        twice << arrival << Arrival{arrival.atMs + 1, arrival.timecode};
    QTest::newRow("every frame sent twice") << twice << Segments{segment(0, "01:00:00:00", 80)};
}

void TestTimecodeSegments::build()
{
    QFETCH(Arrivals, arrivals);
    QFETCH(Segments, segments);
    TimecodeSegmentBuilder builder;
    for (const Arrival& arrival : arrivals)
        builder.add(arrival.atMs, arrival.timecode);
    const Segments built(builder.segments().begin(), builder.segments().end());
    QCOMPARE(describe(built), describe(segments));
}

void TestTimecodeSegments::cut_data()
{
    QTest::addColumn<Segments>("segments");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("endMs");
    QTest::addColumn<Segments>("cut");

    const auto film = TimecodeType::Film;
    const auto df = TimecodeType::Df;
    const Segments two{segment(1000, "01:00:00:00", 5000), segment(6000, "02:00:00:00", 9000, film)};
    QTest::newRow("whole") << two << qint64(0) << qint64(10000) << two;
    // 2000 is 1000 ms into the first segment, so its start moves one second to 01:00:01:00. All
    // times are rebased so that startMs becomes 0.
    QTest::newRow("start on a frame inside the first")
        << two << qint64(2000) << qint64(10000)
        << Segments{segment(0, "01:00:01:00", 3000), segment(4000, "02:00:00:00", 7000, film)};
    // 2010 falls between frames, so the cut starts with the next one, 01:00:01:01 at 2040, which
    // is 30 after rebasing. The end is 5000 - 2010 = 2990.
    QTest::newRow("start between frames: the next frame")
        << two << qint64(2010) << qint64(10000)
        << Segments{segment(30, "01:00:01:01", 2990), segment(3990, "02:00:00:00", 6990, film)};
    QTest::newRow("end inside the second")
        << two << qint64(0) << qint64(7000) << Segments{two[0], segment(6000, "02:00:00:00", 7000, film)};
    // A segment that starts exactly at endMs is excluded.
    QTest::newRow("end where the second starts") << two << qint64(0) << qint64(6000) << Segments{two[0]};
    QTest::newRow("between them") << two << qint64(5500) << qint64(5900) << Segments{};
    // The first segment ends at 5000, so it drops out entirely. The second is rebased to 6000 -
    // 5001 = 999 and its end is clamped to 8000 - 5001 = 2999.
    QTest::newRow("after the first's last arrival")
        << two << qint64(5001) << qint64(8000) << Segments{segment(999, "02:00:00:00", 2999, film)};
    // Drop-frame numbering skips 00 and 01 at this minute, so the frame after 59:29 is 01:00:02,
    // at about 33 ms, which is before 34. The cut starts at 01:00:03, about 67 ms in, which is 33
    // after rebasing. The end is 1000 - 34 = 966.
    QTest::newRow("df start lands past skipped numbers")
        << Segments{segment(0, "00:00:59:29", 1000, df)} << qint64(34) << qint64(1000)
        << Segments{segment(33, "00:01:00:03", 966, df)};
    // A window with start equal to end yields nothing.
    QTest::newRow("empty range") << two << qint64(3000) << qint64(3000) << Segments{};
}

void TestTimecodeSegments::cut()
{
    QFETCH(Segments, segments);
    QFETCH(qint64, startMs);
    QFETCH(qint64, endMs);
    QFETCH(Segments, cut);
    const std::vector<TimecodeSegment> input(segments.begin(), segments.end());
    const std::vector<TimecodeSegment> result = TimecodeSegments::cut(input, startMs, endMs);
    QCOMPARE(describe(Segments(result.begin(), result.end())), describe(cut));
}

void TestTimecodeSegments::json()
{
    const std::vector<TimecodeSegment> segments{segment(0, "01:00:02:00", 4000),
                                                segment(5000, "00:10:00:00", 9000, TimecodeType::Df)};
    // Keys come out in alphabetical order and the type is written by its lower-case name.
    const QJsonArray array = TimecodeSegments::toJson(segments);
    QCOMPARE(QJsonDocument(array).toJson(QJsonDocument::Compact),
             QByteArray(R"([{"at_ms":0,"end_ms":4000,"start":"01:00:02:00","type":"ebu"},)"
                        R"({"at_ms":5000,"end_ms":9000,"start":"00:10:00:00","type":"df"}])"));
    QCOMPARE(TimecodeSegments::fromJson(array), segments);

    // Entries that make no sense are left out; the rest come in time order.
    const QJsonArray odd = QJsonDocument::fromJson(R"([
        {"at_ms":5000,"end_ms":9000,"start":"00:10:00:00","type":"df"},
        {"at_ms":0,"end_ms":4000,"start":"01:00:02:00","type":"ebu"},
        {"at_ms":0,"end_ms":4000,"start":"01:00:02:25","type":"ebu"},
        {"at_ms":0,"end_ms":4000,"start":"00:01:00:00","type":"df"},
        {"at_ms":0,"end_ms":4000,"start":"01:00:02:00","type":"pal"},
        {"at_ms":-1,"end_ms":4000,"start":"01:00:02:00","type":"ebu"},
        {"at_ms":100,"end_ms":99,"start":"01:00:02:00","type":"ebu"},
        {"at_ms":"0","end_ms":4000,"start":"01:00:02:00","type":"ebu"},
        {"at_ms":0,"end_ms":1e300,"start":"01:00:02:00","type":"ebu"},
        {"at_ms":0,"start":"01:00:02:00","type":"ebu"},
        "01:00:02:00", 7, null])")
                               .array();
    // Of the odd entries, only the two good segments survive, reordered by at_ms. The rejects are
    // a frame number not valid for its type, an unknown type name, a negative or string at_ms, an
    // end before the start, an end_ms too large to hold, a missing end_ms, and array items that
    // are not objects.
    QCOMPARE(TimecodeSegments::fromJson(odd), segments);
}

QTEST_GUILESS_MAIN(TestTimecodeSegments)
#include "tst_timecodesegments.moc"
