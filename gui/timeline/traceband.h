#pragma once

#include "timelinegeometry.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;
class TimelineWidget;
class TimescaleModel;
class TraceSet;
class TrimRegion;
struct Trace;

// The traces above the ruler: each traced channel's value over the ruler's visible window
// as steps in its own colour, a legend whose buttons ("U1 ch 47") remove their trace, and
// the values and time under the pointer as a tooltip. Hidden while nothing is traced. Its x
// axis is the ruler's: the band spans the same width and maps times through the ruler's
// geometry. Reads only the traces' series, never the recording. GUI thread only.
class TraceBand : public QWidget
{
    Q_OBJECT

public:
    // None is owned; all must outlive the band.
    TraceBand(TraceSet* traces, TimelineWidget* ruler, TimescaleModel* timescale, TrimRegion* region,
              QWidget* parent = nullptr);

    // The lowest and highest value of a trace under each pixel column of the ruler's
    // usable width, from its left margin; empty before the trace was read.
    struct Column
    {
        int min;
        int max;
    };
    std::vector<Column> columns(const Trace& trace, const TimelineGeometry& geometry) const;
    // Where the steps are drawn.
    QRect plotRect() const;
    QWidget* legend() const { return m_legend; }
    // The time at x and each trace's value then, one per line.
    QString toolTipAt(int x) const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildLegend();

    TraceSet* m_traces;
    TimelineWidget* m_ruler;
    TrimRegion* m_region;
    QWidget* m_legend;
    QHBoxLayout* m_legendRow;
};
