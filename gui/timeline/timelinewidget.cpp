/*
 * Draws the time ruler and turns mouse and wheel input into edits of the shared cursor, timescale
 * and trim region. Every handler and every paint builds a fresh TimelineGeometry from the current
 * width and model values, so one event maps pixels and times through a single snapshot. A left
 * press hit-tests once and keeps the result in m_hit; moves with the button held replay that hit
 * through dragTo, while moves without a button only update the hover kind. Painting stacks ticks,
 * cursor, trim span and handles (trim mode only), the overview bar with its activity strip and
 * handles, then the focus frame.
 */
#include "timelinewidget.h"

#include "channelsummary.h"
#include "focusframe.h"
#include "quorvelstyle.h"
#include "timecursor.h"
#include "timescalemodel.h"
#include "timetextconversion.h"
#include "trimregion.h"
#include "trimstate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;
using Role = QuorvelStyle::ColourRole;

namespace {

// Point size that updateFont forces onto the ruler's font, whatever size the widget inherits.
constexpr double kFontPoints = 7.95;

// One-pixel lines are drawn without antialiasing, so they go on whole pixels.
int pixel(double x)
{
    // std::lround rounds halves away from zero, so 10.5 lands on pixel 11 and 10.49 on pixel 10.
    return static_cast<int>(std::lround(x));
}

} // namespace

// The region is fetched from the trim state once here and kept, and the scaled metrics are read
// once, so both stay fixed for the widget's life.
TimelineWidget::TimelineWidget(TimeCursor* cursor, TimescaleModel* timescale, TrimState* trimState,
                               QWidget* parent)
    : QWidget(parent), m_cursor(cursor), m_timescale(timescale), m_trimState(trimState),
      m_region(trimState->region()), m_metrics(TimelineMetrics::scaled())
{
    // The fixed vertical policy makes the height come from sizeHint, which is the minimum size
    // hint.
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // Tracking delivers moves with no button held, which is what drives the hover highlight in
    // mouseMoveEvent.
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Sets the small font and the label width before the first size hint or paint, since both
    // depend on them.
    updateFont();

    // Model changes only schedule a repaint: nothing is cached from the models, because paintEvent
    // rebuilds the geometry from their current values.
    const auto repaint = [this] { update(); };
    connect(m_cursor, &TimeCursor::timeChanged, this, repaint);
    connect(m_timescale, &TimescaleModel::scaleChanged, this, repaint);
    connect(m_region, &TrimRegion::trimLengthChanged, this, repaint);
    connect(m_region, &TrimRegion::lengthChanged, this, repaint);
    connect(m_trimState, &TrimState::trimModeChanged, this, repaint);
}

// The timescale's start and end are offsets from the region's start, which is how the painting
// code uses them, while the trim points are absolute times; xToTime returns absolute times.
TimelineGeometry TimelineWidget::geometryNow() const
{
    const TimelineGeometry::Window window{m_timescale->start(), m_timescale->end(), m_timescale->length(),
                                          m_region->start(),    m_region->trimIn(), m_region->trimOut()};
    return TimelineGeometry(width(), window, m_metrics);
}

QSize TimelineWidget::sizeHint() const
{
    return minimumSizeHint();
}

QSize TimelineWidget::minimumSizeHint() const
{
    // Wide enough for the two margins; tall enough for one line of label text above the trim
    // area's top and a major tick.
    return QSize(2 * m_metrics.margin, fontMetrics().height() + m_metrics.trimTop + m_metrics.majorTick);
}

void TimelineWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // updateFont's own setFont raises another FontChange; the flag keeps that from re-entering and
    // resetting the font again.
    if (event->type() == QEvent::FontChange && !m_updatingFont)
        updateFont();
}

void TimelineWidget::updateFont()
{
    // The ruler's text is smaller than the rest of the page, whatever font it inherits.
    m_updatingFont = true;
    QFont small = font();
    small.setPointSizeF(kFontPoints);
    setFont(small);
    m_updatingFont = false;
    // The width of a label template in the small font; paintTicks passes it to tickSpan to choose
    // the tick spacing. updateGeometry follows because the minimum height depends on the font.
    m_labelWidth = QFontMetricsF(small).horizontalAdvance(QStringLiteral("##h ##m ##.##s"));
    updateGeometry();
}

void TimelineWidget::setHover(const TimelineHit& hit)
{
    // Painting shows only the kind, so moving over the same element repaints nothing.
    const bool changed = hit.kind != m_hit.kind;
    // The whole hit is stored even when the kind is unchanged, so its other fields, such as the
    // drag offset, stay current.
    m_hit = hit;
    if (changed)
        update();
}

void TimelineWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A default-constructed hit clears the hover highlight once the pointer leaves.
    setHover({});
}

void TimelineWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const TimelineGeometry geometry = geometryNow();
    // This hit stays in m_hit for the whole drag: moves with the button held reuse its kind and
    // drag offset instead of testing again, so a handle keeps following the pointer after it
    // slides off.
    m_hit = geometry.hitTest(event->localPos());
    // The cursor and trim handles move at once on the press; overview handles and body change only
    // once the pointer moves, so a plain click on the bar leaves the window as it is.
    switch (m_hit.kind) {
    case HitKind::TrimIn:
    case HitKind::TrimOut:
    case HitKind::Timeline:
        dragTo(geometry, event->localPos().x());
        break;
    default:
        break;
    }
    // Repaints even when nothing moved, since the new m_hit may change which element is
    // highlighted.
    update();
}

void TimelineWidget::mouseMoveEvent(QMouseEvent* event)
{
    const TimelineGeometry geometry = geometryNow();
    if (event->buttons() & Qt::LeftButton)
        dragTo(geometry, event->localPos().x());
    else
        setHover(geometry.hitTest(event->localPos()));
}

void TimelineWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A fresh hit test after release restores the hover state at wherever the drag ended.
    setHover(geometryNow().hitTest(event->localPos()));
}

void TimelineWidget::dragTo(const TimelineGeometry& geometry, double x)
{
    // Overview elements subtract the offset at which the press grabbed them, so a handle or the
    // body does not jump to put its centre under the pointer; trim handles and the timeline use
    // the raw x.
    const double grabbedX = x - m_hit.dragOffset;
    switch (m_hit.kind) {
    case HitKind::ScaleStart:
        m_timescale->setStart(geometry.overviewTime(grabbedX));
        break;
    case HitKind::ScaleEnd:
        m_timescale->setEnd(geometry.overviewTime(grabbedX));
        break;
    case HitKind::ScaleBody:
        m_timescale->scrollTo(geometry.overviewTime(grabbedX));
        break;
    case HitKind::TrimIn:
        m_region->setTrimIn(geometry.xToTime(x));
        // Reads the trim point back from the region instead of reusing the requested time, so the
        // cursor sits on whatever value the region kept.
        m_cursor->setTime(m_region->trimIn());
        break;
    case HitKind::TrimOut:
        m_region->setTrimOut(geometry.xToTime(x));
        m_cursor->setTime(m_region->trimOut());
        break;
    case HitKind::Timeline:
        m_cursor->setTime(geometry.xToTime(x));
        break;
    case HitKind::None:
        break;
    }
}

void TimelineWidget::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const TimelineGeometry geometry = geometryNow();
    if (event->modifiers() & Qt::ControlModifier) {
        // A touch pad sends deltas below one notch; those do not zoom.
        const int steps = delta / -120;
        if (steps != 0)
            m_timescale->zoomAt(geometry.xToTime(event->position().x()) - m_region->start(), steps);
    } else {
        // Scrolls by one visible span per wheel notch, multiplying before dividing: with a 10000
        // ms span a delta of 120 moves the start by 10000 ms and a delta of -60 moves it back 5000
        // ms.
        const milliseconds span = m_timescale->end() - m_timescale->start();
        m_timescale->scrollTo(m_timescale->start() + milliseconds(delta * span.count() / 120));
    }
    // Accepted in both branches so the wheel does not also reach a parent widget.
    event->accept();
}

void TimelineWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TimelineGeometry geometry = geometryNow();
    // Order matters: each later call paints over the earlier ones, so the overview bar and its
    // handles cover anything drawn at the same place.
    paintTicks(painter, geometry);
    paintCursor(painter, geometry);
    if (m_trimState->isTrimMode())
        paintTrim(painter, geometry);
    paintOverview(painter, geometry);
    // The focus frame goes last so nothing covers it.
    drawKeyboardFocusFrame(painter, this, rect());
}

// A negative universe keeps the strip empty even with a summary set, because activityColumns
// returns all zeros then.
void TimelineWidget::setActivity(const ChannelSummary* summary, int universe)
{
    m_activity = summary;
    m_activityUniverse = universe;
    update();
}

// For each pixel column, the overview times of its left and right edges (offsets from the region's
// start) become absolute nanoseconds and then a range of summary blocks; the column gets the
// highest changed-channel count among those blocks.
std::vector<int> TimelineWidget::activityColumns(const TimelineGeometry& geometry) const
{
    const int width = std::max(0, geometry.usableWidth());
    // Zero-filled, with a negative usable width clamped to an empty vector, so callers can rely on
    // one entry per usable column.
    std::vector<int> columns(static_cast<size_t>(width), 0);
    if (!m_activity || m_activityUniverse < 0)
        return columns;
    const auto universe = static_cast<UniverseIndex>(m_activityUniverse);
    const qint64 blocks = m_activity->blockCount(universe);
    const qint64 nsPerMs = 1000000;
    // Summary blocks are measured in nanoseconds, so the region's millisecond start is converted
    // first.
    const qint64 regionNs = m_region->start().count() * nsPerMs;
    const int margin = geometry.metrics().margin;
    for (int i = 0; i < width; ++i) {
        const qint64 from = regionNs + geometry.overviewTime(margin + i).count() * nsPerMs;
        const qint64 to = regionNs + geometry.overviewTime(margin + i + 1).count() * nsPerMs;
        // The block range runs from the floor of the start to the ceiling of the end, with at
        // least one block so a column narrower than a block still reads the block it falls in, and
        // it stops at the block count. With the start at 2.5 blocks and the end at 2.7, first is 2
        // and end is 3, so only block 2 is read; a column past the last block reads none and stays
        // 0.
        const qint64 first = from / ChannelSummary::kBlockNs;
        const qint64 end = std::min(
            blocks, std::max(first + 1, (to + ChannelSummary::kBlockNs - 1) / ChannelSummary::kBlockNs));
        int most = 0;
        for (qint64 b = first; b < end; ++b)
            most = std::max(most, m_activity->changedChannels(universe, b));
        columns[static_cast<size_t>(i)] = most;
    }
    return columns;
}

void TimelineWidget::paintActivity(QPainter& painter, const TimelineGeometry& geometry) const
{
    if (!m_activity)
        return;
    const std::vector<int> columns = activityColumns(geometry);
    // An empty strip or one where nothing changed draws nothing; this also keeps the division
    // below from seeing zero.
    const int busiest = columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end());
    if (busiest == 0)
        return;
    // Intensity relative to the busiest column: a show that changes a few channels at a
    // time still shows where it is busy.
    QColor colour = QuorvelStyle::colour(Role::AccentButton);
    const int margin = geometry.metrics().margin;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == 0)
            continue;
        // Integer arithmetic: the busiest column gets alpha 255 and any nonzero column at least
        // 64, e.g. a count of 5 against a busiest of 10 gives 64 + 95 = 159.
        colour.setAlpha(64 + 191 * columns[i] / busiest);
        painter.fillRect(QRect(margin + static_cast<int>(i), m_metrics.barTop, 1, m_metrics.barHeight),
                         colour);
    }
}

void TimelineWidget::paintTicks(QPainter& painter, const TimelineGeometry& geometry) const
{
    // With no tick spacing for the current span and label width, the ruler shows no ticks or
    // labels.
    const std::optional<TickSpacing> spacing = TimelineGeometry::tickSpacing(geometry.tickSpan(m_labelWidth));
    if (!spacing)
        return;
    const qint64 start = m_timescale->start().count();
    const qint64 end = m_timescale->end().count();
    const qint64 minor = spacing->minor.count();
    const qint64 major = spacing->major.count();
    const int h = height();
    const QFontMetrics metrics = fontMetrics();
    // Labels sit above the major ticks; subtracting the descent keeps descenders from overlapping
    // the ticks.
    const int baseline = h - m_metrics.majorTick - metrics.descent();

    painter.setPen(palette().color(QPalette::Text));
    // The first tick is the start rounded up to a multiple of the minor step: start 1250 with
    // minor 500 gives (1250 + 499) / 500 * 500 = 1500. Tick times are offsets from the region's
    // start, so the region's start is added back before mapping to x.
    for (qint64 t = (start + minor - 1) / minor * minor; t <= end; t += minor) {
        const int x = pixel(geometry.timeToX(milliseconds(t) + m_region->start()));
        // A tick is major when its offset is a multiple of the major step: with minor 500 and
        // major 2000, 1500 gets a short tick and 2000 a long tick with a label.
        const bool isMajor = t % major == 0;
        painter.drawLine(x, h - (isMajor ? m_metrics.majorTick : m_metrics.minorTick), x, h);
        if (!isMajor)
            continue;
        const QString label = formatDuration(milliseconds(t), 1);
        const int labelWidth = metrics.horizontalAdvance(label);
        const int left = x - labelWidth / 2;
        // A label that would cross either edge is skipped rather than clipped; its tick is still
        // drawn.
        if (left > 0 && left + labelWidth < width())
            painter.drawText(left, baseline, label);
    }
}

void TimelineWidget::paintCursor(QPainter& painter, const TimelineGeometry& geometry) const
{
    // Nothing is drawn while the cursor lies outside the region.
    if (!m_region->contains(m_cursor->time()))
        return;
    const int x = pixel(geometry.timeToX(m_cursor->time()));
    painter.setPen(QuorvelStyle::colour(Role::TimelineCursor));
    painter.drawLine(x, m_metrics.trimTop, x, height());
}

void TimelineWidget::paintTrim(QPainter& painter, const TimelineGeometry& geometry) const
{
    const QColor trim = QuorvelStyle::colour(Role::TrimControl);
    // The trim points are turned into offsets from the region's start before mapping them onto the
    // overview bar, where they mark the kept span.
    const double overviewIn = geometry.overviewX(m_region->trimIn() - m_region->start());
    const double overviewOut = geometry.overviewX(m_region->trimOut() - m_region->start());
    painter.setPen(trim);
    painter.setBrush(trim);
    painter.drawRect(QRect(QPoint(pixel(overviewIn), m_metrics.trimSpanTop),
                           QPoint(pixel(overviewOut), m_metrics.trimSpanBottom)));

    // One outline spans from the in handle's left edge to the out handle's right edge; the handles
    // are filled over it, lighter while hovered.
    const QRectF in = geometry.trimInRect();
    const QRectF out = geometry.trimOutRect();
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(pixel(in.left()), m_metrics.trimTop),
                           QPoint(pixel(out.right()) - 1, m_metrics.trimTop + m_metrics.trimHeight - 1)));
    painter.setPen(Qt::NoPen);
    painter.fillRect(in, m_hit.kind == HitKind::TrimIn ? trim.lighter(120) : trim);
    painter.fillRect(out, m_hit.kind == HitKind::TrimOut ? trim.lighter(120) : trim);
}

void TimelineWidget::paintOverview(QPainter& painter, const TimelineGeometry& geometry) const
{
    const QColor text = palette().color(QPalette::Text);
    const QColor hover = QuorvelStyle::colour(Role::TimescaleHover);
    // The bar spans the usable width from the left margin, the same columns activityColumns and
    // paintActivity use.
    const QRectF bar(m_metrics.margin, m_metrics.barTop, geometry.usableWidth(), m_metrics.barHeight);
    const double gs = geometry.overviewX(m_timescale->start());
    const double ge = geometry.overviewX(m_timescale->end());

    // Only the rounded bar and the circular handles are antialiased; the window fill between them
    // has square edges.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().alternateBase());
    painter.drawRoundedRect(bar, m_metrics.barRadius, m_metrics.barRadius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The visible window is filled over the bar, in the hover colour while the body is hovered;
    // the activity strip is then drawn over that fill.
    painter.fillRect(QRectF(gs, bar.top(), ge - gs, bar.height()),
                     m_hit.kind == HitKind::ScaleBody ? hover : text);
    paintActivity(painter, geometry);

    const double r = m_metrics.handleDiameter / 2.0;
    const double cy = bar.center().y();
    const auto drawHandle = [&](double x, HitKind kind) {
        QPen pen(m_hit.kind == kind ? hover : text, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        // The handles are filled with the window colour, so each hides the bar under it.
        painter.setBrush(palette().window());
        painter.drawEllipse(QPointF(x, cy), r, r);
    };
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The hovered start handle comes out on top; otherwise the end handle does.
    if (m_hit.kind == HitKind::ScaleStart) {
        drawHandle(ge, HitKind::ScaleEnd);
        drawHandle(gs, HitKind::ScaleStart);
    } else {
        drawHandle(gs, HitKind::ScaleStart);
        drawHandle(ge, HitKind::ScaleEnd);
    }
}
