#pragma once

#include <QPointF>
#include <QRectF>

#include <chrono>
#include <optional>

// What the pointer is over in the timeline widget. Values are fixed.
enum class HitKind
{
    None = 0,
    ScaleStart = 1,
    ScaleEnd = 2,
    TrimIn = 3,
    TrimOut = 4,
    ScaleBody = 5,
    Timeline = 6,
};

// The element under the pointer and the pointer's x minus that element's x, which a drag
// keeps so that the grabbed element does not jump to the pointer.
struct TimelineHit
{
    HitKind kind = HitKind::None;
    double dragOffset = 0.0;
};

// Major and minor ruler tick intervals.
struct TickSpacing
{
    std::chrono::milliseconds major;
    std::chrono::milliseconds minor;
};

// The timeline widget's fixed lengths at one screen factor, in whole pixels.
struct TimelineMetrics
{
    int margin; // side margin, also a trim handle's width
    int barTop; // overview bar
    int barHeight;
    int barRadius;
    int handleDiameter; // the overview's round handles
    int trimTop;        // trim handles and the cursor line start here
    int trimHeight;
    int trimSpanTop; // the trimmed span drawn over the overview bar
    int trimSpanBottom;
    int onePixel;
    int majorTick;
    int minorTick;

    // At the primary screen's factor.
    static TimelineMetrics scaled();
    static TimelineMetrics forFactor(double factor);
};

// The one mapping between times and x positions of the timeline widget, taken as a
// snapshot of the models, so that painting, hit tests and the mouse handlers agree.
// Visible-scale times are absolute recording times; overview times are relative to the
// region's start, as the timescale's are.
class TimelineGeometry
{
public:
    struct Window
    {
        std::chrono::milliseconds start; // timescale, relative to the region
        std::chrono::milliseconds end;
        std::chrono::milliseconds length;
        std::chrono::milliseconds regionStart; // absolute
        std::chrono::milliseconds trimIn;      // absolute
        std::chrono::milliseconds trimOut;
    };

    TimelineGeometry(int widgetWidth, const Window& window, const TimelineMetrics& metrics);

    const TimelineMetrics& metrics() const { return m_metrics; }
    // The width the time range is spread over: the widget less both margins.
    int usableWidth() const { return m_widgetWidth - 2 * m_metrics.margin; }

    double timeToX(std::chrono::milliseconds absoluteTime) const;
    std::chrono::milliseconds xToTime(double x) const;
    double overviewX(std::chrono::milliseconds timelineTime) const;
    std::chrono::milliseconds overviewTime(double x) const;

    QRectF trimInRect() const;
    QRectF trimOutRect() const;

    TimelineHit hitTest(const QPointF& point) const;

    // The interval a tick label needs at this width, and its table row; none when the
    // window is too wide for any row.
    std::chrono::milliseconds tickSpan(double labelWidth) const;
    static std::optional<TickSpacing> tickSpacing(std::chrono::milliseconds span);

private:
    int m_widgetWidth;
    Window m_window;
    TimelineMetrics m_metrics;
};
