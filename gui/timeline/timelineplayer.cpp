/*
 * Moves the shared cursor through the trim region. A 100 ms QTimer calls tick, which advances by
 * the interval scaled by the rate, while four actions toggle playback, stop, and jump 10 s either
 * way. The cursor is only ever moved through moveCursor, which sets m_cursorMove just for the
 * duration of setTime, so listeners that read cursorMove() during the change learn why the cursor
 * moved. Playing is simply the timer being active; startPlaying and stopPlaying swap the icon and
 * emit playingChanged. An event filter on the application leaves Space to focused buttons and
 * combo boxes and handles Escape while playing.
 */
#include "timelineplayer.h"

#include "iconlookup.h"
#include "timecursor.h"
#include "trimregion.h"
#include "trimstate.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

namespace {
// tickInterval is in milliseconds, so at rate 1.0 each tick moves the cursor by 100 ms.
constexpr int tickInterval = 100;
constexpr milliseconds jumpDistance(10000);
} // namespace

TimelinePlayer::TimelinePlayer(TimeCursor* cursor, TrimState* trimState, QObject* parent)
    : QObject(parent), m_cursor(cursor), m_region(trimState->region()), m_playPauseAction(new QAction(this)),
      m_stopAction(new QAction(this)), m_jumpForwardsAction(new QAction(this)),
      m_jumpBackAction(new QAction(this))
{
    // Without an application object no filter is installed, so the Space and Escape handling in
    // eventFilter does not take place.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);

    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this, &TimelinePlayer::tick);

    m_playPauseAction->setShortcut(QKeySequence(Qt::Key_Space));
    m_jumpForwardsAction->setShortcut(QKeySequence(Qt::Key_Right));
    m_jumpBackAction->setShortcut(QKeySequence(Qt::Key_Left));
    connect(m_playPauseAction, &QAction::triggered, this, &TimelinePlayer::togglePlayback);
    connect(m_stopAction, &QAction::triggered, this, &TimelinePlayer::stop);
    connect(m_jumpForwardsAction, &QAction::triggered, this, [this] { advance(jumpDistance); });
    connect(m_jumpBackAction, &QAction::triggered, this, [this] { advance(-jumpDistance); });

    connect(trimState, &TrimState::trimModeChanged, this, &TimelinePlayer::pause);
    connect(trimState, &TrimState::trimStateChanged, this, &TimelinePlayer::pause);

    retranslate();
    updateIcons();
}

void TimelinePlayer::retranslate()
{
    const QString playPause = tr("Start/pause playback");
    const QString stopText = tr("Stop playback");
    // The 10 in these texts is written apart from jumpDistance; they must be changed together.
    const QString forwards = tr("Jump forwards %1s").arg(10);
    const QString back = tr("Jump back %1s").arg(10);
    m_playPauseAction->setText(playPause);
    m_playPauseAction->setToolTip(playPause);
    m_stopAction->setText(stopText);
    m_stopAction->setToolTip(stopText);
    m_jumpForwardsAction->setText(forwards);
    m_jumpForwardsAction->setToolTip(forwards);
    m_jumpBackAction->setText(back);
    m_jumpBackAction->setToolTip(back);
}

void TimelinePlayer::updateIcons()
{
    // The two icons are cached so that startPlaying and stopPlaying can swap them without a
    // lookup; the current one is chosen by the playing state.
    m_playIcon = lookupIcon(QStringLiteral("play"));
    m_pauseIcon = lookupIcon(QStringLiteral("pause"));
    m_playPauseAction->setIcon(isPlaying() ? m_pauseIcon : m_playIcon);
    m_stopAction->setIcon(lookupIcon(QStringLiteral("stop")));
    m_jumpForwardsAction->setIcon(lookupIcon(QStringLiteral("fast_forward")));
    m_jumpBackAction->setIcon(lookupIcon(QStringLiteral("rewind")));
}

void TimelinePlayer::startPlaying()
{
    m_playPauseAction->setIcon(m_pauseIcon);
    m_timer.start(tickInterval);
    emit playingChanged(true);
}

void TimelinePlayer::stopPlaying()
{
    m_playPauseAction->setIcon(m_playIcon);
    m_timer.stop();
    emit playingChanged(false);
}

void TimelinePlayer::moveCursor(milliseconds time, CursorMove move)
{
    // m_cursorMove is reset to Other afterwards, so any move the player does not make itself
    // reports Other.
    m_cursorMove = move;
    m_cursor->setTime(time);
    m_cursorMove = CursorMove::Other;
}

void TimelinePlayer::togglePlayback()
{
    if (isPlaying()) {
        stopPlaying();
        return;
    }
    // If the cursor sits exactly at the region's end, playback restarts from the start; otherwise
    // the first tick would hit the end and pause at once. This move bypasses moveCursor, so it
    // reports Other.
    if (m_cursor->time() == m_region->end())
        m_cursor->setTime(m_region->start());
    startPlaying();
}

void TimelinePlayer::pause()
{
    if (isPlaying())
        stopPlaying();
}

void TimelinePlayer::stop()
{
    pause();
    // pause does nothing when already paused, so Stop still moves the cursor back.
    moveCursor(m_region->start(), CursorMove::Return);
}

void TimelinePlayer::advance(milliseconds delta)
{
    // Bounded so an outsized delta cannot overflow the conversion or the sum.
    constexpr float limit = 1.0e18f;
    // For example, at rate 2.0 a tick's delta of 100 ms scales to 200, so the target is the cursor
    // time plus 200 ms.
    const float scaled = std::clamp(static_cast<float>(delta.count()) * m_rate, -limit, limit);
    const milliseconds target = m_cursor->time() + milliseconds(static_cast<qint64>(scaled));
    // A target below the region's start, from a jump back, is clamped to the start. At or past the
    // end, even after a paused jump, the cursor returns to the start with Return before pause, so
    // that return comes before playingChanged(false).
    if (target < m_region->end()) {
        // The current m_cursorMove is passed through: Step during tick, and Other for the jump
        // actions.
        moveCursor(std::max(target, m_region->start()), m_cursorMove);
        return;
    }
    moveCursor(m_region->start(), CursorMove::Return);
    pause();
}

void TimelinePlayer::tick()
{
    m_cursorMove = CursorMove::Step;
    advance(milliseconds(m_timer.interval()));
    m_cursorMove = CursorMove::Other;
}

float TimelinePlayer::rateForSliderValue(int value)
{
    // For example, 0 gives 10^0/10 = 0.1, 50 gives 10^1/10 = 1.0, 75 gives 10^1.5/10 ≈ 3.16 and
    // 100 gives 10^2/10 = 10. Values outside 0..100 are clamped first.
    const float exponent = static_cast<float>(std::clamp(value, 0, 100)) / 50.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(exponent)) / 10.0);
}

QString TimelinePlayer::rateText(int value)
{
    return QString::number(static_cast<double>(rateForSliderValue(value)), 'f', 2) + QChar(0x00D7);
}

void TimelinePlayer::setRateFromSlider(int value)
{
    m_rate = rateForSliderValue(value);
    emit rateTextChanged(rateText(value));
}

// The filter sees events for every object in the application. Accepting a ShortcutOverride keeps
// the Space shortcut from firing, so the key press reaches the widget.
bool TimelinePlayer::eventFilter(QObject* watched, QEvent* event)
{
    // Space plays, except on a focused button or combo box: those act on Space themselves,
    // and the keyboard has no other way to press them.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier &&
        (qobject_cast<QAbstractButton*>(watched) || qobject_cast<QComboBox*>(watched))) {
        event->accept();
        return true;
    }
    if (isPlaying() && event->type() == QEvent::ShortcutOverride) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Escape stops first and returns afterwards, the reverse of reaching the end. Accepting
        // the override keeps any other Escape shortcut from firing as well.
        if (keyEvent->matches(QKeySequence::Cancel)) {
            stopPlaying();
            moveCursor(m_region->start(), CursorMove::Return);
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
