#pragma once

#include "timelinegeometry.h"

#include <QWidget>

#include <vector>

class ChannelSummary;
class TimeCursor;
class TimescaleModel;
class TrimRegion;
class TrimState;

// The time ruler with the overview bar, the play head and the trim handles. It edits the
// shared models directly: the cursor on a click, the timescale's window by the overview
// bar and the wheel, the trim handles by dragging them. GUI thread only.
class TimelineWidget : public QWidget
{
    Q_OBJECT

public:
    // The models are not owned and must outlive the widget.
    TimelineWidget(TimeCursor* cursor, TimescaleModel* timescale, TrimState* trimState,
                   QWidget* parent = nullptr);

    // A snapshot of the mapping at the current size and model values.
    TimelineGeometry geometryNow() const;

    // The summary whose changes in one universe the overview bar shows as an activity
    // strip; null shows none. Not owned: set it to null before it goes.
    void setActivity(const ChannelSummary* summary, int universe);
    // Per pixel column of the overview bar (from the left margin), the most channels of the
    // universe that changed in one summary block under it.
    std::vector<int> activityColumns(const TimelineGeometry& geometry) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateFont();
    // Applies the press or drag of the current hit kind at x.
    void dragTo(const TimelineGeometry& geometry, double x);
    void setHover(const TimelineHit& hit);

    void paintTicks(QPainter& painter, const TimelineGeometry& geometry) const;
    void paintCursor(QPainter& painter, const TimelineGeometry& geometry) const;
    void paintTrim(QPainter& painter, const TimelineGeometry& geometry) const;
    void paintOverview(QPainter& painter, const TimelineGeometry& geometry) const;
    void paintActivity(QPainter& painter, const TimelineGeometry& geometry) const;

    TimeCursor* m_cursor;
    TimescaleModel* m_timescale;
    TrimState* m_trimState;
    TrimRegion* m_region;
    TimelineHit m_hit;
    double m_labelWidth = 0.0;
    TimelineMetrics m_metrics;
    bool m_updatingFont = false;
    const ChannelSummary* m_activity = nullptr;
    int m_activityUniverse = -1;
};
