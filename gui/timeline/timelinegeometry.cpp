#include "timelinegeometry.h"

#include "screenscale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using std::chrono::milliseconds;

namespace {

constexpr TickSpacing kTickTable[] = {
    {milliseconds(100), milliseconds(100)},          {milliseconds(200), milliseconds(100)},
    {milliseconds(500), milliseconds(100)},          {milliseconds(1000), milliseconds(200)},
    {milliseconds(2000), milliseconds(1000)},        {milliseconds(5000), milliseconds(1000)},
    {milliseconds(10000), milliseconds(2000)},       {milliseconds(30000), milliseconds(5000)},
    {milliseconds(60000), milliseconds(10000)},      {milliseconds(120000), milliseconds(60000)},
    {milliseconds(300000), milliseconds(60000)},     {milliseconds(600000), milliseconds(120000)},
    {milliseconds(1800000), milliseconds(300000)},   {milliseconds(3600000), milliseconds(600000)},
    {milliseconds(7200000), milliseconds(3600000)},  {milliseconds(10800000), milliseconds(3600000)},
    {milliseconds(21600000), milliseconds(7200000)}, {milliseconds(43200000), milliseconds(10800000)},
};

int scaledBy(double factor, double x)
{
    return static_cast<int>(x * factor);
}

} // namespace

TimelineMetrics TimelineMetrics::scaled()
{
    return forFactor(ScreenScale::factor());
}

TimelineMetrics TimelineMetrics::forFactor(double factor)
{
    TimelineMetrics m{};
    m.margin = scaledBy(factor, 10);
    m.barTop = scaledBy(factor, 6);
    m.barHeight = scaledBy(factor, 5);
    m.barRadius = scaledBy(factor, 2);
    m.handleDiameter = scaledBy(factor, 11);
    m.trimTop = scaledBy(factor, 5 + 2 * 6);
    m.trimHeight = scaledBy(factor, 15);
    m.trimSpanTop = scaledBy(factor, 3);
    m.trimSpanBottom = scaledBy(factor, 14);
    m.onePixel = std::max(1, scaledBy(factor, 1));
    m.majorTick = scaledBy(factor, 5);
    m.minorTick = scaledBy(factor, 2);
    return m;
}

TimelineGeometry::TimelineGeometry(int widgetWidth, const Window& window, const TimelineMetrics& metrics)
    : m_widgetWidth(widgetWidth), m_window(window), m_metrics(metrics)
{
}

double TimelineGeometry::timeToX(milliseconds absoluteTime) const
{
    const qint64 span = (m_window.end - m_window.start).count();
    if (span <= 0)
        return m_metrics.margin;
    const double relative =
        static_cast<double>((absoluteTime - m_window.regionStart - m_window.start).count());
    return m_metrics.margin +
           (relative * usableWidth() + static_cast<double>(span / 2)) / static_cast<double>(span);
}

milliseconds TimelineGeometry::xToTime(double x) const
{
    const int w = usableWidth();
    const double f = w > 0 ? std::clamp((x - m_metrics.margin) / w, 0.0, 1.0) : 0.0;
    const double span = static_cast<double>((m_window.end - m_window.start).count());
    return milliseconds(static_cast<qint64>(std::trunc(span * f))) + m_window.regionStart + m_window.start;
}

double TimelineGeometry::overviewX(milliseconds timelineTime) const
{
    if (m_window.length.count() <= 0)
        return m_metrics.margin;
    return static_cast<double>(timelineTime.count()) * usableWidth() /
               static_cast<double>(m_window.length.count()) +
           m_metrics.margin;
}

milliseconds TimelineGeometry::overviewTime(double x) const
{
    const int w = usableWidth();
    const double f = w > 0 ? std::clamp((x - m_metrics.margin) / w, 0.0, 1.0) : 0.0;
    return milliseconds(static_cast<qint64>(std::trunc(f * static_cast<double>(m_window.length.count()))));
}

QRectF TimelineGeometry::trimInRect() const
{
    return QRectF(timeToX(m_window.trimIn) - m_metrics.margin, m_metrics.trimTop, m_metrics.margin,
                  m_metrics.trimHeight);
}

QRectF TimelineGeometry::trimOutRect() const
{
    return QRectF(timeToX(m_window.trimOut) - m_metrics.onePixel, m_metrics.trimTop, m_metrics.margin,
                  m_metrics.trimHeight);
}

TimelineHit TimelineGeometry::hitTest(const QPointF& point) const
{
    const double x = point.x();
    if (point.y() < m_metrics.trimTop) {
        const int reach = m_metrics.handleDiameter / 2 + 1;
        const double gs = overviewX(m_window.start);
        const double ge = overviewX(m_window.end);
        const bool nearStart = std::abs(x - gs) <= reach;
        const bool nearEnd = std::abs(x - ge) <= reach;
        if (nearStart && nearEnd) {
            // Overlapping handles: take the one that can still move away from the other.
            const bool start = m_window.start.count() != 0 &&
                               (m_window.end == m_window.length || std::abs(x - ge) > std::abs(x - gs));
            return start ? TimelineHit{HitKind::ScaleStart, x - gs} : TimelineHit{HitKind::ScaleEnd, x - ge};
        }
        if (nearStart)
            return {HitKind::ScaleStart, x - gs};
        if (nearEnd)
            return {HitKind::ScaleEnd, x - ge};
        if (gs <= x && x <= ge)
            return {HitKind::ScaleBody, x - gs};
    }
    if (trimInRect().contains(point))
        return {HitKind::TrimIn, 0.0};
    if (trimOutRect().contains(point))
        return {HitKind::TrimOut, 0.0};
    return {HitKind::Timeline, 0.0};
}

milliseconds TimelineGeometry::tickSpan(double labelWidth) const
{
    if (m_widgetWidth <= 0)
        return milliseconds::max();
    return milliseconds(static_cast<qint64>(std::trunc(labelWidth)) *
                        (m_window.end - m_window.start).count() / m_widgetWidth);
}

std::optional<TickSpacing> TimelineGeometry::tickSpacing(milliseconds span)
{
    for (const TickSpacing& row : kTickTable) {
        if (row.major >= span)
            return row;
    }
    return std::nullopt;
}
