#pragma once

#include <QWidget>

class KorrinSlider;
class KorrinToolButton;
class QAction;
class QLabel;
class TimeCursor;
class TimelinePlayer;
class TimelineWidget;
class TimescaleModel;
class TrimState;

// The lower part of the timeline page: the ruler, the time, the transport, the trim and
// history buttons and the playback-rate slider. Outside trim mode the transport, the
// rate row, undo, redo and trim show; in trim mode only commit and cancel (and zoom to
// fit, which always shows). GUI thread only.
class TimelineView : public QWidget
{
    Q_OBJECT

public:
    // The models are not owned and must outlive the view.
    TimelineView(TimeCursor* cursor, TimescaleModel* timescale, TrimState* trimState, TimelinePlayer* player,
                 QWidget* parent = nullptr);

    TimelineWidget* timelineWidget() const { return m_timeline; }
    KorrinSlider* rateSlider() const { return m_rateSlider; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* rateValueLabel() const { return m_rateValueLabel; }
    QWidget* transportWidget() const { return m_transport; }
    QWidget* rateRow() const { return m_rateRow; }
    QWidget* editButtons() const { return m_editButtons; }
    QWidget* trimButtons() const { return m_trimButtons; }
    QAction* zoomInAction() const { return m_zoomInAction; }
    QAction* zoomOutAction() const { return m_zoomOutAction; }

    // "00:00:05.25 / 00:10:00.00": the cursor and the region's length, both from the
    // region's start.
    void updateTimeLabel();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void updateIcons();
    void showButtonsFor(bool trimMode);
    // Zooms about the cursor while it is in view, else about the window's middle.
    void zoomByKeyboard(int steps);
    KorrinToolButton* addToolButton(QWidget* parent, QAction* action);

    TimeCursor* m_cursor;
    TimescaleModel* m_timescale;
    TrimState* m_trimState;
    TimelineWidget* m_timeline;
    QLabel* m_timeLabel;
    QLabel* m_rateLabel;
    QLabel* m_rateValueLabel;
    QAction* m_zoomToFitAction;
    QAction* m_zoomInAction;
    QAction* m_zoomOutAction;
    QWidget* m_transport;
    QWidget* m_editButtons; // undo, redo, trim
    QWidget* m_trimButtons; // commit, cancel
    QWidget* m_rateRow;
    KorrinSlider* m_rateSlider;
};
