/*
 * Exercises the timeline page's channel grid, change navigation, activity strip and traces against
 * a tiny recording written into a temporary folder. writeRecording stores four frames of universe
 * 0, and Fixture reopens that folder into a TimelinePage built on the shared Models. Tests that
 * depend on change data first wait for the page's summary loader to produce a summary. gridKeys
 * alone drives a bare UniverseChannelSheet with no recording. Expected times (2000, 3500 ms) and
 * zero-based cell indexes (0, 2, 4 for channels 1, 3, 5) all follow from the frames in
 * writeRecording.
 */
#include "changenavigator.h"
#include "channelsummary.h"
#include "channelsummaryloader.h"
#include "quorvelstyle.h"
#include "recordingstore.h"
#include "themeresources.h"
#include "timecursor.h"
#include "timelinepage.h"
#include "timelineplayer.h"
#include "timelineview.h"
#include "timelinewidget.h"
#include "timescalemodel.h"
#include "traceband.h"
#include "traceset.h"
#include "trimregion.h"
#include "trimstate.h"
#include "universechannelsheet.h"
#include "universeframereader.h"

#include <QAccessible>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <array>
#include <cmath>

using std::chrono::milliseconds;

namespace {

// Nanoseconds per millisecond, because frame times and finish() take nanoseconds: 2000 * kMs is 2
// s, and kMs / 2 is 500000 ns, half a millisecond.
constexpr qint64 kMs = 1000000;

// Universe 0 over 5 s: all zeros at 0; channel 1 to 255 at 2.000 s and channel 3 to 9 half
// a millisecond later; channel 5 to 7 at 3.500 s.
void writeRecording(const QString& folder)
{
    bitvector universes(kUniverseCount);
    universes.set(0);
    RecordingStore store(folder, universes, 0);
    QVERIFY(store.open(true));
    // Zero-initialised and never cleared, so each frame carries every earlier change: the frame at
    // 3.5 s holds 255, 9 and 7 together. Index 0 is channel 1, index 2 channel 3 and index 4
    // channel 5.
    std::array<quint8, 512> values{};
    store.writeFrame(0, values.data(), 512, 0);
    values[0] = 255;
    store.writeFrame(0, values.data(), 512, 2000 * kMs);
    values[2] = 9;
    store.writeFrame(0, values.data(), 512, 2000 * kMs + kMs / 2);
    values[4] = 7;
    store.writeFrame(0, values.data(), 512, 3500 * kMs);
    // Ends the recording at 5 s, 1.5 s after the last frame, so the span from 3.5 s to the end has
    // no changes.
    QVERIFY(store.finish(5000 * kMs));
}

// Timeline models shared by one page. trimState and player take the addresses of cursor and
// timescale, so those two must stay declared first, since members are built in declaration order.
struct Models
{
    Models()
    {
        timescale.setLength(milliseconds(5000));
        // Fits the whole 5 s into view, so the pixel-column lookups in activityStrip and traces
        // can reach every time they sample.
        timescale.zoomToFit();
        trimState.region()->reset();
    }
    TimeCursor cursor;
    TimescaleModel timescale;
    TrimState trimState{&cursor, &timescale};
    TimelinePlayer player{&cursor, &trimState};
};

// The page over the recording above, opened from its files as an open does.
struct Fixture
{
    // dir exists before this body runs, because it is declared first, so writeRecording has a
    // folder. The store is then reopened with open(false), not open(true) as when it was written.
    Fixture()
    {
        writeRecording(dir.path());
        bitvector universes(kUniverseCount);
        universes.set(0);
        store = std::make_unique<RecordingStore>(dir.path(), universes, 5000);
        store->open(false);
        RecordingMetadata metadata;
        metadata.protocol = DmxProtocol::ArtNet;
        metadata.universes = universes;
        page.setRecording(store.get(), metadata);
        page.refreshUniverses();
    }
    // Clears the page's recording in the destructor body, which runs before any member is
    // destroyed, so the page drops the store while both still exist.
    ~Fixture() { page.setRecording(nullptr, RecordingMetadata()); }
    QTemporaryDir dir;
    std::unique_ptr<RecordingStore> store;
    Models models;
    TimelinePage page{&models.cursor, &models.timescale, &models.trimState, &models.player};
};

// Returns the indexes of marked cells in ascending order, so it can be compared directly with the
// expected vectors in navigation.
std::vector<int> marked(const UniverseChannelSheet& sheet)
{
    std::vector<int> out;
    for (int i = 0; i < UniverseChannelSheet::kChannels; ++i)
        if (sheet.isMarked(i))
            out.push_back(i);
    return out;
}

} // namespace

class TestTimelineChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gridKeys_data();
    void gridKeys();
    void gridMouse();
    void navigation_data();
    void navigation();
    void navigationByShortcut();
    void activityStrip();
    void traces();
    void traceLimitAndPair();
};

// Sets the theme and style once, before every test, so that the pixel colours grabbed in
// gridMouse, activityStrip and traces all come from the dark theme.
void TestTimelineChanges::initTestCase()
{
    ThemeResources::initialise();
    ThemeResources::apply(ThemeResources::darkTheme());
    QApplication::setStyle(new QuorvelStyle);
}

void TestTimelineChanges::gridKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    // Terms are read by eval in gridKeys: "+" adds and "*" multiplies sums. With 16 columns and 10
    // visible rows, "c*r" is 160 and "1+c" is 17.
    QTest::addColumn<QString>("current"); // "c" is the column count, "r" the visible rows
    // A comma-separated list of indexes or inclusive a..b ranges; empty means nothing is selected.
    QTest::addColumn<QString>("selected");
    QTest::newRow("nothing pressed") << QStringList{} << "0"
                                     << "";
    QTest::newRow("right") << QStringList{"Right"} << "1"
                           << "1";
    QTest::newRow("down then shift+down") << QStringList{"Right", "Shift+Down"} << "1+c"
                                          << "1..1+c";
    QTest::newRow("up at the top stays") << QStringList{"Down", "Up", "Up"} << "0"
                                         << "0";
    // 511 is the last of the 512 cells, so Right at the end has nowhere to go.
    QTest::newRow("end, right stays") << QStringList{"End", "Right"} << "511"
                                      << "511";
    QTest::newRow("shift+home from the end") << QStringList{"End", "Shift+Home"} << "0"
                                             << "0..511";
    QTest::newRow("page down") << QStringList{"PgDown"} << "c*r"
                               << "c*r";
    // Right makes 1 current and selected. Ctrl+Down moves current to 1+c without touching the
    // selection, and Space toggles 1+c in. Ctrl+Right moves to 2+c, where two Spaces toggle it in
    // and out, leaving {1, 1+c}.
    QTest::newRow("ctrl moves, space toggles")
        << QStringList{"Right", "Ctrl+Down", "Space", "Ctrl+Right", "Space", "Space"} << "2+c"
        << "1,1+c";
}

void TestTimelineChanges::gridKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, current);
    QFETCH(QString, selected);
    TimeCursor cursor;
    UniverseChannelSheet sheet(&cursor);
    sheet.setUniverse(0);
    sheet.resize(600, 300);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const int columns = sheet.cellLayout().columns;
    const int rows = sheet.visibleRows();
    // Splits on '*' before '+', so a term is a product of sums. For example, "2+c*r" is (2+c)*r,
    // not 2+(c*r).
    const auto eval = [&](QString term) {
        int value = 1;
        for (const QString& factor : term.split('*')) {
            int sum = 0;
            for (const QString& part : factor.split('+'))
                sum += part == "c" ? columns : part == "r" ? rows : part.toInt();
            value *= sum;
        }
        return value;
    };
    for (const QString& key : keys) {
        const QKeySequence sequence = QKeySequence::fromString(key);
        // The sequence's first key packs key code and modifiers into one value; the masks below
        // split them back apart for keyClick.
        const int combined = sequence[0];
        QTest::keyClick(&sheet, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
    QCOMPARE(sheet.selection().current(), eval(current));
    std::vector<int> want;
    for (const QString& part : selected.split(',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split("..");
        // Without "..", first and last are the same string, so the loop adds that single index.
        for (int i = eval(range.first()); i <= eval(range.last()); ++i)
            want.push_back(i);
    }
    QCOMPARE(sheet.selection().selected(), want);
    // The current cell stays in view.
    const QRect cell = sheet.cellRect(sheet.selection().current());
    // Checks the cell against the viewport's height, which is the scrolled area.
    QVERIFY(cell.top() >= 0 && cell.bottom() < sheet.viewport()->height());
}

void TestTimelineChanges::gridMouse()
{
    Fixture f;
    UniverseChannelSheet* sheet = f.page.channelSheet();
    f.page.resize(900, 600);
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    // At 2.5 s the 2 s frames are in effect, so channel 3 (cell 2) reads 9 for the accessibility
    // check.
    f.models.cursor.setTime(milliseconds(2500));
    const auto click = [sheet](int cell, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, modifiers, sheet->cellRect(cell).center());
    };
    click(4, Qt::NoModifier);
    click(6, Qt::ControlModifier);
    QCOMPARE(sheet->selection().selected(), (std::vector<int>{4, 6}));
    // Shift extends from the last plain or Ctrl-clicked cell, 6, and replaces the selection: the
    // expected result is 6..8, not {4, 6, 7, 8}.
    click(8, Qt::ShiftModifier);
    QCOMPARE(sheet->selection().selected(), (std::vector<int>{6, 7, 8}));
    click(2, Qt::NoModifier);
    QCOMPARE(sheet->selection().selected(), (std::vector<int>{2}));
    QVERIFY(sheet->hasFocus());
    // Screen readers hear the current cell's channel and value.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(sheet);
    // Cell 2 is current after the plain click, and it is channel 3, whose value at 2.5 s is 9.
    QCOMPARE(grid->text(QAccessible::Value), QStringLiteral("Channel 3: 9"));
    // The current cell is framed in the focus colour, a selected one otherwise.
    click(5, Qt::ShiftModifier);
    const QImage image = sheet->viewport()->grab().toImage();
    const QRect current = sheet->cellRect(5);
    const QRect other = sheet->cellRect(3);
    const QRect unselected = sheet->cellRect(9);
    const QColor focus = image.pixelColor(current.left() + 1, current.center().y());
    const QColor selectedFrame = image.pixelColor(other.left() + 1, other.center().y());
    QVERIFY(focus != selectedFrame);
    QVERIFY(selectedFrame != image.pixelColor(unselected.left() + 1, unselected.center().y()));
}

void TestTimelineChanges::navigation_data()
{
    // Zero-based cell indexes. "to" is the expected cursor time in ms, and "marks" lists the cells
    // marked at the landing time.
    QTest::addColumn<QVector<int>>("selected"); // none: any channel
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("to"); // -1: stays
    QTest::addColumn<QVector<int>>("marks");
    QTest::addColumn<QString>("status");
    const QVector<int> any;
    QTest::newRow("any, first change") << any << 0 << true << 2000 << QVector<int>{0, 2} << "";
    // The change half a millisecond after 2 s lies in the cursor's own millisecond, so Next skips
    // it and lands at 3.5 s. Likewise, the 2000 row marks both 0 and 2.
    QTest::newRow("any, after a change in its ms") << any << 2000 << true << 3500 << QVector<int>{4} << "";
    QTest::newRow("any, at the last change")
        << any << 3500 << true << -1 << QVector<int>{} << "No later change";
    QTest::newRow("any, past the end") << any << 4999 << true << -1 << QVector<int>{} << "No later change";
    QTest::newRow("any, back") << any << 3500 << false << 2000 << QVector<int>{0, 2} << "";
    QTest::newRow("any, back before the first")
        << any << 2000 << false << -1 << QVector<int>{} << "No earlier change";
    QTest::newRow("selected skips the others")
        << QVector<int>{4} << 0 << true << 3500 << QVector<int>{4} << "";
    QTest::newRow("selected, none later")
        << QVector<int>{0, 2} << 2000 << true << -1 << QVector<int>{} << "No later change";
    // Marks list every change in the landing millisecond, not only the selected cell: selecting 2
    // still marks 0 and 2.
    QTest::newRow("selected, back from the end")
        << QVector<int>{2} << 4999 << false << 2000 << QVector<int>{0, 2} << "";
}

void TestTimelineChanges::navigation()
{
    QFETCH(QVector<int>, selected);
    QFETCH(int, from);
    QFETCH(bool, next);
    QFETCH(int, to);
    QFETCH(QVector<int>, marks);
    QFETCH(QString, status);
    Fixture f;
    // Change lookup needs the summary, which the loader fills in later; QTRY_VERIFY polls until it
    // is there.
    QTRY_VERIFY(f.page.summaryLoader()->summary());
    UniverseChannelSheet* sheet = f.page.channelSheet();
    for (int i = 0; i < selected.size(); ++i)
        sheet->moveCurrent(selected[i], i == 0 ? SelectionMode::Replace : SelectionMode::Toggle);
    f.models.cursor.setTime(milliseconds(from));
    ChangeNavigator* navigator = f.page.changeNavigator();
    const bool moved =
        navigator->step(next ? ChangeNavigator::Direction::Next : ChangeNavigator::Direction::Previous);
    QCOMPARE(moved, to >= 0);
    QCOMPARE(f.models.cursor.time(), milliseconds(to >= 0 ? to : from));
    QCOMPARE(marked(*sheet), std::vector<int>(marks.begin(), marks.end()));
    QCOMPARE(navigator->status(), status);
    QCOMPARE(f.page.statusLabel()->text(), status);
    // Marks belong to that position only.
    f.models.cursor.setTime(milliseconds(from + 1));
    QVERIFY(marked(*sheet).empty());
}

void TestTimelineChanges::navigationByShortcut()
{
    Fixture f;
    f.page.show();
    f.page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    QTRY_VERIFY(f.page.summaryLoader()->summary());
    // Clicking cell 0 selects channel 1 only, so Alt+Right follows that channel's changes alone.
    QTest::mouseClick(f.page.channelSheet()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.page.channelSheet()->cellRect(0).center());
    QTest::keyClick(&f.page, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(f.page.timelineView()->timeLabel()->text(), QStringLiteral("00:00:02.00 / 00:00:05.00"));
    // Channel 1 has no change after 2 s, so the cursor stays put and the status says so. Alt+Left
    // then finds nothing before 2 s.
    QTest::keyClick(&f.page, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(f.models.cursor.time(), milliseconds(2000));
    QCOMPARE(f.page.statusLabel()->text(), QStringLiteral("No later change"));
    QTest::keyClick(&f.page, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(f.page.statusLabel()->text(), QStringLiteral("No earlier change"));
    // Ctrl+T traces in the grid and still enters trim mode elsewhere.
    QTest::keyClick(f.page.channelSheet(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(int(f.page.traces()->traces().size()), 1);
    QVERIFY(!f.models.trimState.isTrimMode());
    f.page.timelineView()->timelineWidget()->setFocus();
    QTest::keyClick(f.page.timelineView()->timelineWidget(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.models.trimState.isTrimMode());
    QCOMPARE(int(f.page.traces()->traces().size()), 1);
}

void TestTimelineChanges::activityStrip()
{
    Fixture f;
    f.page.resize(900, 600);
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    TimelineWidget* ruler = f.page.timelineView()->timelineWidget();
    QTRY_VERIFY(f.page.summaryLoader()->summary());
    const TimelineGeometry geometry = ruler->geometryNow();
    const std::vector<int> columns = ruler->activityColumns(geometry);
    // One entry per usable pixel column of the ruler.
    QCOMPARE(int(columns.size()), geometry.usableWidth());
    // Maps a time to a column index through the overview scale, minus the left margin that the
    // columns exclude.
    const auto columnAt = [&](int ms) {
        return static_cast<size_t>(std::lround(geometry.overviewX(milliseconds(ms)))) -
               geometry.metrics().margin;
    };
    // Two channels changed in the third second, one in the fourth, none elsewhere.
    QCOMPARE(columns[columnAt(2500)], 2);
    QCOMPARE(columns[columnAt(3700)], 1);
    QCOMPARE(columns[columnAt(1500)], 0);
    QCOMPARE(columns[columnAt(4500)], 0);
    const QImage image = ruler->grab().toImage();
    const int y = geometry.metrics().barTop + geometry.metrics().barHeight / 2;
    const int margin = geometry.metrics().margin;
    // A busier column must be painted differently, both from an idle one and from a column with
    // one change.
    QVERIFY(image.pixelColor(margin + int(columnAt(2500)), y) !=
            image.pixelColor(margin + int(columnAt(1500)), y));
    QVERIFY(image.pixelColor(margin + int(columnAt(2500)), y) !=
            image.pixelColor(margin + int(columnAt(3700)), y));
}

void TestTimelineChanges::traces()
{
    Fixture f;
    f.page.resize(900, 700);
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    QTRY_VERIFY(f.page.summaryLoader()->summary());
    TraceSet* traces = f.page.traces();
    TraceBand* band = f.page.traceBand();
    // The band stays hidden until there is at least one trace.
    QVERIFY(!band->isVisible());
    f.page.channelSheet()->moveCurrent(0, SelectionMode::Replace);
    QVERIFY(traces->toggleSelected());
    QCOMPARE(int(traces->traces().size()), 1);
    // The series is filled in later, so poll until it exists.
    QTRY_VERIFY(traces->traces().front().series);
    QVERIFY(band->isVisible());
    // Lets the newly shown band lay itself out before its geometry and columns are read.
    QApplication::processEvents();
    const TimelineGeometry geometry = f.page.timelineView()->timelineWidget()->geometryNow();
    const auto columns = band->columns(traces->traces().front(), geometry);
    QCOMPARE(int(columns.size()), geometry.usableWidth());
    // Uses timeToX, the zoomed scale, rather than the overview scale used by the activity strip.
    const auto at = [&](int ms) {
        const auto c =
            columns[size_t(std::lround(geometry.timeToX(milliseconds(ms)))) - geometry.metrics().margin];
        return std::make_pair(c.min, c.max);
    };
    // Steps: 0 until 2 s, then 255; the column of the jump spans both values.
    QCOMPARE(at(1000), std::make_pair(0, 0));
    QCOMPARE(at(2700), std::make_pair(255, 255));
    const size_t jump = size_t(std::lround(geometry.timeToX(milliseconds(2000)))) - geometry.metrics().margin;
    int risers = 0;
    // Exactly one column within two columns of the 2 s jump may span both 0 and 255; a blurred
    // jump would give several.
    for (size_t i = jump - 2; i <= jump + 2; ++i)
        risers += columns[i].min == 0 && columns[i].max == 255;
    QCOMPARE(risers, 1);
    QCOMPARE(at(4200), std::make_pair(255, 255));
    const QRect plot = band->plotRect();
    const QImage image = band->grab().toImage();
    const int x = int(std::lround(geometry.timeToX(milliseconds(2700))));
    // 255 at the plot's top, 0 at its bottom, both in the trace's colour over the empty band.
    const int early = int(std::lround(geometry.timeToX(milliseconds(1000))));
    QVERIFY(image.pixelColor(x, plot.top()) != image.pixelColor(x, plot.center().y()));
    // The trace line sits at the bottom at 1 s (value 0) and at the top at 2.7 s (value 255), and
    // both pixels are the trace's colour.
    QCOMPARE(image.pixelColor(early, plot.bottom()), image.pixelColor(x, plot.top()));
    QVERIFY(band->toolTipAt(x).endsWith(QStringLiteral("U0 ch 1: 255")));
    // The legend names it and removes it with a click.
    auto* button = band->legend()->findChild<QToolButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("U0 ch 1"));
    button->click();
    // Polls, since removal after the click is not checked synchronously.
    QTRY_VERIFY(traces->traces().empty());
    QVERIFY(!band->isVisible());
}

void TestTimelineChanges::traceLimitAndPair()
{
    Fixture f;
    QTRY_VERIFY(f.page.summaryLoader()->summary());
    TraceSet* traces = f.page.traces();
    UniverseChannelSheet* sheet = f.page.channelSheet();
    sheet->moveCurrent(0, SelectionMode::Replace);
    // Extends from 0 to 9, selecting ten cells, more than the eight-trace limit.
    sheet->moveCurrent(9, SelectionMode::Extend);
    QVERIFY(traces->toggleSelected());
    QCOMPARE(int(traces->traces().size()), TraceSet::kMaxTraces);
    QVERIFY(traces->status().startsWith(QStringLiteral("At most 8 traces")));
    // Toggling again removes the eight and traces the two left over.
    QVERIFY(traces->toggleSelected());
    QCOMPARE(int(traces->traces().size()), 2);
    QCOMPARE(traces->traces().front().channel, 8);
    sheet->moveCurrent(8, SelectionMode::Replace);
    sheet->moveCurrent(9, SelectionMode::Extend);
    QVERIFY(traces->toggleSelected());
    QVERIFY(traces->traces().empty());
    // A coarse and fine pair: channel 1 jumps to 255 at 2 s, channel 3 to 9 half a ms later.
    sheet->moveCurrent(0, SelectionMode::Replace);
    // A pair needs two selected channels, so a single cell is refused.
    QVERIFY(!traces->tracePair());
    sheet->moveCurrent(2, SelectionMode::Toggle);
    QVERIFY(traces->tracePair());
    QTRY_VERIFY(traces->traces().front().series);
    const TraceSeries& series = *traces->traces().front().series;
    // The pair reads coarse * 256 + fine: 255 * 256 = 65280 at 2 s, then 65280 + 9 = 65289 once
    // channel 3 changes half a millisecond later.
    QCOMPARE(int(series.valueAt(2000 * kMs)), 255 * 256);
    QCOMPARE(int(series.valueAt(2000 * kMs + kMs / 2)), 255 * 256 + 9);
    QCOMPARE(int(series.valueAt(4000 * kMs)), 255 * 256 + 9);
    QCOMPARE(int(series.valueAt(1999 * kMs)), 0);
    QCOMPARE(traces->name(traces->traces().front()), QStringLiteral("U0 ch 1+3"));
}

QTEST_MAIN(TestTimelineChanges)
#include "tst_timelinechanges.moc"
