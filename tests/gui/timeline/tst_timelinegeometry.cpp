/*
 * Checks TimelineGeometry, the arithmetic that maps times to pixels for the timeline widget,
 * through data-driven Qt tests. Each test builds a geometry with geometryOf from a widget width, a
 * window whose start and end count from the region start, the timeline length, the region start
 * and the trims, all in milliseconds, using the metrics of scale factor 1. The cases cover both
 * directions of the main scale, the overview strip that shows the whole length, the choice of tick
 * spacing from a label width, and which part a pointer press hits.
 */
#include "timelinegeometry.h"

#include <QtTest>

using std::chrono::milliseconds;

namespace {

// At factor 1: margin 10, trim handles from y 17, 15 high, overview handles 11 wide.
const TimelineMetrics kMetrics = TimelineMetrics::forFactor(1.0);

// Turns plain millisecond counts into the struct the constructor takes; regionStart and both trims
// default to zero when a test leaves them out.
TimelineGeometry geometryOf(int width, qint64 start, qint64 end, qint64 length, qint64 regionStart = 0,
                            qint64 trimIn = 0, qint64 trimOut = 0)
{
    return TimelineGeometry(width,
                            {milliseconds(start), milliseconds(end), milliseconds(length),
                             milliseconds(regionStart), milliseconds(trimIn), milliseconds(trimOut)},
                            kMetrics);
}

} // namespace

// Registers HitKind so that hitTest_data can hold it in a data column.
Q_DECLARE_METATYPE(HitKind)

class TestTimelineGeometry : public QObject
{
    Q_OBJECT

private slots:
    void timeToX_data();
    void timeToX();
    void xToTime_data();
    void xToTime();
    void overview_data();
    void overview();
    void ticks_data();
    void ticks();
    void hitTest_data();
    void hitTest();
};

void TestTimelineGeometry::timeToX_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("regionStart");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<double>("x");
    // Usable width 1000 throughout; positions are rounded half a pixel forward.
    QTest::newRow("window start") << 0LL << 60000LL << 0LL << 0LL << 10.5;
    // 30000 of 60000 is half of the 1000 px past the 10 px margin: 10 + 500, plus the half pixel,
    // gives 510.5.
    QTest::newRow("middle") << 0LL << 60000LL << 0LL << 30000LL << 510.5;
    QTest::newRow("window end") << 0LL << 60000LL << 0LL << 60000LL << 1010.5;
    // Times before the window map left of the margin instead of being clamped: 10 + 1000 × (0 −
    // 1000) ÷ 2000 + 0.5 = −489.5.
    QTest::newRow("before the window") << 1000LL << 3000LL << 0LL << 0LL << -489.5;
    // The time is absolute while start and end count from regionStart: 7000 − 5000 = 2000, which
    // is halfway through 1000..3000.
    QTest::newRow("trimmed region, scrolled") << 1000LL << 3000LL << 5000LL << 7000LL << 510.5;
    // A zero-length window puts every time at the margin, with no half pixel and no division by
    // the empty span.
    QTest::newRow("empty window") << 2000LL << 2000LL << 0LL << 2000LL << 10.0;
}

void TestTimelineGeometry::timeToX()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, regionStart);
    QFETCH(qint64, time);
    QFETCH(double, x);
    // Width 1020 leaves 1000 px between the two 10 px margins.
    QCOMPARE(geometryOf(1020, start, end, 120000, regionStart).timeToX(milliseconds(time)), x);
}

void TestTimelineGeometry::xToTime_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("regionStart");
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("time");
    QTest::newRow("middle") << 1020 << 0LL << 60000LL << 0LL << 510.0 << 30000LL;
    // xToTime truncates instead of rounding: 0.99 px of 1000 over 60 s is 59.4 ms, which becomes
    // 59.
    QTest::newRow("truncated") << 1020 << 0LL << 60000LL << 0LL << 10.99 << 59LL;
    // Positions left or right of the usable width clamp to the window's two ends.
    QTest::newRow("left of the margin") << 1020 << 0LL << 60000LL << 0LL << -50.0 << 0LL;
    QTest::newRow("right of the margin") << 1020 << 0LL << 60000LL << 0LL << 5000.0 << 60000LL;
    // (260 − 10) ÷ 1000 × 2000 = 500, plus start 1000 and regionStart 5000, gives the absolute
    // 6500.
    QTest::newRow("absolute in a trimmed region") << 1020 << 1000LL << 3000LL << 5000LL << 260.0 << 6500LL;
    // Width 20 leaves no usable width, so any x gives the window start, here 1000 + 5000.
    QTest::newRow("no usable width") << 20 << 1000LL << 3000LL << 5000LL << 15.0 << 6000LL;
}

void TestTimelineGeometry::xToTime()
{
    QFETCH(int, width);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, regionStart);
    QFETCH(double, x);
    QFETCH(qint64, time);
    QCOMPARE(geometryOf(width, start, end, 120000, regionStart).xToTime(x).count(), time);
}

void TestTimelineGeometry::overview_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("timeBack"); // overviewTime(x)
    QTest::newRow("start") << 120000LL << 0LL << 10.0 << 0LL;
    // Unlike timeToX the overview adds no half pixel: 10 + 1000 × 60000 ÷ 120000 = 510.
    QTest::newRow("middle") << 120000LL << 60000LL << 510.0 << 60000LL;
    QTest::newRow("end") << 120000LL << 120000LL << 1010.0 << 120000LL;
    // An empty timeline maps time 0 to the margin and back to 0.
    QTest::newRow("empty timeline") << 0LL << 0LL << 10.0 << 0LL;
}

void TestTimelineGeometry::overview()
{
    QFETCH(qint64, length);
    QFETCH(qint64, time);
    QFETCH(double, x);
    QFETCH(qint64, timeBack);
    // The window covers the whole length, so the overview and the main scale show the same span.
    const TimelineGeometry geometry = geometryOf(1020, 0, length, length);
    QCOMPARE(geometry.overviewX(milliseconds(time)), x);
    QCOMPARE(geometry.overviewTime(x).count(), timeBack);
    // overviewTime clamps to 0 .. length on both sides, also when the length is 0.
    QCOMPARE(geometry.overviewTime(-100).count(), 0LL);
    QCOMPARE(geometry.overviewTime(5000).count(), length);
}

void TestTimelineGeometry::ticks_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("window");
    QTest::addColumn<double>("labelWidth");
    QTest::addColumn<qint64>("span");
    QTest::addColumn<qint64>("major"); // 0: no ticks
    QTest::addColumn<qint64>("minor");
    // The spans fit window × label width ÷ 1000 in whole milliseconds: 60000 × 80 ÷ 1000 = 4800;
    // the chosen major is at least the span, so 4800 gives 5000 and 2000 gives 2000.
    QTest::newRow("one minute") << 1000 << 60000LL << 80.0 << 4800LL << 5000LL << 1000LL;
    // The label width is truncated to 80 before use, so the span stays 4800.
    QTest::newRow("label width truncated") << 1000 << 60000LL << 80.9 << 4800LL << 5000LL << 1000LL;
    QTest::newRow("a row's major exactly") << 1000 << 25000LL << 80.0 << 2000LL << 2000LL << 1000LL;
    // 25012 × 80 ÷ 1000 = 2000.96 rounds down to 2000, so the 2000 major still fits; 25013 gives
    // 2001, which moves on to 5000.
    QTest::newRow("span rounded down") << 1000 << 25012LL << 80.0 << 2000LL << 2000LL << 1000LL;
    QTest::newRow("just past a row") << 1000 << 25013LL << 80.0 << 2001LL << 5000LL << 1000LL;
    QTest::newRow("narrowest row") << 1000 << 1000LL << 80.0 << 80LL << 100LL << 100LL;
    // 43200000 is the largest span that gets a spacing; one millisecond more and tickSpacing
    // returns nothing.
    QTest::newRow("widest row") << 1000 << 540000000LL << 80.0 << 43200000LL << 43200000LL << 10800000LL;
    QTest::newRow("too wide for any row") << 1000 << 540000013LL << 80.0 << 43200001LL << 0LL << 0LL;
}

void TestTimelineGeometry::ticks()
{
    QFETCH(int, width);
    QFETCH(qint64, window);
    QFETCH(double, labelWidth);
    QFETCH(qint64, span);
    QFETCH(qint64, major);
    QFETCH(qint64, minor);
    // Window and length are equal, so the whole timeline is in view.
    const milliseconds tickSpan = geometryOf(width, 0, window, window).tickSpan(labelWidth);
    QCOMPARE(tickSpan.count(), span);
    // tickSpacing is static and takes only the span, so the span and the spacing are checked in
    // separate steps.
    const std::optional<TickSpacing> spacing = TimelineGeometry::tickSpacing(tickSpan);
    QCOMPARE(spacing.has_value(), major != 0);
    if (spacing) {
        QCOMPARE(spacing->major.count(), major);
        QCOMPARE(spacing->minor.count(), minor);
    }
}

void TestTimelineGeometry::hitTest_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<HitKind>("kind");
    QTest::addColumn<double>("offset");
    // Length 100000 over 1000 px: 100 ms a pixel. Trim handles at 20000 (x 210.5) and
    // 80000 (x 810.5) when the whole length shows.
    QTest::newRow("both handles at start 0: end")
        << 0LL << 1000LL << QPointF(15, 8) << HitKind::ScaleEnd << -5.0;
    // Here the handles sit at 1000 and 1010, and the tie at 1005 goes to the start handle.
    QTest::newRow("both handles at the end: start")
        << 99000LL << 100000LL << QPointF(1005, 8) << HitKind::ScaleStart << 5.0;
    // Handles at 510 and 520: 514 is 4 px from the start and 6 px from the end.
    QTest::newRow("both, nearer start")
        << 50000LL << 51000LL << QPointF(514, 8) << HitKind::ScaleStart << 4.0;
    QTest::newRow("both, equally near: end")
        << 50000LL << 51000LL << QPointF(515, 8) << HitKind::ScaleEnd << -5.0;
    // Start at 210, end at 610: a press 6 px off still takes the start handle.
    QTest::newRow("start only, at reach")
        << 20000LL << 60000LL << QPointF(216, 2) << HitKind::ScaleStart << 6.0;
    QTest::newRow("end only") << 20000LL << 60000LL << QPointF(606, 8) << HitKind::ScaleEnd << -4.0;
    // Inside the window but off both handles the body is hit, with the offset measured from the
    // window's start x: 300 − 10 = 290.
    QTest::newRow("body") << 0LL << 50000LL << QPointF(300, 8) << HitKind::ScaleBody << 290.0;
    // The window spans x 10..510 in the overview, so 800 lands on the plain timeline.
    QTest::newRow("overview outside the window")
        << 0LL << 50000LL << QPointF(800, 8) << HitKind::Timeline << 0.0;
    QTest::newRow("trim in") << 0LL << 100000LL << QPointF(205, 20) << HitKind::TrimIn << 0.0;
    // The trim-in handle reaches 10 px left of its x 210.5, and its band starts at y 17.
    QTest::newRow("trim in, left edge") << 0LL << 100000LL << QPointF(200.5, 17) << HitKind::TrimIn << 0.0;
    // The trim-out handle lies right of its x 810.5; y 31 is still inside the 15 px band that
    // starts at 17.
    QTest::newRow("trim out") << 0LL << 100000LL << QPointF(815, 31) << HitKind::TrimOut << 0.0;
    // y 40 is below the trim band, so even at the handle's x only the timeline is hit.
    QTest::newRow("below a trim handle") << 0LL << 100000LL << QPointF(205, 40) << HitKind::Timeline << 0.0;
    QTest::newRow("between the handles") << 0LL << 100000LL << QPointF(500, 20) << HitKind::Timeline << 0.0;
}

void TestTimelineGeometry::hitTest()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QPointF, point);
    QFETCH(HitKind, kind);
    QFETCH(double, offset);
    // Every row shares the 100 s length and trims at 20 s and 80 s; only the window and the point
    // change.
    const TimelineHit hit = geometryOf(1020, start, end, 100000, 0, 20000, 80000).hitTest(point);
    QCOMPARE(hit.kind, kind);
    QCOMPARE(hit.dragOffset, offset);
}

QTEST_GUILESS_MAIN(TestTimelineGeometry)
#include "tst_timelinegeometry.moc"
