#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <chrono>

class QAction;
class TimeCursor;
class TrimRegion;
class TrimState;

// Plays a recording back by moving the cursor through the trim region at an adjustable
// rate; it sends nothing. Playing means the 100 ms timer runs. Playback never wraps:
// reaching the region's end returns the cursor to the start and pauses. The player
// pauses whenever trim mode or the trim changes. GUI thread only.
class TimelinePlayer : public QObject
{
    Q_OBJECT

public:
    // cursor and trimState are not owned and must outlive the player. Installs an event
    // filter on the application object for Escape.
    TimelinePlayer(TimeCursor* cursor, TrimState* trimState, QObject* parent = nullptr);

    // How the player is moving the cursor while the cursor reports a change, for listeners
    // that follow playback (the network output): Step as its timer advances it, Return as
    // it puts it back at the region's start at the end of playback (the end reached, Stop,
    // Escape); Other for every move the player does not make on its own (the user's
    // jumps and drags).
    enum class CursorMove
    {
        Other,
        Step,
        Return,
    };

    bool isPlaying() const { return m_timer.isActive(); }
    float rate() const { return m_rate; }
    CursorMove cursorMove() const { return m_cursorMove; }
    TrimRegion* region() const { return m_region; }

    QAction* playPauseAction() const { return m_playPauseAction; }
    QAction* stopAction() const { return m_stopAction; }
    QAction* jumpForwardsAction() const { return m_jumpForwardsAction; }
    QAction* jumpBackAction() const { return m_jumpBackAction; }

    // Slider values 0..100 map logarithmically onto 0.1..10, 50 being 1.0.
    static float rateForSliderValue(int value);
    // "1.00×" for 50; does not change the rate.
    static QString rateText(int value);

    void retranslate();
    void updateIcons();

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void togglePlayback();
    void pause();
    // Pauses and returns the cursor to the region's start, also when already paused.
    void stop();
    // Moves the cursor by delta scaled by the rate, staying inside the region.
    void advance(std::chrono::milliseconds delta);
    // One playback step of the timer's interval; the timer calls it.
    void tick();
    void setRateFromSlider(int value);

signals:
    void rateTextChanged(const QString& text);
    // Playback started or ended; a return to the start comes before the end of playback
    // when the end was reached, after it for Stop and Escape.
    void playingChanged(bool playing);

private:
    void startPlaying();
    void stopPlaying();
    void moveCursor(std::chrono::milliseconds time, CursorMove move);

    TimeCursor* m_cursor;
    TrimRegion* m_region;
    QAction* m_playPauseAction;
    QAction* m_stopAction;
    QAction* m_jumpForwardsAction;
    QAction* m_jumpBackAction;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    QTimer m_timer;
    float m_rate = 1.0f;
    CursorMove m_cursorMove = CursorMove::Other;
};
