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

    bool isPlaying() const { return m_timer.isActive(); }
    float rate() const { return m_rate; }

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

private:
    void startPlaying();
    void stopPlaying();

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
};
