/*
 * Tests TrimState driving a TimeCursor and a TimescaleModel. Each test starts from a fresh 60 s
 * recording set up by init, moves the trim handles of the region, commits or leaves trim mode
 * through the state's actions, and then checks the region, the timescale's window, the cursor and
 * the undo history. Signal spies count trimModeChanged and trimStateChanged to show how often each
 * change is announced. The handles hold absolute times, while the window after a commit starts at
 * 0 and spans the trimmed length.
 */
#include "iconlookup.h"
#include "timecursor.h"
#include "timescalemodel.h"
#include "trimhistory.h"
#include "trimregion.h"
#include "trimstate.h"

#include <QAction>
#include <QKeyEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using std::chrono::milliseconds;

namespace {

// Snapshot of the timescale's length, start and end in milliseconds, so one call gathers all three
// for comparison.
struct Window
{
    qint64 length, start, end;
};

} // namespace

class TestTrimState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commitPushesNothing_data();
    void commitPushesNothing();
    void trimNarrowsAndUndoRestores_data();
    void trimNarrowsAndUndoRestores();
    void nestedTrimsUndoInTwoSteps();
    void redoPullsCursorBackIntoRegion();
    void resetClearsHistory();
    void leavingWithoutCommitKeepsHandles_data();
    void leavingWithoutCommitKeepsHandles();
    void escapeOutsideTrimModePassesOn();
    void iconsComeFromTheLookup();

private:
    // Moves the handles in trim mode and commits, as the views and the commit button do.
    void trim(qint64 in, qint64 out);
    // Reads the timescale on every call, so it reflects the latest commit, undo or redo.
    Window window() const
    {
        return {m_timescale->length().count(), m_timescale->start().count(), m_timescale->end().count()};
    }
    void compareRegion(qint64 start, qint64 end);
    static bool sendEscape(QObject* target);

    std::unique_ptr<TimeCursor> m_cursor;
    std::unique_ptr<TimescaleModel> m_timescale;
    // Built from raw pointers to the cursor and timescale above, so it must be destroyed before
    // them.
    std::unique_ptr<TrimState> m_state;
};

void TestTrimState::init()
{
    // As when a 60 s recording is shown: length, range, reset, cursor to 0.
    m_cursor = std::make_unique<TimeCursor>();
    m_timescale = std::make_unique<TimescaleModel>();
    m_state = std::make_unique<TrimState>(m_cursor.get(), m_timescale.get());
    m_timescale->setLength(milliseconds(60000));
    m_timescale->setRange(milliseconds(0), milliseconds(60000));
    m_state->reset();
    m_cursor->setTime(milliseconds(0));
}

void TestTrimState::cleanup()
{
    // Resets in the reverse order of creation, so the state never holds pointers to a freed cursor
    // or timescale.
    m_state.reset();
    m_timescale.reset();
    m_cursor.reset();
}

void TestTrimState::trim(qint64 in, qint64 out)
{
    m_state->trimAction()->trigger();
    QVERIFY(m_state->isTrimMode());
    m_state->region()->setTrimOut(milliseconds(out));
    m_state->region()->setTrimIn(milliseconds(in));
    // QVERIFY returns only from this helper, so a failure here is recorded but the calling test
    // carries on.
    QVERIFY(m_state->commitAction()->isEnabled());
    m_state->commitAction()->trigger();
    QVERIFY(!m_state->isTrimMode());
}

// After a commit, undo or redo, the region's bounds and its handles must sit on the same pair of
// times.
void TestTrimState::compareRegion(qint64 start, qint64 end)
{
    const TrimRegion* region = m_state->region();
    QCOMPARE(region->start().count(), start);
    QCOMPARE(region->end().count(), end);
    QCOMPARE(region->trimIn().count(), start);
    QCOMPARE(region->trimOut().count(), end);
}

// Sends the ShortcutOverride that comes before a key press. The event starts out ignored, so only
// a handler that accepts it counts. The target is a bare QObject, so a true result needs something
// that sees events sent to any object.
bool TestTrimState::sendEscape(QObject* target)
{
    QKeyEvent event(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    event.ignore();
    const bool filtered = QCoreApplication::sendEvent(target, &event);
    return filtered && event.isAccepted();
}

void TestTrimState::commitPushesNothing_data()
{
    QTest::addColumn<qint64>("in");
    QTest::addColumn<qint64>("out");
    // Untouched handles cover the whole recording, so committing changes nothing.
    QTest::newRow("handles untouched") << 0LL << 60000LL;
    // Handles on top of each other would leave a region of nothing.
    QTest::newRow("handles together") << 20000LL << 20000LL;
    QTest::newRow("handles together at start") << 0LL << 0LL;
}

void TestTrimState::commitPushesNothing()
{
    QFETCH(qint64, in);
    QFETCH(qint64, out);

    QSignalSpy modeSpy(m_state.get(), &TrimState::trimModeChanged);
    QSignalSpy stateSpy(m_state.get(), &TrimState::trimStateChanged);
    m_cursor->setTime(milliseconds(30000));
    trim(in, out);

    QCOMPARE(m_state->history()->stack()->count(), 0);
    QVERIFY(!m_state->history()->undoAction()->isEnabled());
    QCOMPARE(stateSpy.count(), 0);
    // Two mode changes, one on entering trim mode and one on leaving it, but no state change and
    // no undo entry.
    QCOMPARE(modeSpy.count(), 2);
    QCOMPARE(modeSpy.last().at(0).toBool(), false);
    QCOMPARE(m_timescale->length(), milliseconds(60000));
    QCOMPARE(m_state->region()->start(), milliseconds(0));
    QCOMPARE(m_state->region()->end(), milliseconds(60000));
    // The cursor stays where it was, since nothing was trimmed.
    QCOMPARE(m_cursor->time(), milliseconds(30000));
}

void TestTrimState::trimNarrowsAndUndoRestores_data()
{
    QTest::addColumn<qint64>("cursorAtCommit");
    QTest::addColumn<qint64>("cursorAfter");
    // A cursor outside the new region moves to the region's start, 10000, whether it was before or
    // after it; a cursor inside the region or on its end stays put.
    QTest::newRow("cursor after region") << 30000LL << 10000LL;
    QTest::newRow("cursor before region") << 5000LL << 10000LL;
    QTest::newRow("cursor inside") << 20000LL << 20000LL;
    QTest::newRow("cursor on the end") << 25000LL << 25000LL;
}

void TestTrimState::trimNarrowsAndUndoRestores()
{
    QFETCH(qint64, cursorAtCommit);
    QFETCH(qint64, cursorAfter);

    QSignalSpy stateSpy(m_state.get(), &TrimState::trimStateChanged);
    m_cursor->setTime(milliseconds(cursorAtCommit));
    trim(10000, 25000);

    // The handles stay absolute at 10000 and 25000, while the timescale window becomes 0 to 15000.
    compareRegion(10000, 25000);
    QCOMPARE(m_state->region()->length(), milliseconds(15000));
    QCOMPARE(window().length, 15000LL);
    QCOMPARE(window().start, 0LL);
    QCOMPARE(window().end, 15000LL);
    QCOMPARE(m_cursor->time().count(), cursorAfter);
    QCOMPARE(stateSpy.count(), 1);
    QCOMPARE(m_state->history()->undoAction()->text(), QStringLiteral("Undo Trim"));

    m_state->history()->undoAction()->trigger();
    compareRegion(0, 60000);
    QCOMPARE(window().length, 60000LL);
    QCOMPARE(window().start, 0LL);
    QCOMPARE(window().end, 60000LL);
    QCOMPARE(m_cursor->time().count(), cursorAfter); // undo leaves the cursor alone
    // Commit, undo and redo each emit trimStateChanged once.
    QCOMPARE(stateSpy.count(), 2);

    m_state->history()->redoAction()->trigger();
    compareRegion(10000, 25000);
    QCOMPARE(window().length, 15000LL);
    QCOMPARE(window().end, 15000LL);
    QCOMPARE(m_cursor->time().count(), cursorAfter);
    QCOMPARE(stateSpy.count(), 3);
}

void TestTrimState::nestedTrimsUndoInTwoSteps()
{
    trim(10000, 25000);
    // The views show the region from 0, but the handles are absolute.
    trim(12000, 20000);
    compareRegion(12000, 20000);
    QCOMPARE(window().length, 8000LL);
    // Each commit is its own undo entry, so two undos step back through 10000 to 25000 and then to
    // the whole recording.
    QCOMPARE(m_state->history()->stack()->count(), 2);

    QUndoStack* stack = m_state->history()->stack();
    stack->undo();
    compareRegion(10000, 25000);
    QCOMPARE(window().length, 15000LL);
    stack->undo();
    compareRegion(0, 60000);
    QCOMPARE(window().length, 60000LL);
    QVERIFY(!stack->canUndo());

    stack->redo();
    stack->redo();
    compareRegion(12000, 20000);
    QCOMPARE(window().length, 8000LL);
    // Two redos replay both commits, ending on the inner region and an 8000 ms window.
    QCOMPARE(window().end, 8000LL);
}

void TestTrimState::redoPullsCursorBackIntoRegion()
{
    m_cursor->setTime(milliseconds(15000));
    trim(10000, 25000);
    QCOMPARE(m_cursor->time(), milliseconds(15000));
    m_state->history()->stack()->undo();
    m_cursor->setTime(milliseconds(50000));
    m_state->history()->stack()->redo();
    // Redo moves a cursor that lies outside the restored region, here at 50000, to the region's
    // start, 10000.
    QCOMPARE(m_cursor->time(), milliseconds(10000));
}

void TestTrimState::resetClearsHistory()
{
    trim(10000, 25000);
    QVERIFY(m_state->history()->undoAction()->isEnabled());

    // The next recording is shown.
    m_state->trimAction()->trigger();
    // The spy starts after trim mode was entered, so its single count is reset leaving trim mode.
    QSignalSpy modeSpy(m_state.get(), &TrimState::trimModeChanged);
    m_timescale->setLength(milliseconds(40000));
    m_timescale->setRange(milliseconds(0), milliseconds(40000));
    m_state->reset();

    QVERIFY(!m_state->isTrimMode());
    QCOMPARE(modeSpy.count(), 1);
    QCOMPARE(m_state->history()->stack()->count(), 0);
    QVERIFY(!m_state->history()->undoAction()->isEnabled());
    QVERIFY(!m_state->history()->redoAction()->isEnabled());
    // The handles and bounds follow the new 40000 ms length, not the earlier trim.
    compareRegion(0, 40000);
}

void TestTrimState::leavingWithoutCommitKeepsHandles_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel") << false;
    QTest::newRow("escape") << true;
}

void TestTrimState::leavingWithoutCommitKeepsHandles()
{
    QFETCH(bool, escape);

    m_state->trimAction()->trigger();
    m_state->region()->setTrimIn(milliseconds(5000));
    m_state->region()->setTrimOut(milliseconds(7000));
    QSignalSpy modeSpy(m_state.get(), &TrimState::trimModeChanged);

    // Both branches must leave trim mode; for Escape, the true result of sendEscape is checked as
    // well.
    if (escape) {
        QObject focus;
        QVERIFY(sendEscape(&focus));
    } else {
        m_state->cancelAction()->trigger();
    }
    QVERIFY(!m_state->isTrimMode());
    QCOMPARE(modeSpy.count(), 1);
    QVERIFY(!m_state->commitAction()->isEnabled());
    QVERIFY(!m_state->cancelAction()->isEnabled());
    // Leaving trim mode keeps the uncommitted handle positions, but it adds no undo entry and
    // leaves the window at 60000 ms.
    QCOMPARE(m_state->region()->trimIn(), milliseconds(5000));
    QCOMPARE(m_state->region()->trimOut(), milliseconds(7000));
    QCOMPARE(m_state->history()->stack()->count(), 0);
    QCOMPARE(window().length, 60000LL);
}

void TestTrimState::escapeOutsideTrimModePassesOn()
{
    QObject focus;
    QSignalSpy modeSpy(m_state.get(), &TrimState::trimModeChanged);
    // Outside trim mode the Escape is not claimed, so other handlers still get it.
    QVERIFY(!sendEscape(&focus));
    QCOMPARE(modeSpy.count(), 0);
}

void TestTrimState::iconsComeFromTheLookup()
{
    QHash<QString, QIcon> icons;
    const QStringList names{"commit", "cancel", "trim", "undo", "redo"};
    for (const QString& name : names) {
        QPixmap pixmap(4, 4);
        // Each pixmap gets its own hue (0, 60, 120, 180 and 240), so the five icons have distinct
        // cache keys.
        pixmap.fill(QColor::fromHsv(int(icons.size()) * 60, 255, 255));
        icons.insert(name, QIcon(pixmap));
    }
    // The lookup is cleared right after updateIcons, so the checks below prove that the icons were
    // set during that call and kept.
    setIconLookup([&icons](const QString& name) { return icons.value(name); });
    m_state->updateIcons();
    setIconLookup({});

    // Equal cache keys show that each action holds the very icon the lookup returned for its name.
    QCOMPARE(m_state->commitAction()->icon().cacheKey(), icons.value("commit").cacheKey());
    QCOMPARE(m_state->cancelAction()->icon().cacheKey(), icons.value("cancel").cacheKey());
    QCOMPARE(m_state->trimAction()->icon().cacheKey(), icons.value("trim").cacheKey());
    QCOMPARE(m_state->history()->undoAction()->icon().cacheKey(), icons.value("undo").cacheKey());
    QCOMPARE(m_state->history()->redoAction()->icon().cacheKey(), icons.value("redo").cacheKey());
}

QTEST_MAIN(TestTrimState)
#include "tst_trimstate.moc"
