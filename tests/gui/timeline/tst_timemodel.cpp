/*
 * Qt Test suite for the timeline's time models: a cursor holding one time, a timescale holding a
 * visible window over a length, a value that counts down or up in ticks, and a trim region with in
 * and out handles bounded by a timescale. Each data-driven test has a _data function that builds
 * rows. The matching test fetches a row, builds a fresh model, applies one operation chosen by an
 * Op or RegionOp value, then checks the stored times and, through QSignalSpy, how many signals
 * were emitted. Two helpers are shared: one reads emitted times out of a spy, and one sets up a
 * region of 10000..25000.
 */
#include "countingvalue.h"
#include "timecursor.h"
#include "timescalemodel.h"
#include "timetypes.h"
#include "trimregion.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <climits>

using std::chrono::milliseconds;

namespace {

// Chooses the TimescaleModel call in timescaleOperations. It is stored in the data table as an int
// and cast back with Op(op), so the enumerators must stay in step with the switch.
enum Op
{
    SetLength,
    SetRange,
    SetStart,
    SetEnd,
    ScrollTo,
    ZoomToFit,
    ZoomAt
};

// Chooses whether regionBounds calls setStart or setEnd on the region.
enum RegionOp
{
    RegionStart,
    RegionEnd
};

// Reads argument 0 of every recorded emission as milliseconds, in emission order. Callers use it
// to compare the whole sequence of emitted times at once, which also catches duplicate or missing
// emissions.
QList<qint64> emittedTimes(const QSignalSpy& spy)
{
    QList<qint64> values;
    for (const QList<QVariant>& args : spy)
        values << args.at(0).value<milliseconds>().count();
    return values;
}

// As a trim does it: the timescale shrinks to the kept length, then the region moves.
void narrowTo10000To25000(TimescaleModel& timescale, TrimRegion& region)
{
    // The reset happens while the length is 60000, so the region and its handles begin as 0..60000
    // before the timescale shrinks.
    timescale.setLength(milliseconds(60000));
    region.reset();
    timescale.setLength(milliseconds(15000));
    // The callers then expect the region to be 10000..25000, with trimIn at 10000 and trimOut at
    // 25000.
    region.setStart(milliseconds(10000));
    region.setEnd(milliseconds(25000));
}

} // namespace

class TestTimeModel : public QObject
{
    Q_OBJECT

private slots:
    void millisecondsIsRegisteredUnderItsSignalName();
    void cursorEmitsOnlyOnChange();

    void timescaleOperations_data();
    void timescaleOperations();

    void countingValueTicks_data();
    void countingValueTicks();
    void countingValueRunsOnItsTimer();
    void countingValueStopIsSilent();

    void regionBounds_data();
    void regionBounds();
    void handlesStayInOrderAndInsideRegion_data();
    void handlesStayInOrderAndInsideRegion();
    void regionResetSpansTimescale();
};

// Checks that the milliseconds type is registered under the exact name moc uses in the signal
// signatures.
void TestTimeModel::millisecondsIsRegisteredUnderItsSignalName()
{
    TimeCursor cursor;
    const int id = QMetaType::type("std::chrono::milliseconds");
    QVERIFY(id != QMetaType::UnknownType);
    QCOMPARE(id, qMetaTypeId<milliseconds>());

    // Queued connections look the parameter up by the name moc wrote for the signal.
    const QMetaMethod signal = QMetaMethod::fromSignal(&TimeCursor::timeChanged);
    // Both the cursor signal and argument 1 of scaleChanged must resolve to the same registered
    // id.
    QCOMPARE(signal.parameterType(0), id);
    const QMetaMethod scale = QMetaMethod::fromSignal(&TimescaleModel::scaleChanged);
    QCOMPARE(scale.parameterType(1), id);

    QObject context;
    qint64 received = -1;
    // The context object makes the lambda a queued slot, so the value is delivered through the
    // event loop and not during setTime.
    connect(
        &cursor, &TimeCursor::timeChanged, &context, [&](milliseconds t) { received = t.count(); },
        Qt::QueuedConnection);
    cursor.setTime(milliseconds(1234));
    // QTRY_COMPARE runs the event loop until the queued call arrives or the macro times out.
    QTRY_COMPARE(received, qint64(1234));
}

void TestTimeModel::cursorEmitsOnlyOnChange()
{
    TimeCursor cursor;
    QSignalSpy spy(&cursor, &TimeCursor::timeChanged);
    // A new cursor starts at 0, so setting 0 emits nothing.
    cursor.setTime(milliseconds(0));
    QCOMPARE(spy.count(), 0);
    cursor.setTime(milliseconds(-20)); // not clamped: callers clamp
    cursor.setTime(milliseconds(-20));
    cursor.setTime(milliseconds(500));
    // The repeated -20 adds no emission, so only two values are recorded.
    QCOMPARE(emittedTimes(spy), (QList<qint64>{-20, 500}));
    QCOMPARE(cursor.time(), milliseconds(500));
}

// Each row gives the length, an optional starting window, one operation with arguments a and b,
// and the expected window, length and number of scaleChanged emissions. All rows assume a minimum
// span of 1000 ms.
void TestTimeModel::timescaleOperations_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("initStart"); // -1: leave the window at 0..0
    QTest::addColumn<qint64>("initEnd");
    QTest::addColumn<int>("op");
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("expStart");
    QTest::addColumn<qint64>("expEnd");
    QTest::addColumn<qint64>("expLength");
    QTest::addColumn<int>("signalCount");

    // setRange: a is lowered to b, then the minimum span widens the window.
    QTest::newRow("range reversed") << 60000LL << 0LL << 60000LL << int(SetRange) << 5000LL << 2000LL
                                    << 2000LL << 3000LL << 60000LL << 1;
    // A length of 400 is below the span, so the window becomes 0..1000 and overruns the length,
    // which stays 400.
    QTest::newRow("range on length below span")
        << 400LL << -1LL << -1LL << int(SetRange) << 0LL << 400LL << 0LL << 1000LL << 400LL << 1;
    // The end 70000 is capped to 60000, and the start is then held at 60000 - 1000 = 59000 so the
    // span still fits.
    QTest::newRow("range start capped before floor") << 60000LL << 0LL << 60000LL << int(SetRange) << 59800LL
                                                     << 70000LL << 59000LL << 60000LL << 60000LL << 1;
    QTest::newRow("range unchanged") << 60000LL << 1000LL << 5000LL << int(SetRange) << 1000LL << 5000LL
                                     << 1000LL << 5000LL << 60000LL << 0;
    // Both extremes clamp to 0..60000, the window already held; no signal is emitted.
    QTest::newRow("range extreme values") << 60000LL << 0LL << 60000LL << int(SetRange) << LLONG_MIN
                                          << LLONG_MAX << 0LL << 60000LL << 60000LL << 0;

    // A start of 19500 would leave 500 ms, so it stops at 20000 - 1000 = 19000.
    QTest::newRow("start keeps span") << 60000LL << 10000LL << 20000LL << int(SetStart) << 19500LL << 0LL
                                      << 19000LL << 20000LL << 60000LL << 1;
    QTest::newRow("start negative") << 60000LL << 10000LL << 20000LL << int(SetStart) << -5LL << 0LL << 0LL
                                    << 20000LL << 60000LL << 1;
    // setLength alone leaves the window at 0..0, and setStart does not widen it; with no change
    // there is no signal.
    QTest::newRow("start on narrow window")
        << 400LL << -1LL << -1LL << int(SetStart) << 100LL << 0LL << 0LL << 0LL << 400LL << 0;

    // An end of 10500 is raised to 10000 + 1000 = 11000.
    QTest::newRow("end keeps span") << 60000LL << 10000LL << 20000LL << int(SetEnd) << 10500LL << 0LL
                                    << 10000LL << 11000LL << 60000LL << 1;
    QTest::newRow("end past length") << 60000LL << 10000LL << 20000LL << int(SetEnd) << 90000LL << 0LL
                                     << 10000LL << 60000LL << 60000LL << 1;

    // The width of 10000 is kept, so a scroll to 70000 is pulled back to 50000..60000.
    QTest::newRow("scroll past end keeps width") << 60000LL << 10000LL << 20000LL << int(ScrollTo) << 70000LL
                                                 << 0LL << 50000LL << 60000LL << 60000LL << 1;
    QTest::newRow("scroll before start")
        << 60000LL << 10000LL << 20000LL << int(ScrollTo) << -3000LL << 0LL << 0LL << 10000LL << 60000LL << 1;
    QTest::newRow("scroll in place") << 60000LL << 10000LL << 20000LL << int(ScrollTo) << 10000LL << 0LL
                                     << 10000LL << 20000LL << 60000LL << 0;

    // The rows fit a factor of 1.1 per step about an anchor that keeps its relative place: width
    // 20000 grows to 22000, and the anchor sits half-way, so the start is 20000 - 11000 = 9000.
    QTest::newRow("zoom out about anchor") << 100000LL << 10000LL << 30000LL << int(ZoomAt) << 20000LL << 1LL
                                           << 9000LL << 31000LL << 100000LL << 1;
    // The width shrinks to 20000 / 1.1 ≈ 18182; the start is 20000 - 9090.9, truncated to 10909,
    // and the end truncates to 29090.
    QTest::newRow("zoom in about anchor") << 100000LL << 10000LL << 30000LL << int(ZoomAt) << 20000LL << -1LL
                                          << 10909LL << 29090LL << 100000LL << 1;
    // The anchor 50000 is brought to the window's end, 30000, so the window grows leftward only:
    // 30000 - 22000 = 8000.
    QTest::newRow("zoom anchor clamped into window") << 100000LL << 10000LL << 30000LL << int(ZoomAt)
                                                     << 50000LL << 1LL << 8000LL << 30000LL << 100000LL << 1;
    QTest::newRow("zoom in at minimum span")
        << 100000LL << 5000LL << 6000LL << int(ZoomAt) << 5500LL << -3LL << 5000LL << 6000LL << 100000LL << 0;
    QTest::newRow("zoom zero steps at minimum span")
        << 100000LL << 5000LL << 6000LL << int(ZoomAt) << 5500LL << 0LL << 5000LL << 6000LL << 100000LL << 0;
    // An anchor at the start keeps the start fixed: the width 1000 becomes 1100.
    QTest::newRow("zoom out at minimum span")
        << 100000LL << 5000LL << 6000LL << int(ZoomAt) << 5000LL << 1LL << 5000LL << 6100LL << 100000LL << 1;
    // The window already covers the whole length, so zooming out changes nothing and emits
    // nothing.
    QTest::newRow("zoom out beyond length")
        << 60000LL << 0LL << 60000LL << int(ZoomAt) << 30000LL << 3LL << 0LL << 60000LL << 60000LL << 0;
    // INT_MAX steps must saturate to the full length rather than overflow.
    QTest::newRow("zoom out huge steps") << 100000LL << 10000LL << 30000LL << int(ZoomAt) << 20000LL
                                         << qint64(INT_MAX) << 0LL << 100000LL << 100000LL << 1;
    // INT_MIN steps collapse the window to the minimum span; the row expects 20000..21000.
    QTest::newRow("zoom in huge steps") << 100000LL << 10000LL << 30000LL << int(ZoomAt) << 20000LL
                                        << qint64(INT_MIN) << 20000LL << 21000LL << 100000LL << 1;

    // zoomToFit emits even though the window is already 0..60000.
    QTest::newRow("fit always emits")
        << 60000LL << 0LL << 60000LL << int(ZoomToFit) << 0LL << 0LL << 0LL << 60000LL << 60000LL << 1;

    // A negative length is stored as 0, and the window collapses to 0..0.
    QTest::newRow("length negative") << 60000LL << 10000LL << 20000LL << int(SetLength) << -5LL << 0LL << 0LL
                                     << 0LL << 0LL << 1;
    QTest::newRow("length clips window") << 60000LL << 10000LL << 50000LL << int(SetLength) << 30000LL << 0LL
                                         << 10000LL << 30000LL << 30000LL << 1;
    // One emission is expected for a length change alone, even though start and end stay the same.
    QTest::newRow("length changed, window kept")
        << 60000LL << 0LL << 20000LL << int(SetLength) << 30000LL << 0LL << 0LL << 20000LL << 30000LL << 1;
    QTest::newRow("length unchanged")
        << 60000LL << 0LL << 20000LL << int(SetLength) << 60000LL << 0LL << 0LL << 20000LL << 60000LL << 0;
}

void TestTimeModel::timescaleOperations()
{
    QFETCH(qint64, length);
    QFETCH(qint64, initStart);
    QFETCH(qint64, initEnd);
    QFETCH(int, op);
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, expStart);
    QFETCH(qint64, expEnd);
    QFETCH(qint64, expLength);
    QFETCH(int, signalCount);

    TimescaleModel model;
    // Every expected value in the table depends on this 1000 ms span.
    QCOMPARE(model.minimumSpan(), milliseconds(1000));
    model.setLength(milliseconds(length));
    // A negative initStart skips the setup call, so the window stays as setLength left it.
    if (initStart >= 0) {
        model.setRange(milliseconds(initStart), milliseconds(initEnd));
        QCOMPARE(model.start().count(), initStart);
        QCOMPARE(model.end().count(), initEnd);
    }

    // The spy is attached only after setup, so it counts only emissions from the operation under
    // test.
    QSignalSpy spy(&model, &TimescaleModel::scaleChanged);
    switch (Op(op)) {
    case SetLength:
        model.setLength(milliseconds(a));
        break;
    case SetRange:
        model.setRange(milliseconds(a), milliseconds(b));
        break;
    case SetStart:
        model.setStart(milliseconds(a));
        break;
    case SetEnd:
        model.setEnd(milliseconds(a));
        break;
    case ScrollTo:
        model.scrollTo(milliseconds(a));
        break;
    case ZoomToFit:
        model.zoomToFit();
        break;
    case ZoomAt:
        model.zoomAt(milliseconds(a), int(b));
        break;
    }

    QCOMPARE(model.start().count(), expStart);
    QCOMPARE(model.end().count(), expEnd);
    QCOMPARE(model.length().count(), expLength);
    QCOMPARE(spy.count(), signalCount);
    if (signalCount > 0) {
        // The signal carries the stored values.
        QCOMPARE(spy.last().at(0).value<milliseconds>(), model.start());
        QCOMPARE(spy.last().at(1).value<milliseconds>(), model.end());
    }
}

// Rows give a direction, the start value and every value expected from valueChanged, with steps of
// 250 ms.
void TestTimeModel::countingValueTicks_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<QList<qint64>>("expected");

    QTest::newRow("down from 1000") << int(CountingValue::Down) << 1000LL
                                    << QList<qint64>{1000, 750, 500, 250, 0};
    QTest::newRow("up to 1000") << int(CountingValue::Up) << 1000LL << QList<qint64>{0, 250, 500, 750, 1000};
    // A countdown that doesn't land on 0 steps past it to -200 and then stops; the upward case
    // likewise ends at 500 for a target of 300.
    QTest::newRow("down from 300 overshoots")
        << int(CountingValue::Down) << 300LL << QList<qint64>{300, 50, -200};
    QTest::newRow("up to 300 overshoots") << int(CountingValue::Up) << 300LL << QList<qint64>{0, 250, 500};
}

void TestTimeModel::countingValueTicks()
{
    QFETCH(int, direction);
    QFETCH(qint64, from);
    QFETCH(QList<qint64>, expected);

    // The first emitted value is the start point: from for Down and 0 for Up.
    CountingValue counter{CountingValue::Direction(direction)};
    QSignalSpy spy(&counter, &CountingValue::valueChanged);
    counter.start(milliseconds(from));
    QVERIFY(counter.isRunning());
    QCOMPARE(counter.target().count(), from);
    // At most 100 ticks are driven by hand, so a counter that never stops fails the check below
    // instead of looping forever.
    for (int i = 0; i < 100 && counter.isRunning(); ++i)
        counter.tick();
    QVERIFY(!counter.isRunning());
    QCOMPARE(emittedTimes(spy), expected);
    QCOMPARE(counter.value().count(), expected.last());
}

// Here nothing calls tick: the counter's own timer must drive it while QTRY_VERIFY_WITH_TIMEOUT
// runs the event loop for up to 10000 ms.
void TestTimeModel::countingValueRunsOnItsTimer()
{
    CountingValue counter(CountingValue::Down);
    QSignalSpy spy(&counter, &CountingValue::valueChanged);
    counter.start(milliseconds(500));
    QTRY_VERIFY_WITH_TIMEOUT(!counter.isRunning(), 10000);
    QCOMPARE(emittedTimes(spy), (QList<qint64>{500, 250, 0}));
}

// After one tick stop resets both value and target to 0. The spy is attached after the tick, so a
// count of 0 shows that stop emits no valueChanged.
void TestTimeModel::countingValueStopIsSilent()
{
    CountingValue counter(CountingValue::Up);
    counter.start(milliseconds(5000));
    counter.tick();
    QSignalSpy spy(&counter, &CountingValue::valueChanged);
    counter.stop();
    QVERIFY(!counter.isRunning());
    QCOMPARE(counter.value(), milliseconds(0));
    QCOMPARE(counter.target(), milliseconds(0));
    QCOMPARE(spy.count(), 0);
}

// Each row places the handles, moves the region's start or end, and gives the expected bounds,
// handles and trimLengthChanged count.
void TestTimeModel::regionBounds_data()
{
    QTest::addColumn<qint64>("handleIn");
    QTest::addColumn<qint64>("handleOut");
    QTest::addColumn<int>("op");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("expStart");
    QTest::addColumn<qint64>("expEnd");
    QTest::addColumn<qint64>("expIn");
    QTest::addColumn<qint64>("expOut");
    QTest::addColumn<int>("handleSignals");

    // Region 0..60000 on a 60000 ms timescale; the handles are moved first.
    QTest::newRow("start inside") << 0LL << 60000LL << int(RegionStart) << 10000LL << 10000LL << 60000LL
                                  << 10000LL << 60000LL << 1;
    // The start is capped at the end, 60000, and pushes trimIn along with it.
    QTest::newRow("start past end") << 0LL << 60000LL << int(RegionStart) << 70000LL << 60000LL << 60000LL
                                    << 60000LL << 60000LL << 1;
    // Clamping to 0 leaves everything as it was, so no handle signal is emitted.
    QTest::newRow("start negative") << 0LL << 60000LL << int(RegionStart) << -5LL << 0LL << 60000LL << 0LL
                                    << 60000LL << 0;
    // Moving the start to 10000 drags both handles, 2000 and 5000, up to 10000.
    QTest::newRow("start past both handles")
        << 2000LL << 5000LL << int(RegionStart) << 10000LL << 10000LL << 60000LL << 10000LL << 10000LL << 1;
    QTest::newRow("end inside") << 0LL << 60000LL << int(RegionEnd) << 30000LL << 0LL << 30000LL << 0LL
                                << 30000LL << 1;
    // The end is held at the timescale's 60000, and the handles are untouched.
    QTest::newRow("end bounded by timescale")
        << 0LL << 60000LL << int(RegionEnd) << 90000LL << 0LL << 60000LL << 0LL << 60000LL << 0;
    // The end cannot fall below the start, so -10 becomes 0 and trimOut follows it.
    QTest::newRow("end below start") << 0LL << 60000LL << int(RegionEnd) << -10LL << 0LL << 0LL << 0LL << 0LL
                                     << 1;
    QTest::newRow("end before both handles")
        << 5000LL << 6000LL << int(RegionEnd) << 3000LL << 0LL << 3000LL << 3000LL << 3000LL << 1;
}

void TestTimeModel::regionBounds()
{
    QFETCH(qint64, handleIn);
    QFETCH(qint64, handleOut);
    QFETCH(int, op);
    QFETCH(qint64, value);
    QFETCH(qint64, expStart);
    QFETCH(qint64, expEnd);
    QFETCH(qint64, expIn);
    QFETCH(qint64, expOut);
    QFETCH(int, handleSignals);

    TimescaleModel timescale;
    timescale.setLength(milliseconds(60000));
    // reset on a 60000 ms timescale gives a region and handles of 0..60000, so the handles can be
    // placed anywhere inside.
    TrimRegion region(&timescale);
    region.reset();
    region.setTrimOut(milliseconds(handleOut));
    region.setTrimIn(milliseconds(handleIn));

    QSignalSpy lengthSpy(&region, &TrimRegion::lengthChanged);
    QSignalSpy handleSpy(&region, &TrimRegion::trimLengthChanged);
    if (op == RegionStart)
        region.setStart(milliseconds(value));
    else
        region.setEnd(milliseconds(value));

    QCOMPARE(region.start().count(), expStart);
    QCOMPARE(region.end().count(), expEnd);
    QCOMPARE(region.trimIn().count(), expIn);
    QCOMPARE(region.trimOut().count(), expOut);
    // lengthChanged fires once per setStart or setEnd, even in rows where the bounds stay the
    // same.
    QCOMPARE(lengthSpy.count(), 1); // also when nothing changed
    QCOMPARE(handleSpy.count(), handleSignals);
}

// With the region at 10000..25000, each row sets both handles in a given order. The second setter
// is clamped by both the region and the handle set first.
void TestTimeModel::handlesStayInOrderAndInsideRegion_data()
{
    QTest::addColumn<bool>("inFirst");
    QTest::addColumn<qint64>("in");
    QTest::addColumn<qint64>("out");
    QTest::addColumn<qint64>("expIn");
    QTest::addColumn<qint64>("expOut");

    // Region 10000..25000.
    QTest::newRow("both inside") << true << 12000LL << 20000LL << 12000LL << 20000LL;
    // With out set to 20000 first, an in of 30000 is capped at 20000.
    QTest::newRow("in dragged past out") << false << 30000LL << 20000LL << 20000LL << 20000LL;
    QTest::newRow("out dragged below in") << true << 15000LL << 5000LL << 15000LL << 15000LL;
    QTest::newRow("both outside") << true << 0LL << 90000LL << 10000LL << 25000LL;
    // Out is first raised to the region start, 10000; in then cannot exceed it, so 12000 becomes
    // 10000.
    QTest::newRow("out below region") << false << 12000LL << 0LL << 10000LL << 10000LL;
}

void TestTimeModel::handlesStayInOrderAndInsideRegion()
{
    QFETCH(bool, inFirst);
    QFETCH(qint64, in);
    QFETCH(qint64, out);
    QFETCH(qint64, expIn);
    QFETCH(qint64, expOut);

    TimescaleModel timescale;
    TrimRegion region(&timescale);
    narrowTo10000To25000(timescale, region);
    QCOMPARE(region.trimIn(), milliseconds(10000));
    QCOMPARE(region.trimOut(), milliseconds(25000));

    if (inFirst) {
        region.setTrimIn(milliseconds(in));
        region.setTrimOut(milliseconds(out));
    } else {
        region.setTrimOut(milliseconds(out));
        region.setTrimIn(milliseconds(in));
    }
    QCOMPARE(region.trimIn().count(), expIn);
    QCOMPARE(region.trimOut().count(), expOut);
    // Moving the handles never changes the region bounds.
    QCOMPARE(region.start(), milliseconds(10000));
    QCOMPARE(region.end(), milliseconds(25000));

    QSignalSpy spy(&region, &TrimRegion::trimLengthChanged);
    // Setting each handle to its current value must not emit trimLengthChanged.
    region.setTrimIn(region.trimIn());
    region.setTrimOut(region.trimOut());
    QCOMPARE(spy.count(), 0);
}

void TestTimeModel::regionResetSpansTimescale()
{
    TimescaleModel timescale;
    TrimRegion region(&timescale);
    narrowTo10000To25000(timescale, region);
    // The handles are narrowed first, so the reset below must move them as well as the bounds.
    region.setTrimIn(milliseconds(12000));
    region.setTrimOut(milliseconds(13000));

    timescale.setLength(milliseconds(40000));
    region.reset();
    QCOMPARE(region.start(), milliseconds(0));
    QCOMPARE(region.end(), milliseconds(40000));
    QCOMPARE(region.trimIn(), milliseconds(0));
    QCOMPARE(region.trimOut(), milliseconds(40000));
    // contains includes both ends, 0 and 40000, and excludes 40001.
    QVERIFY(region.contains(milliseconds(0)));
    QVERIFY(region.contains(milliseconds(40000)));
    QVERIFY(!region.contains(milliseconds(40001)));
}

// This generates a main that runs the tests under a QCoreApplication. The .moc include below is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTimeModel)
#include "tst_timemodel.moc"
