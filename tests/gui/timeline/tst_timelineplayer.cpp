/*
 * Drives TimelinePlayer, the playback clock that moves a TimeCursor, against a real TrimState and
 * TimescaleModel over a 300 s recording. init builds the cursor and timescale first, then the trim
 * state over them and the player over the cursor and state; cleanup destroys them in reverse, so
 * each object goes before those it was given. Apart from timerDrivesPlayback the tests call tick
 * directly instead of waiting for the timer. They check how far a tick or a jump moves at each
 * rate, that playback stays inside the trimmed region and wraps to its start, that trim changes
 * pause it, and how Escape, Space, Stop and the icons behave.
 */
#include "iconlookup.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "timescalemodel.h"
#include "trimhistory.h"
#include "trimregion.h"
#include "trimstate.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using std::chrono::milliseconds;

namespace {

// The movement movesScaleWithRate applies, carried through the data table as an int.
enum Move
{
    Tick,
    JumpForwards,
    JumpBack
};

// The trim-state change trimChangesPause makes while playing, also carried as an int.
enum TrimChange
{
    EnterTrimMode,
    LeaveTrimMode,
    Commit,
    Undo,
    Redo
};

} // namespace

class TestTimelinePlayer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startAtEndBeginsAtStart();
    void lastTickReturnsToStartAndPauses();
    void movesScaleWithRate_data();
    void movesScaleWithRate();
    void jumpsStayInsideRegion_data();
    void jumpsStayInsideRegion();
    void rateFromSlider_data();
    void rateFromSlider();
    void trimChangesPause_data();
    void trimChangesPause();
    void escape();
    void spaceLeftToButtons_data();
    void spaceLeftToButtons();
    void stopReturnsToStart_data();
    void stopReturnsToStart();
    void timerDrivesPlayback();
    void iconsFollowPlayback();

private:
    // Trims the 300 s recording to 10 s .. 25 s.
    void trimToRegion();
    void setCursor(qint64 t) { m_cursor->setTime(milliseconds(t)); }
    qint64 cursor() const { return m_cursor->time().count(); }
    // True only when the Escape shortcut override sent to a bare QObject comes back filtered and
    // accepted; such an object handles no key event itself, so only an event filter can make it
    // true.
    static bool sendEscape();

    // Held by unique_ptr so that init and cleanup decide the order of construction and
    // destruction.
    std::unique_ptr<TimeCursor> m_cursor;
    std::unique_ptr<TimescaleModel> m_timescale;
    std::unique_ptr<TrimState> m_state;
    std::unique_ptr<TimelinePlayer> m_player;
};

void TestTimelinePlayer::init()
{
    m_cursor = std::make_unique<TimeCursor>();
    m_timescale = std::make_unique<TimescaleModel>();
    m_state = std::make_unique<TrimState>(m_cursor.get(), m_timescale.get());
    m_player = std::make_unique<TimelinePlayer>(m_cursor.get(), m_state.get());
    m_timescale->setLength(milliseconds(300000));
    // The whole 300 s is in view before the trim state is reset.
    m_timescale->setRange(milliseconds(0), milliseconds(300000));
    m_state->reset();
    setCursor(0);
}

void TestTimelinePlayer::cleanup()
{
    // Reverse of init: the player goes before the state it was given, and the state before the
    // cursor and timescale.
    m_player.reset();
    m_state.reset();
    m_timescale.reset();
    m_cursor.reset();
}

void TestTimelinePlayer::trimToRegion()
{
    m_state->enterTrimMode();
    m_state->region()->setTrimOut(milliseconds(25000));
    m_state->region()->setTrimIn(milliseconds(10000));
    // Only after the commit do the region's start and end read back the new trims.
    m_state->commit();
    QCOMPARE(m_state->region()->start(), milliseconds(10000));
    QCOMPARE(m_state->region()->end(), milliseconds(25000));
}

bool TestTimelinePlayer::sendEscape()
{
    QObject focus;
    QKeyEvent event(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    // A QKeyEvent starts accepted, so it is ignored first; acceptance afterwards can only come
    // from whoever handled it.
    event.ignore();
    const bool filtered = QCoreApplication::sendEvent(&focus, &event);
    return filtered && event.isAccepted();
}

void TestTimelinePlayer::spaceLeftToButtons_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("leftToWidget");
    // Accepting the override hands Space to the focused button or combo box instead of the play
    // shortcut; other widgets, and Shift+Space on a button, leave it for playback.
    QTest::newRow("tool button") << "QToolButton" << int(Qt::NoModifier) << true;
    QTest::newRow("combo box") << "QComboBox" << int(Qt::NoModifier) << true;
    QTest::newRow("other widget: plays") << "QWidget" << int(Qt::NoModifier) << false;
    QTest::newRow("shift+space on a button") << "QToolButton" << int(Qt::ShiftModifier) << false;
}

void TestTimelinePlayer::spaceLeftToButtons()
{
    QFETCH(QString, focus);
    QFETCH(int, modifiers);
    QFETCH(bool, leftToWidget);
    std::unique_ptr<QWidget> widget;
    if (focus == QLatin1String("QToolButton"))
        widget = std::make_unique<QToolButton>();
    else if (focus == QLatin1String("QComboBox"))
        widget = std::make_unique<QComboBox>();
    else
        widget = std::make_unique<QWidget>();
    QKeyEvent event(QEvent::ShortcutOverride, Qt::Key_Space, Qt::KeyboardModifiers(modifiers));
    // Ignored first for the same reason as in sendEscape.
    event.ignore();
    QCoreApplication::sendEvent(widget.get(), &event);
    QCOMPARE(event.isAccepted(), leftToWidget);
}

void TestTimelinePlayer::startAtEndBeginsAtStart()
{
    trimToRegion();
    // At the region's end, starting play rewinds to its start before any tick; the tick then moves
    // 100 ms at rate 1.
    setCursor(25000);
    m_player->playPauseAction()->trigger();
    QVERIFY(m_player->isPlaying());
    QCOMPARE(cursor(), 10000LL);
    m_player->tick();
    QCOMPARE(cursor(), 10100LL);
}

void TestTimelinePlayer::lastTickReturnsToStartAndPauses()
{
    trimToRegion();
    // 24999 + 100 passes the 25000 end, so the tick lands on the start and stops playback.
    setCursor(24999);
    m_player->togglePlayback();
    QVERIFY(m_player->isPlaying());
    QCOMPARE(cursor(), 24999LL);
    m_player->tick();
    QCOMPARE(cursor(), 10000LL);
    QVERIFY(!m_player->isPlaying());
}

void TestTimelinePlayer::movesScaleWithRate_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("move");
    QTest::addColumn<qint64>("expected");

    // From 150000 on the untrimmed 300 s timeline.
    QTest::newRow("tick at 0.1") << 0 << int(Tick) << 150010LL;
    QTest::newRow("tick at 1") << 50 << int(Tick) << 150100LL;
    QTest::newRow("tick at 10") << 100 << int(Tick) << 151000LL;
    // A jump moves 10 s times the rate: 1 s at 0.1, 10 s at 1 and 100 s at 10.
    QTest::newRow("jump forwards at 0.1") << 0 << int(JumpForwards) << 151000LL;
    QTest::newRow("jump forwards at 1") << 50 << int(JumpForwards) << 160000LL;
    QTest::newRow("jump forwards at 10") << 100 << int(JumpForwards) << 250000LL;
    QTest::newRow("jump back at 0.1") << 0 << int(JumpBack) << 149000LL;
    // 150000 − 100000 = 50000, still inside the untrimmed timeline.
    QTest::newRow("jump back at 10") << 100 << int(JumpBack) << 50000LL;
}

void TestTimelinePlayer::movesScaleWithRate()
{
    QFETCH(int, slider);
    QFETCH(int, move);
    QFETCH(qint64, expected);

    m_player->setRateFromSlider(slider);
    setCursor(150000);
    switch (Move(move)) {
    case Tick:
        // Starting play from 150000 does not move the cursor, so the one tick accounts for the
        // whole change.
        m_player->togglePlayback();
        m_player->tick();
        QVERIFY(m_player->isPlaying());
        break;
    case JumpForwards:
        m_player->jumpForwardsAction()->trigger();
        break;
    case JumpBack:
        m_player->jumpBackAction()->trigger();
        break;
    }
    QCOMPARE(cursor(), expected);
}

void TestTimelinePlayer::jumpsStayInsideRegion_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<bool>("forwards");
    QTest::addColumn<qint64>("expected");

    // Region 10000..25000 at rate 1.
    QTest::newRow("back stops at start") << 12000LL << false << 10000LL;
    // From before the region, a jump back also lands on its start.
    QTest::newRow("back from before start") << 3000LL << false << 10000LL;
    QTest::newRow("forwards inside") << 12000LL << true << 22000LL;
    // 15000 + 10000 reaches the end exactly, which counts as the end: the cursor goes back to the
    // start and play pauses.
    QTest::newRow("forwards onto the end") << 15000LL << true << 10000LL;
    QTest::newRow("forwards past the end") << 20000LL << true << 10000LL;
}

void TestTimelinePlayer::jumpsStayInsideRegion()
{
    QFETCH(qint64, from);
    QFETCH(bool, forwards);
    QFETCH(qint64, expected);

    trimToRegion();
    setCursor(from);
    // Playing first, so the check below shows which jumps pause.
    m_player->togglePlayback();
    (forwards ? m_player->jumpForwardsAction() : m_player->jumpBackAction())->trigger();
    QCOMPARE(cursor(), expected);
    // Only reaching the end pauses.
    const bool reachedEnd = forwards && from + 10000 >= 25000;
    QCOMPARE(m_player->isPlaying(), !reachedEnd);
}

void TestTimelinePlayer::rateFromSlider_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<float>("rate");
    QTest::addColumn<QString>("text");

    // Slider values clamp to 0..100 before the rate is derived.
    QTest::newRow("below range") << -20 << 0.1f << QStringLiteral("0.10×");
    QTest::newRow("slowest") << 0 << 0.1f << QStringLiteral("0.10×");
    // The rate is 10 to the power (slider − 50) ÷ 50: 25 gives 10^−0.5 ≈ 0.316, shown with two
    // decimals as 0.32×.
    QTest::newRow("quarter") << 25 << 0.31622776f << QStringLiteral("0.32×");
    QTest::newRow("normal") << 50 << 1.0f << QStringLiteral("1.00×");
    QTest::newRow("three quarters") << 75 << 3.1622776f << QStringLiteral("3.16×");
    QTest::newRow("fastest") << 100 << 10.0f << QStringLiteral("10.00×");
    QTest::newRow("above range") << 250 << 10.0f << QStringLiteral("10.00×");
}

void TestTimelinePlayer::rateFromSlider()
{
    QFETCH(int, slider);
    QFETCH(float, rate);
    QFETCH(QString, text);

    // Every test starts at rate 1, which init leaves untouched.
    QCOMPARE(m_player->rate(), 1.0f);
    QCOMPARE(TimelinePlayer::rateText(slider), text);
    QCOMPARE(m_player->rate(), 1.0f); // the text alone changes nothing

    // The spy starts here, so its single emission is the one setRateFromSlider makes.
    QSignalSpy spy(m_player.get(), &TimelinePlayer::rateTextChanged);
    m_player->setRateFromSlider(slider);
    QCOMPARE(m_player->rate(), rate);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toString(), text);
}

void TestTimelinePlayer::trimChangesPause_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("enter trim mode") << int(EnterTrimMode);
    QTest::newRow("leave trim mode") << int(LeaveTrimMode);
    QTest::newRow("commit") << int(Commit);
    QTest::newRow("undo") << int(Undo);
    QTest::newRow("redo") << int(Redo);
}

void TestTimelinePlayer::trimChangesPause()
{
    QFETCH(int, change);

    // Undo and Redo need a commit on the stack; for Redo it is undone first so that there is
    // something to redo.
    QUndoStack* stack = m_state->history()->stack();
    if (change == Undo || change == Redo)
        trimToRegion();
    if (change == Redo)
        stack->undo();
    // Leaving trim mode and committing need trim mode with a pending change; that single trim-in
    // change becomes the one command checked below.
    if (change == LeaveTrimMode || change == Commit) {
        m_state->enterTrimMode();
        m_state->region()->setTrimIn(milliseconds(1000));
    }
    // 2 s past the region's start, so play starts inside the region without a rewind.
    setCursor(m_state->region()->start().count() + 2000);
    m_player->togglePlayback();
    QVERIFY(m_player->isPlaying());

    switch (TrimChange(change)) {
    case EnterTrimMode:
        m_state->enterTrimMode();
        break;
    case LeaveTrimMode:
        m_state->leaveTrimMode();
        break;
    case Commit:
        m_state->commit();
        QCOMPARE(stack->count(), 1);
        break;
    case Undo:
        stack->undo();
        break;
    case Redo:
        stack->redo();
        break;
    }
    // Every kind of trim change must stop playback.
    QVERIFY(!m_player->isPlaying());
}

void TestTimelinePlayer::escape()
{
    trimToRegion();

    // Paused: the player lets Escape through to the trim state.
    m_state->enterTrimMode();
    setCursor(15000);
    QVERIFY(sendEscape());
    QVERIFY(!m_state->isTrimMode());
    // Leaving trim mode by Escape leaves the cursor where it was.
    QCOMPARE(cursor(), 15000LL);

    // Paused outside trim mode: nobody takes it.
    QVERIFY(!sendEscape());

    // Playing: the player takes it, pauses and rewinds.
    m_player->togglePlayback();
    QVERIFY(sendEscape());
    QVERIFY(!m_player->isPlaying());
    // The rewind goes to the committed region's start.
    QCOMPARE(cursor(), 10000LL);
}

void TestTimelinePlayer::stopReturnsToStart_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("playing") << true;
    QTest::newRow("paused") << false;
}

void TestTimelinePlayer::stopReturnsToStart()
{
    QFETCH(bool, playing);
    trimToRegion();
    setCursor(15000);
    if (playing)
        m_player->togglePlayback();
    // Stop pauses and rewinds to the region's start whether or not play was running.
    m_player->stopAction()->trigger();
    QVERIFY(!m_player->isPlaying());
    QCOMPARE(cursor(), 10000LL);
}

void TestTimelinePlayer::timerDrivesPlayback()
{
    setCursor(1000);
    m_player->togglePlayback();
    // Late ticks are not made up, so only the direction and the step size are certain.
    QTRY_VERIFY_WITH_TIMEOUT(cursor() > 1000, 10000);
    m_player->pause();
    // Each tick adds exactly 100 ms at rate 1, so the distance moved is a multiple of 100.
    QCOMPARE((cursor() - 1000) % 100, 0LL);
}

void TestTimelinePlayer::iconsFollowPlayback()
{
    QHash<QString, QIcon> icons;
    // Each name gets a pixmap of its own hue, 60° apart, so each icon has its own cache key.
    const QStringList names{"play", "pause", "stop", "fast_forward", "rewind"};
    for (const QString& name : names) {
        QPixmap pixmap(4, 4);
        pixmap.fill(QColor::fromHsv(int(icons.size()) * 60, 255, 255));
        icons.insert(name, QIcon(pixmap));
    }
    // The lookup captures the local hash by reference, so it is cleared right after use and never
    // outlives it.
    setIconLookup([&icons](const QString& name) { return icons.value(name); });
    m_player->updateIcons();
    setIconLookup({});

    // Equal cache keys show that an action holds the very icon the lookup returned.
    const auto key = [&icons](const char* name) { return icons.value(QLatin1String(name)).cacheKey(); };
    QCOMPARE(m_player->stopAction()->icon().cacheKey(), key("stop"));
    QCOMPARE(m_player->jumpForwardsAction()->icon().cacheKey(), key("fast_forward"));
    QCOMPARE(m_player->jumpBackAction()->icon().cacheKey(), key("rewind"));
    QCOMPARE(m_player->playPauseAction()->icon().cacheKey(), key("play"));
    m_player->togglePlayback();
    // The play-pause action shows the pause icon while playing and the play icon again once
    // paused.
    QCOMPARE(m_player->playPauseAction()->icon().cacheKey(), key("pause"));
    m_player->pause();
    QCOMPARE(m_player->playPauseAction()->icon().cacheKey(), key("play"));
}

QTEST_MAIN(TestTimelinePlayer)
#include "tst_timelineplayer.moc"
