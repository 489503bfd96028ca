/*
 * Exercises the timeline widgets, namely the timeline strip, the view with its buttons and rate
 * slider, the page with its universe tabs, and the channel sheet, using real models, synthetic
 * mouse, wheel and key events, and screen grabs. Models builds the cursor, timescale, trim state
 * and player in that order and shares them between the widgets, over a 100 s timeline zoomed to
 * fit. Some tests write a small recording into a temporary folder and read it back through
 * RecordingStore; others feed the sheet from RampReader. Styling tests install QuorvelStyle
 * through RecorderStyle and a theme through ThemeResources, putting back the dark theme and Fusion
 * afterwards.
 */
#include "korrinslider.h"
#include "korrintoolbutton.h"
#include "networkoutput.h"
#include "networkoutputcontrols.h"
#include "quorvelstyle.h"
#include "recordingstore.h"
#include "themeresources.h"
#include "timecursor.h"
#include "timelinepage.h"
#include "timelineplayer.h"
#include "timelineview.h"
#include "timelinewidget.h"
#include "timescalemodel.h"
#include "trimregion.h"
#include "trimstate.h"
#include "universechannelsheet.h"
#include "universeframereader.h"

#include <QAccessible>
#include <QToolButton>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>
#include <QtTest>

#include <array>
#include <memory>

using std::chrono::milliseconds;

namespace {

// The shared models as the engine holds them, over a timeline of 100 s.
struct Models
{
    Models()
    {
        // The length is set before zoomToFit so that the window spans the whole 100 s.
        timescale.setLength(milliseconds(100000));
        timescale.zoomToFit();
        trimState.region()->reset();
    }
    // Members are built in declaration order: trimState takes the cursor and timescale and player
    // takes the cursor and trimState, so these come first and are destroyed last.
    TimeCursor cursor;
    TimescaleModel timescale;
    TrimState trimState{&cursor, &timescale};
    TimelinePlayer player{&cursor, &trimState};
};

void sendMouse(QWidget* widget, QEvent::Type type, double x, double y, Qt::MouseButtons buttons)
{
    // A move event names no button of its own, only the held ones; press and release name the left
    // button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(x, y), widget->mapToGlobal(QPointF(x, y).toPoint()), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendWheel(QWidget* widget, double x, int delta, Qt::KeyboardModifiers modifiers)
{
    // Always at mid-height; only x, the vertical delta and the modifiers vary.
    const QPointF pos(x, widget->height() / 2.0);
    QWheelEvent event(pos, widget->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Universe 3 with two frames (channel 1 at 10, then at 200 from 500 ms) over one second;
// universe 5 recorded without any.
bitvector recordedUniverses()
{
    // One bit per universe number; only 3 and 5 are set, so a read of universe 4 finds one never
    // recorded.
    bitvector universes(kUniverseCount);
    universes.set(3);
    universes.set(5);
    return universes;
}

void writeRecording(const QString& folder)
{
    const bitvector universes = recordedUniverses();
    // Opened with true here and with false when read back; the times given to writeFrame and
    // finish are nanoseconds, 500000000 being the 500 ms frame.
    RecordingStore store(folder, universes, 0);
    QVERIFY(store.open(true));
    std::array<quint8, 512> values{};
    // Both the first and the last channel carry values, so both ends of a frame can be checked.
    values[0] = 10;
    values[511] = 1;
    store.writeFrame(3, values.data(), 512, 0);
    values[0] = 200;
    store.writeFrame(3, values.data(), 512, 500000000);
    // The recording ends at one second, which bounds the 'past the duration' case.
    QVERIFY(store.finish(1000000000));
    store.close();
}

// Channel i holds i mod 256 in every universe at every time.
class RampReader : public UniverseFrameReader
{
public:
    // Fills every universe at every time and always reports success; the cast wraps channel
    // indices 256 and up back to 0.
    bool readFrame(quint16, milliseconds, quint8* values) override
    {
        for (int i = 0; i < 512; ++i)
            values[i] = static_cast<quint8>(i);
        return true;
    }
};

// The recorder's own style for as long as it lives: focus frames and the tabs' scroll
// buttons are its drawing. Fusion again afterwards, as the other tests expect.
struct RecorderStyle
{
    RecorderStyle() { QApplication::setStyle(new QuorvelStyle); }
    // Sets Fusion by name, whatever style was active before.
    ~RecorderStyle() { QApplication::setStyle(QStringLiteral("Fusion")); }
};

// Sets the universes numbered 0 up to universes − 1.
RecordingMetadata metadataOf(DmxProtocol protocol, int universes)
{
    RecordingMetadata metadata;
    metadata.protocol = protocol;
    for (int u = 0; u < universes; ++u)
        metadata.universes.set(u);
    return metadata;
}

QString accessibleName(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    // Empty when Qt offers no accessible interface for the object.
    return face ? face->text(QAccessible::Name) : QString();
}

void activate(QWidget* widget)
{
    widget->show();
    widget->activateWindow();
    // Key clicks go to the active window, so the test waits until the widget really is active.
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

// Brackets every text, so that a text set again on the language change shows it.
class BracketTranslator : public QTranslator
{
public:
    // Reporting itself non-empty keeps the application consulting it for every text.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return QLatin1Char('[') + QString::fromUtf8(sourceText) + QLatin1Char(']');
    }
};

} // namespace

// Registers the layout input so that sheetLayout_data can hold it in a column.
Q_DECLARE_METATYPE(CellSheetLayout::Input)

class TestTimelineViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wheel_data();
    void wheel();
    void keyboardZoom_data();
    void keyboardZoom();
    void dragging_data();
    void dragging();
    void sheetLayout_data();
    void sheetLayout();
    void sheetReadsTheCursorsFrame_data();
    void sheetReadsTheCursorsFrame();
    void gridReadsAsRows();
    void cellShading_data();
    void cellShading();
    void pageWithoutUniverses();
    void pageTabsAndKeys();
    void everyTabStopShowsItsFocus();
    void tabsScrollWithVisibleButtons();
    void playToNetworkRetranslates();
    void buttonSetsFollowTrimMode();
};

void TestTimelineViews::initTestCase()
{
    ThemeResources::initialise();
    ThemeResources::apply(ThemeResources::darkTheme());
}

void TestTimelineViews::wheel_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("control");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // The window is 20 s .. 30 s.
    QTest::newRow("notch away pans a window later") << 120 << false << 30000LL << 40000LL;
    QTest::newRow("notch towards pans a window earlier") << -120 << false << 10000LL << 20000LL;
    // Panning scales with the delta: 60 of 120 moves half of the 10 s window.
    QTest::newRow("half notch pans half a window") << 60 << false << 25000LL << 35000LL;
    // With Control a delta short of a full notch leaves the window as it was.
    QTest::newRow("touch pad delta does not zoom") << -119 << true << 20000LL << 30000LL;
    QTest::newRow("zero delta") << 0 << true << 20000LL << 30000LL;
}

void TestTimelineViews::wheel()
{
    QFETCH(int, delta);
    QFETCH(bool, control);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    Models models;
    TimelineWidget widget(&models.cursor, &models.timescale, &models.trimState);
    // 1020 px wide leaves 1000 px between the margins, as in the geometry tests.
    widget.resize(1020, widget.sizeHint().height());
    models.timescale.setRange(milliseconds(20000), milliseconds(30000));
    sendWheel(&widget, 510, delta, control ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(models.timescale.start().count(), start);
    QCOMPARE(models.timescale.end().count(), end);
}

void TestTimelineViews::keyboardZoom_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("anchor"); // the time that keeps its place
    QTest::addColumn<int>("steps");
    // The window is 20 s .. 30 s.
    QTest::newRow("Ctrl+Plus about the cursor") << int(Qt::Key_Plus) << 22000LL << 22000LL << -2;
    QTest::newRow("Ctrl+= like Ctrl+Plus") << int(Qt::Key_Equal) << 22000LL << 22000LL << -2;
    QTest::newRow("Ctrl+Minus about the cursor") << int(Qt::Key_Minus) << 29000LL << 29000LL << 2;
    // A cursor at 5 s is outside 20..30 s, so the zoom keeps the window's middle, 25 s, in place.
    QTest::newRow("cursor out of view: about the middle") << int(Qt::Key_Plus) << 5000LL << 25000LL << -2;
}

void TestTimelineViews::keyboardZoom()
{
    QFETCH(int, key);
    QFETCH(qint64, cursor);
    QFETCH(qint64, anchor);
    QFETCH(int, steps);
    Models models;
    TimelineView view(&models.cursor, &models.timescale, &models.trimState, &models.player);
    models.timescale.setRange(milliseconds(20000), milliseconds(30000));
    models.cursor.setTime(milliseconds(cursor));
    activate(&view);
    QTest::keyClick(&view, Qt::Key(key), Qt::ControlModifier);

    // A separate model with the same length and window applies the expected zoom, so the view's
    // result must equal zoomAt's exactly.
    TimescaleModel expected;
    expected.setLength(milliseconds(100000));
    expected.setRange(milliseconds(20000), milliseconds(30000));
    expected.zoomAt(milliseconds(anchor), steps);
    QCOMPARE(models.timescale.start(), expected.start());
    QCOMPARE(models.timescale.end(), expected.end());
    // Negative steps must narrow the window and positive ones widen it.
    QVERIFY(steps < 0 ? models.timescale.end() - models.timescale.start() < milliseconds(10000)
                      : models.timescale.end() - models.timescale.start() > milliseconds(10000));
}

void TestTimelineViews::dragging_data()
{
    QTest::addColumn<qint64>("grabTime"); // where the press lands: a handle or the timeline
    QTest::addColumn<double>("grabY");
    QTest::addColumn<QString>("moves"); // "trimIn", "trimOut", "cursor" or "window"
    // Times lie on the 0..100 s timeline; y 20 falls in the trim handles' band and y 8 in the
    // overview above it.
    QTest::newRow("trim in handle") << 20000LL << 20.0 << "trimIn";
    QTest::newRow("trim out handle") << 80000LL << 20.0 << "trimOut";
    QTest::newRow("timeline") << 50000LL << 20.0 << "cursor";
    QTest::newRow("overview body") << 50000LL << 8.0 << "window";
}

void TestTimelineViews::dragging()
{
    QFETCH(qint64, grabTime);
    QFETCH(double, grabY);
    QFETCH(QString, moves);
    Models models;
    models.trimState.region()->setTrimIn(milliseconds(20000));
    models.trimState.region()->setTrimOut(milliseconds(80000));
    models.trimState.enterTrimMode();
    TimelineWidget widget(&models.cursor, &models.timescale, &models.trimState);
    widget.resize(1020, widget.sizeHint().height());
    // With the window at 40..60 s, time 50 s lies on the window's body in the overview, 100 px
    // from both of its handles.
    if (moves == QLatin1String("window"))
        models.timescale.setRange(milliseconds(40000), milliseconds(60000));

    const TimelineGeometry before = widget.geometryNow();
    const int m = before.metrics().margin;
    // Inside the handle: left of trimIn's x, right of trimOut's.
    double x = moves == QLatin1String("window") ? before.overviewX(milliseconds(grabTime))
                                                : before.timeToX(milliseconds(grabTime));
    if (moves == QLatin1String("trimIn"))
        x -= m / 2.0;
    else if (moves == QLatin1String("trimOut"))
        x += m / 2.0;
    // grabY is given at factor 1, where the trim band starts at 17, and is scaled to the metrics
    // in use.
    const double y = grabY * before.metrics().trimTop / 17.0;
    sendMouse(&widget, QEvent::MouseButtonPress, x, y, Qt::LeftButton);
    // One move of 100 px with the button held, then the release at the same place.
    sendMouse(&widget, QEvent::MouseMove, x + 100, y, Qt::LeftButton);
    sendMouse(&widget, QEvent::MouseButtonRelease, x + 100, y, Qt::NoButton);

    const TrimRegion* region = models.trimState.region();
    if (moves == QLatin1String("window")) {
        // The window keeps its width and follows the pointer by 100 px of the overview.
        const milliseconds shift = before.overviewTime(x + 100) - before.overviewTime(x);
        QCOMPARE(models.timescale.start(), milliseconds(40000) + shift);
        QCOMPARE(models.timescale.end() - models.timescale.start(), milliseconds(20000));
        // Dragging the window leaves the cursor at 0.
        QCOMPARE(models.cursor.time(), milliseconds(0));
        return;
    }
    // The drop time is read with the geometry from before the drag, while the window still starts
    // at 0.
    const milliseconds target = before.xToTime(x + 100);
    if (moves == QLatin1String("trimIn")) {
        QCOMPARE(region->trimIn(), target);
        QCOMPARE(region->trimOut(), milliseconds(80000));
    } else if (moves == QLatin1String("trimOut")) {
        QCOMPARE(region->trimOut(), target);
        QCOMPARE(region->trimIn(), milliseconds(20000));
    } else {
        QCOMPARE(region->trimIn(), milliseconds(20000));
        QCOMPARE(region->trimOut(), milliseconds(80000));
    }
    // Each of these drags also moves the cursor to the drop time, while the window stays at 0.
    QCOMPARE(models.cursor.time(), target);
    QCOMPARE(models.timescale.start(), milliseconds(0));
}

void TestTimelineViews::sheetLayout_data()
{
    QTest::addColumn<CellSheetLayout::Input>("input");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("widerColumns");
    QTest::addColumn<int>("scrollMaximum");
    // 512 cells of at least 50 × 40, frame 1, scroll bar 16.
    const auto in = [](int width, int height) {
        return CellSheetLayout::Input{width, height, 1, 16, 512, 50, 40};
    };
    // Both directions keep one pixel back from the frame: 1000 − 2 − 1 = 997 px holds 19 columns
    // of 50, and 997 ÷ 19 gives 52 with 9 px over, so 9 columns are one wider; 27 rows of 40 fit,
    // so no scroll bar.
    QTest::newRow("tall: no scroll bar, leftover spread") << in(1000, 2000) << 19 << 52 << 9 << 0;
    // 1003 − 3 = 1000 px takes exactly 20 columns of 50, and 26 rows fit in the height.
    QTest::newRow("exact fit") << in(1003, 2000) << 20 << 50 << 0 << 0;
    QTest::newRow("exact fit of 16 x 32, no scroll bar") << in(803, 1283) << 16 << 50 << 0 << 0;
    // 1282 − 3 = 1279 px shows only 31 whole rows, so the 32 rows need a scroll bar, whose 16 px
    // leave 784 for 15 columns; 35 rows less 31 visible gives a maximum of 4.
    QTest::newRow("one pixel short of 32 rows") << in(803, 1282) << 15 << 52 << 4 << 4;
    // 1000 − 3 − 16 = 981 px gives 19 columns of 51 with 12 one wider; 27 rows less the 9 whole
    // rows in 397 px gives 18.
    QTest::newRow("scroll bar takes its width") << in(1000, 400) << 19 << 51 << 12 << 18;
    // Without a scroll bar 1015 px would hold 20 columns, but 26 rows need one, and the 999 px
    // left hold only 19.
    QTest::newRow("scroll bar costs a column") << in(1018, 400) << 19 << 52 << 11 << 18;
    // A viewport narrower than one cell still gets one column at the minimum width, and 512 rows
    // less 9 visible to scroll.
    QTest::newRow("narrower than a cell") << in(40, 400) << 1 << 50 << 0 << 503;
    // 43 − 3 = 40 px shows exactly one whole row, leaving 27 − 1 rows to scroll.
    QTest::newRow("one row of viewport") << in(1003, 43) << 19 << 51 << 15 << 26;
}

void TestTimelineViews::sheetLayout()
{
    QFETCH(CellSheetLayout::Input, input);
    QFETCH(int, columns);
    QFETCH(int, cellWidth);
    QFETCH(int, widerColumns);
    QFETCH(int, scrollMaximum);
    const CellSheetLayout layout = CellSheetLayout::compute(input);
    QCOMPARE(layout.columns, columns);
    QCOMPARE(layout.cellWidth, cellWidth);
    QCOMPARE(layout.widerColumns, widerColumns);
    QCOMPARE(layout.scrollMaximum, scrollMaximum);

    // On a real sheet the widened columns tile a row, one pixel short of the viewport.
    TimeCursor cursor;
    UniverseChannelSheet sheet(&cursor);
    sheet.resize(input.width, input.height);
    sheet.show();
    // The columns the sheet computed from its own viewport.
    const int n = sheet.cellLayout().columns;
    QCOMPARE(sheet.cellRect(0).left(), 0);
    // The scroll bar shows on the next turn of the event loop. A cell wider than the
    // viewport overflows it instead.
    const auto rightmostPixel = [&sheet] {
        // With a 1000 px viewport this is pixel 998, since a rect's right is its last pixel.
        return std::max(sheet.minimumCellWidth(), sheet.viewport()->width() - 1) - 1;
    };
    QTRY_COMPARE(sheet.cellRect(n - 1).right(), rightmostPixel());
    // Cell n wraps to the start of the second row.
    QCOMPARE(sheet.cellRect(n).left(), 0);
    QCOMPARE(sheet.cellRect(n).top(), sheet.cellHeight());
    // The scroll bar's maximum is the layout's, counted in rows.
    QCOMPARE(sheet.verticalScrollBar()->maximum(), sheet.cellLayout().scrollMaximum);
}

void TestTimelineViews::sheetReadsTheCursorsFrame_data()
{
    QTest::addColumn<int>("universe");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("noData"); // the grid says so instead of showing zeros
    // Channel 1 reads 10 until 500 ms and 200 from then on; channel 512 stays 1.
    QTest::newRow("first frame") << 3 << 0LL << 10 << 1 << false;
    QTest::newRow("second frame") << 3 << 500LL << 200 << 1 << false;
    // The frame from 500 ms holds up to the end of the one-second recording, 1000 included.
    QTest::newRow("last millisecond") << 3 << 1000LL << 200 << 1 << false;
    // One millisecond past the end gives zeros, yet the universe does not count as having no data.
    QTest::newRow("past the duration") << 3 << 1001LL << 0 << 0 << false;
    // Universe 5 was recorded but got no frames and universe 4 was not recorded at all; both show
    // the message.
    QTest::newRow("recorded without frames") << 5 << 500LL << 0 << 0 << true;
    QTest::newRow("universe not recorded") << 4 << 0LL << 0 << 0 << true;
    // -1 selects no universe: zeros and no message.
    QTest::newRow("no universe") << -1 << 0LL << 0 << 0 << false;
}

void TestTimelineViews::sheetReadsTheCursorsFrame()
{
    QFETCH(int, universe);
    QFETCH(qint64, time);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, noData);
    QTemporaryDir dir;
    writeRecording(dir.path());
    const bitvector universes = recordedUniverses();
    // Reopened for reading over the same folder and universes.
    RecordingStore store(dir.path(), universes, 1000);
    QVERIFY(store.open(false));

    Models models;
    TimelinePage page(&models.cursor, &models.timescale, &models.trimState, &models.player);
    RecordingMetadata metadata;
    metadata.universes = universes;
    page.setRecording(&store, metadata);
    page.refreshUniverses();
    UniverseChannelSheet* sheet = page.channelSheet();
    QCOMPARE(sheet->value(0), quint8(10)); // the lowest universe at 0 ms
    // From a non-zero frame, so that stale values would show.
    models.cursor.setTime(milliseconds(time));
    sheet->setUniverse(universe);
    QCOMPARE(int(sheet->value(0)), first);
    QCOMPARE(int(sheet->value(511)), last);
    QCOMPARE(sheet->showsNoData(), noData);
    // A screen reader hears the message rather than rows of zeros.
    page.resize(800, 600);
    page.show();
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(sheet);
    QCOMPARE(grid->text(QAccessible::Description),
             noData ? QStringLiteral("No data was received on this universe") : QString());
    // While the message shows, the grid has no accessible children.
    QCOMPARE(grid->childCount() == 0, noData);
    // Back on a universe with frames, the cells show again.
    sheet->setUniverse(3);
    QVERIFY(!sheet->showsNoData());
    QVERIFY(grid->childCount() > 0);
}

void TestTimelineViews::cellShading_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("value"); // channel value + 1 is the channel number under the ramp
    QTest::addColumn<QColor>("fill");
    // The fill is the background under the shading at an opacity equal to the value.
    QTest::newRow("light 0") << ThemeResources::lightTheme() << 0 << QColor(0xCD, 0xCD, 0xCD);
    QTest::newRow("light 128") << ThemeResources::lightTheme() << 128 << QColor(0xE6, 0xE6, 0xE6);
    QTest::newRow("light 255") << ThemeResources::lightTheme() << 255 << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("dark 0") << ThemeResources::darkTheme() << 0 << QColor(0x41, 0x41, 0x41);
    QTest::newRow("dark 128") << ThemeResources::darkTheme() << 128 << QColor(0x2C, 0x2C, 0x2C);
    QTest::newRow("dark 255") << ThemeResources::darkTheme() << 255 << QColor(0x18, 0x18, 0x18);
}

void TestTimelineViews::cellShading()
{
    QFETCH(QString, theme);
    QFETCH(int, value);
    QFETCH(QColor, fill);
    ThemeResources::apply(theme);
    // The guard puts the dark theme back even when a QCOMPARE returns early.
    auto restore = qScopeGuard([] { ThemeResources::apply(ThemeResources::darkTheme()); });
    // Its destructor restores Fusion on every way out of the test.
    const RecorderStyle style;
    TimeCursor cursor;
    RampReader reader;
    UniverseChannelSheet sheet(&cursor);
    sheet.setFrameReader(&reader);
    // Under RampReader the cell at index i holds value i, so cellRect(value) is the cell showing
    // that value.
    sheet.setUniverse(1);
    sheet.resize(1400, 700);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const QImage image = sheet.grab().toImage();
    // The top right corner of the cell holds neither its number nor its value.
    const QRect cell = sheet.cellRect(value).translated(sheet.viewport()->pos());
    QCOMPARE(image.pixelColor(cell.right() - 3, cell.top() + 3), fill);
    // The cell's top-left pixel belongs to its outline.
    QCOMPARE(image.pixelColor(cell.topLeft()), QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline));
}

void TestTimelineViews::gridReadsAsRows()
{
    TimeCursor cursor;
    RampReader reader;
    UniverseChannelSheet sheet(&cursor);
    sheet.setFrameReader(&reader);
    sheet.setUniverse(1);
    sheet.resize(600, 300);
    sheet.show();
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&sheet);
    QVERIFY(grid);
    // One accessible child per row of cells, not per cell.
    const int rows = sheet.cellLayout().rows;
    const int columns = sheet.cellLayout().columns;
    QVERIFY(rows > 1);
    QCOMPARE(grid->childCount(), rows);
    // The ramp starts at 0 on channel 1.
    QVERIFY(grid->child(0)
                ->text(QAccessible::Name)
                .startsWith(QStringLiteral("Channels 1 to %1: 0, 1, 2, ").arg(columns)));
    QAccessibleInterface* last = grid->child(rows - 1);
    const QString lastName = last->text(QAccessible::Name);
    // The last row starts after rows − 1 full rows and ends at channel 512, whose ramp value 511
    // wraps to 255.
    QVERIFY2(lastName.startsWith(QStringLiteral("Channels %1 to 512: ").arg((rows - 1) * columns + 1)) &&
                 lastName.endsWith(QStringLiteral(" 255")),
             qPrintable(lastName));
    QCOMPARE(grid->indexOfChild(last), rows - 1);
    QCOMPARE(last->parent(), grid);
    // One past the last row there is no child.
    QVERIFY(!grid->child(rows));
}

void TestTimelineViews::pageWithoutUniverses()
{
    Models models;
    TimelinePage page(&models.cursor, &models.timescale, &models.trimState, &models.player);
    // No store and empty metadata: no tabs, no universe selected, and every channel reads 0.
    page.setRecording(nullptr, RecordingMetadata());
    page.refreshUniverses();
    QCOMPARE(page.universeTabs()->count(), 0);
    QCOMPARE(page.channelSheet()->universe(), UniverseChannelSheet::NoUniverse);
    for (int i = 0; i < UniverseChannelSheet::kChannels; ++i)
        QCOMPARE(page.channelSheet()->value(i), quint8(0));
}

void TestTimelineViews::pageTabsAndKeys()
{
    Models models;
    TimelinePage page(&models.cursor, &models.timescale, &models.trimState, &models.player);
    RecordingMetadata metadata;
    metadata.protocol = DmxProtocol::ArtNet;
    // Set out of order; the tabs still come in ascending universe order.
    metadata.universes.set(18);
    metadata.universes.set(0);
    page.setRecording(nullptr, metadata);
    page.refreshUniverses();
    QTabBar* tabs = page.universeTabs();
    QCOMPARE(tabs->count(), 2);
    // Art-Net tabs give the universe as three parts followed by its plain number in brackets.
    QCOMPARE(tabs->tabText(0), QStringLiteral("Universe 0/0/0 (0)"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Universe 0/1/2 (18)"));
    QCOMPARE(page.channelSheet()->universe(), 0);

    activate(&page);
    // No wrap at either end.
    const struct
    {
        Qt::Key key;
        int universe;
    } steps[] = {{Qt::Key_Left, 0}, {Qt::Key_Right, 18}, {Qt::Key_Right, 18}, {Qt::Key_Left, 0}};
    for (const auto& step : steps) {
        QTest::keyClick(&page, step.key, Qt::ControlModifier);
        QCOMPARE(page.channelSheet()->universe(), step.universe);
    }

    // Shift+arrows step the rate slider from anywhere in the window.
    KorrinSlider* slider = page.timelineView()->rateSlider();
    QTest::keyClick(&page, Qt::Key_Right, Qt::ShiftModifier);
    // One step up from the initial 50, and the rate label follows.
    QCOMPARE(slider->value(), 51);
    QCOMPARE(page.timelineView()->rateValueLabel()->text(), TimelinePlayer::rateText(51));
    QTest::keyClick(&page, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&page, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(slider->value(), 49);
    // The player's rate follows the slider too.
    QCOMPARE(models.player.rate(), TimelinePlayer::rateForSliderValue(49));
}

void TestTimelineViews::everyTabStopShowsItsFocus()
{
    const RecorderStyle style;
    Models models;
    TimelinePage page(&models.cursor, &models.timescale, &models.trimState, &models.player);
    page.setRecording(nullptr, metadataOf(DmxProtocol::Sacn, 2));
    page.refreshUniverses();
    // The commands the window's bar holds; two of them have no shortcut.
    auto* bar = new QToolBar;
    bar->setOrientation(Qt::Vertical);
    QAction help(QStringLiteral("Help"));
    QAction theme(QStringLiteral("Toggle theme"));
    bar->addAction(&help);
    bar->addAction(&theme);
    page.setMenuBar(bar);
    page.resize(1100, 700);
    activate(&page);

    const QColor focusColour = QuorvelStyle::colour(QuorvelStyle::ColourRole::AccentButton);
    // Counts pixels of exactly the accent colour, in which the test expects the style to draw
    // focus frames.
    const auto focusPixels = [&focusColour](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == focusColour;
        return n;
    };
    // Each stop, once the keyboard moved on, loses the frame that showed the keyboard was there.
    QList<QWidget*> visited;
    int focused = 0;
    // Up to 40 Tab presses; the loop ends once focus returns to a widget already visited, which
    // completes one round of the chain.
    for (int i = 0; i < 40; ++i) {
        // Before the first press nothing may have focus, so the key goes to the page.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &page, Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        QVERIFY(stop);
        if (!visited.isEmpty()) {
            QWidget* left = visited.last();
            const QString name =
                QStringLiteral("%1 '%2'").arg(left->metaObject()->className(), left->accessibleName());
            // The widget just left must have shown at least 20 more focus pixels while focused
            // than it shows now.
            QVERIFY2(focused >= focusPixels(left) + 20, qPrintable(name));
        }
        if (visited.contains(stop))
            break;
        visited.append(stop);
        focused = focusPixels(stop);
    }
    // More than 8 stops rules out a chain that closes early.
    QVERIFY(visited.size() > 8);
    QStringList barButtons;
    for (QWidget* stop : visited) {
        // Both bar buttons, with or without a shortcut, must be in the chain, in their order.
        if (auto* button = qobject_cast<QToolButton*>(stop); button && button->parentWidget() == bar)
            barButtons << button->defaultAction()->text();
    }
    QCOMPARE(barButtons, (QStringList{"Help", "Toggle theme"}));
}

void TestTimelineViews::tabsScrollWithVisibleButtons()
{
    const RecorderStyle style;
    Models models;
    TimelinePage page(&models.cursor, &models.timescale, &models.trimState, &models.player);
    // Sixteen Art-Net universes need more room than 1024 px, so the tab bar shows its scroll
    // buttons.
    page.setRecording(nullptr, metadataOf(DmxProtocol::ArtNet, 16));
    page.refreshUniverses();
    page.resize(1024, 700);
    activate(&page);
    QTabBar* tabs = page.universeTabs();
    QToolButton* back = nullptr;
    QToolButton* forwards = nullptr;
    // The bar's scroll buttons are QToolButton children; the visible pair is told apart by its
    // arrows.
    for (QToolButton* button : tabs->findChildren<QToolButton*>()) {
        if (button->isVisible())
            (button->arrowType() == Qt::LeftArrow ? back : forwards) = button;
    }
    QVERIFY(back && forwards);
    // Large enough to see and to hit.
    for (QToolButton* button : {back, forwards}) {
        QVERIFY(button->width() >= 20);
        QVERIFY(button->height() >= tabs->height() - 10);
    }
    // At first the bar shows its left end, so back is disabled and the last tab runs under the
    // buttons.
    QVERIFY(!back->isEnabled());
    const int buttonsLeft = std::min(back->x(), forwards->x());
    QVERIFY(tabs->tabRect(15).right() > buttonsLeft);
    // At most 20 clicks, stopping once forwards disables at the far end.
    for (int i = 0; i < 20 && forwards->isEnabled(); ++i)
        QTest::mouseClick(forwards, Qt::LeftButton);
    QVERIFY(!forwards->isEnabled());
    QVERIFY(back->isEnabled());
    // At the far end the last tab ends left of the buttons and the first is scrolled out of view.
    QVERIFY2(tabs->tabRect(15).right() <= buttonsLeft,
             qPrintable(QString::number(tabs->tabRect(15).right())));
    QVERIFY(tabs->tabRect(0).left() < 0);
    // The keyboard brings a tab scrolled away back into view.
    QTest::keyClick(&page, Qt::Key_Right, Qt::ControlModifier);
    // Ctrl+Right goes from universe 0 to 1, whose tab is scrolled back into view.
    QCOMPARE(page.channelSheet()->universe(), 1);
    QVERIFY(tabs->tabRect(1).left() >= 0);
}

void TestTimelineViews::playToNetworkRetranslates()
{
    Models models;
    TimelinePage page(&models.cursor, &models.timescale, &models.trimState, &models.player);
    auto* controls = page.findChild<NetworkOutputControls*>();
    QVERIFY(controls);
    QAction* action = page.networkOutput()->playToNetworkAction();
    // A map that does not read leaves its message.
    QTest::keyClicks(controls->mapEdit(), QStringLiteral("1="));
    QVERIFY(controls->messageLabel()->text().startsWith(QStringLiteral("'1=':")));

    // Installing or removing a translator posts a LanguageChange; sending posted events delivers
    // it at once.
    const auto changeLanguage = [](QTranslator* translator, bool install) {
        install ? QCoreApplication::installTranslator(translator)
                : QCoreApplication::removeTranslator(translator);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    };
    BracketTranslator translator;
    // Removes the translator even when a check fails before the end.
    auto removal = qScopeGuard([&] { changeLanguage(&translator, false); });
    changeLanguage(&translator, true);
    QCOMPARE(action->text(), QStringLiteral("[Play to network]"));
    QCOMPARE(action->toolTip(), QStringLiteral("[Send the frames under the cursor onto the network]"));
    QCOMPARE(controls->settingsButton()->text(), QStringLiteral("[Output…]"));
    QCOMPARE(controls->mapEdit()->accessibleName(), QStringLiteral("[Universe mapping]"));
    // The message is rebuilt in the new language around the same text the user typed.
    QVERIFY2(controls->messageLabel()->text().startsWith(QStringLiteral("['1=':")),
             qPrintable(controls->messageLabel()->text()));

    // Dismissed so that the explicit removal below is the only one.
    removal.dismiss();
    changeLanguage(&translator, false);
    QCOMPARE(action->text(), QStringLiteral("Play to network"));
    QVERIFY(controls->messageLabel()->text().startsWith(QStringLiteral("'1=':")));
}

void TestTimelineViews::buttonSetsFollowTrimMode()
{
    Models models;
    TimelineView view(&models.cursor, &models.timescale, &models.trimState, &models.player);
    view.show();
    // In order: transport, rate row, edit buttons, trim buttons.
    const auto visibleSets = [&view] {
        return QVector<bool>{view.transportWidget()->isVisible(), view.rateRow()->isVisible(),
                             view.editButtons()->isVisible(), view.trimButtons()->isVisible()};
    };
    // Trim mode shows only the trim buttons and hides the other three sets, and leaving it
    // restores them.
    QCOMPARE(visibleSets(), (QVector<bool>{true, true, true, false}));
    models.trimState.enterTrimMode();
    QCOMPARE(visibleSets(), (QVector<bool>{false, false, false, true}));
    models.trimState.leaveTrimMode();
    QCOMPARE(visibleSets(), (QVector<bool>{true, true, true, false}));
    // Everything a keyboard user can reach has a name a screen reader reads out.
    for (QToolButton* button : view.findChildren<QToolButton*>()) {
        if (button->isVisible())
            QVERIFY2(!accessibleName(button).isEmpty(), qPrintable(button->defaultAction()->text()));
    }
    QCOMPARE(accessibleName(view.rateSlider()), QStringLiteral("Playback rate"));
    QVERIFY(!accessibleName(view.timeLabel()).isEmpty());

    models.cursor.setTime(milliseconds(5250));
    // Cursor and length as hours, minutes and seconds with hundredths; 100 s is 00:01:40.00.
    QCOMPARE(view.timeLabel()->text(), QStringLiteral("00:00:05.25 / 00:01:40.00"));
    // The slider keeps off the window's bottom edge.
    view.resize(1000, view.sizeHint().height());
    // Runs the pending layout so that the slider's position reflects the new size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The slider's bottom edge in the view's coordinates.
    const int sliderBottom = view.rateSlider()->mapTo(&view, QPoint(0, view.rateSlider()->height())).y();
    QVERIFY2(view.height() - sliderBottom >= 4, qPrintable(QString::number(view.height() - sliderBottom)));
}

QTEST_MAIN(TestTimelineViews)
#include "tst_timelineviews.moc"
