/*
 * Draws each trace as a step plot on the ruler's x axis and keeps a legend row of removal buttons
 * in step with the trace set. Each paint and tooltip asks the ruler for its current geometry, so
 * the band never keeps its own mapping. rebuildLegend runs on every tracesChanged, replacing all
 * buttons and showing the band only while traces exist. columns reduces a trace's change list to a
 * minimum and maximum per pixel column in a single forward pass, and paintEvent turns runs of
 * equal columns into single lines.
 */
#include "traceband.h"

#include "quorvelstyle.h"
#include "screenscale.h"
#include "timelinewidget.h"
#include "timescalemodel.h"
#include "timetextconversion.h"
#include "traceset.h"
#include "trimregion.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVector>

#include <algorithm>
#include <cmath>

using Role = QuorvelStyle::ColourRole;
using std::chrono::milliseconds;

namespace {
// Series times are in nanoseconds while the geometry works in milliseconds.
constexpr qint64 kNsPerMs = 1000000;

QColor traceColour(int slot)
{
    // Colour slot k picks the k-th role counted from Trace1.
    return QuorvelStyle::colour(static_cast<Role>(static_cast<int>(Role::Trace1) + slot));
}
} // namespace

TraceBand::TraceBand(TraceSet* traces, TimelineWidget* ruler, TimescaleModel* timescale, TrimRegion* region,
                     QWidget* parent)
    : QWidget(parent), m_traces(traces), m_ruler(ruler), m_region(region), m_legend(new QWidget(this)),
      m_legendRow(new QHBoxLayout(m_legend))
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_legend);
    // The stretch under the legend leaves the remaining height to the plot, which plotRect places
    // below the legend.
    column->addStretch(1);
    m_legendRow->setContentsMargins(ScreenScale::scaled(10), 0, 0, 0);
    m_legendRow->setSpacing(ScreenScale::scaled(4));
    m_legendRow->addStretch(1);
    connect(traces, &TraceSet::tracesChanged, this, &TraceBand::rebuildLegend);
    // Columns depend on the ruler's window, so a scale or length change repaints the band.
    connect(timescale, &TimescaleModel::scaleChanged, this, qOverload<>(&QWidget::update));
    connect(region, &TrimRegion::lengthChanged, this, qOverload<>(&QWidget::update));
    setVisible(false);
}

QSize TraceBand::sizeHint() const
{
    // The height is the legend's plus a fixed scaled amount for the plot.
    return QSize(ScreenScale::scaled(100), m_legend->sizeHint().height() + ScreenScale::scaled(80));
}

void TraceBand::rebuildLegend()
{
    // takeAt(0) until it returns null empties the row, stretch items included; deleting the
    // buttons also drops their click handlers with their old indices.
    while (QLayoutItem* item = m_legendRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<Trace>& traces = m_traces->traces();
    for (size_t i = 0; i < traces.size(); ++i) {
        auto* button = new QToolButton(m_legend);
        const QString name = m_traces->name(traces[i]);
        button->setText(name);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QPixmap swatch(ScreenScale::scaled(10), ScreenScale::scaled(10));
        swatch.fill(traceColour(traces[i].colour));
        button->setIcon(QIcon(swatch));
        button->setToolTip(tr("Remove the trace"));
        button->setAccessibleName(tr("Remove trace %1").arg(name));
        const int index = static_cast<int>(i);
        // The index is captured when the button is built; every removal emits tracesChanged, which
        // rebuilds the legend, so indices keep matching the order of the traces.
        connect(button, &QToolButton::clicked, this, [this, index] { m_traces->remove(index); });
        m_legendRow->addWidget(button);
    }
    // A trailing stretch keeps the buttons packed to the left.
    m_legendRow->addStretch(1);
    setVisible(!traces.empty());
    updateGeometry();
    update();
}

QRect TraceBand::plotRect() const
{
    const int top = m_legend->geometry().bottom() + 1 + ScreenScale::scaled(3);
    // At least one pixel tall, so the plot keeps a valid rectangle however short the band gets.
    return QRect(0, top, width(), std::max(1, height() - top - ScreenScale::scaled(3)));
}

std::vector<TraceBand::Column> TraceBand::columns(const Trace& trace, const TimelineGeometry& geometry) const
{
    std::vector<Column> out;
    if (!trace.series)
        return out;
    const TraceSeries& s = *trace.series;
    const int margin = geometry.metrics().margin;
    const int width = std::max(0, geometry.usableWidth());
    out.reserve(static_cast<size_t>(width));
    // One pass: the change after the column's start carries over to the next column.
    qint64 from = geometry.xToTime(margin).count() * kNsPerMs;
    auto next = std::upper_bound(s.times.begin(), s.times.end(), from);
    int value = next == s.times.begin() ? 0 : s.values[static_cast<size_t>(next - s.times.begin() - 1)];
    for (int i = 0; i < width; ++i) {
        // Each column ends at the next column's left edge; the last is widened by 1 ms so a change
        // exactly at the window's end is included.
        const qint64 to = (geometry.xToTime(margin + i + 1).count() + (i + 1 == width ? 1 : 0)) * kNsPerMs;
        // A column starts at the value carried over and widens with each change before its end:
        // starting at 10 with changes to 20 and then 5 gives {5, 20}, and the next column starts
        // at {5, 5}.
        Column column{value, value};
        for (; next != s.times.end() && *next < to; ++next) {
            value = s.values[static_cast<size_t>(next - s.times.begin())];
            column.min = std::min(column.min, value);
            column.max = std::max(column.max, value);
        }
        out.push_back(column);
    }
    return out;
}

void TraceBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect plot = plotRect();
    painter.fillRect(plot, palette().base());
    const TimelineGeometry geometry = m_ruler->geometryNow();
    const int margin = geometry.metrics().margin;
    for (const Trace& trace : m_traces->traces()) {
        const QColor colour = traceColour(trace.colour);
        // The trace's maximum maps to the top row: with a plot 81 pixels tall and a maximum of
        // 255, y(255) is the bottom minus 80.
        const double scale = static_cast<double>(plot.height() - 1) / trace.maximum();
        const auto y = [&](int v) { return plot.bottom() - static_cast<int>(std::lround(v * scale)); };
        const std::vector<Column> columns = this->columns(trace, geometry);
        // Steps as one batch of lines: a flat run is one horizontal line, a column with a
        // change a vertical stroke (a fill per column was most of a full zoom-out repaint).
        QVector<QLine> lines;
        lines.reserve(static_cast<int>(columns.size()));
        for (size_t i = 0; i < columns.size();) {
            // Merges the following columns whose minimum and maximum match the current one into a
            // single run.
            size_t end = i + 1;
            while (end < columns.size() && columns[end].min == columns[i].min &&
                   columns[end].max == columns[i].max)
                ++end;
            const int top = y(columns[i].max);
            const int bottom = y(columns[i].min);
            const int left = margin + static_cast<int>(i);
            // A flat run becomes one horizontal line across all its columns; a run of columns that
            // each span a change gets one vertical stroke per column.
            if (top == bottom) {
                lines.append(QLine(left, top, margin + static_cast<int>(end) - 1, top));
            } else {
                for (size_t c = i; c < end; ++c)
                    lines.append(
                        QLine(margin + static_cast<int>(c), top, margin + static_cast<int>(c), bottom));
            }
            i = end;
        }
        // Width 0 is a cosmetic pen, one pixel wide whatever the transform.
        painter.setPen(QPen(colour, 0));
        painter.drawLines(lines);
    }
}

QString TraceBand::toolTipAt(int x) const
{
    const TimelineGeometry geometry = m_ruler->geometryNow();
    const milliseconds time = geometry.xToTime(x);
    // The time line is shown as an offset from the region's start.
    QStringList lines{formatClock(time - m_region->start(), 2, false, false)};
    for (const Trace& trace : m_traces->traces()) {
        const QString value = trace.series
                                  ? QString::number(trace.series->valueAt((time.count() + 1) * kNsPerMs - 1))
                                  : tr("reading…");
        lines << tr("%1: %2").arg(m_traces->name(trace), value);
    }
    return lines.join(QLatin1Char('\n'));
}

bool TraceBand::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (plotRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), toolTipAt(help->pos().x()), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
