#include "universechannelsheet.h"

#include "channelsheetaccessible.h"
#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "screenscale.h"
#include "timecursor.h"
#include "universeframereader.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using Role = QuorvelStyle::ColourRole;

UniverseChannelSheet::UniverseChannelSheet(TimeCursor* cursor, QWidget* parent)
    : CellSheet(parent), m_cursor(cursor), m_numberFont(quorvelFont(FontWeight::Normal, 1)),
      m_valueFont(quorvelFont(FontWeight::Bold, 1))
{
    ChannelSheetAccessible::install();
    setAccessibleName(tr("Channel values"));
    setFocusPolicy(Qt::StrongFocus);
    const QFontMetricsF numberMetrics(m_numberFont);
    setMinimumCellWidth(static_cast<int>(std::ceil(numberMetrics.horizontalAdvance(QStringLiteral("512")))) +
                        ScreenScale::scaled(30));
    setCellHeight(2 * static_cast<int>(std::ceil(numberMetrics.height())) + 2 * ScreenScale::scaled(7.5));
    setCellCount(kChannels);
    prepareTexts();
    connect(m_cursor, &TimeCursor::timeChanged, this, &UniverseChannelSheet::refresh);
}

void UniverseChannelSheet::prepareTexts()
{
    m_numberTexts.assign(kChannels, QStaticText());
    m_valueTexts.assign(256, QStaticText());
    for (int i = 0; i < kChannels; ++i) {
        m_numberTexts[static_cast<size_t>(i)].setPerformanceHint(QStaticText::AggressiveCaching);
        m_numberTexts[static_cast<size_t>(i)].setText(QString::number(i + 1));
        m_numberTexts[static_cast<size_t>(i)].prepare(QTransform(), m_numberFont);
    }
    for (int v = 0; v < 256; ++v) {
        m_valueTexts[static_cast<size_t>(v)].setPerformanceHint(QStaticText::AggressiveCaching);
        m_valueTexts[static_cast<size_t>(v)].setText(QString::number(v));
        m_valueTexts[static_cast<size_t>(v)].prepare(QTransform(), m_valueFont);
    }
}

void UniverseChannelSheet::setFrameReader(UniverseFrameReader* reader)
{
    m_reader = reader;
    refresh();
}

void UniverseChannelSheet::setUniverse(int universe)
{
    m_universe = universe;
    refresh();
}

void UniverseChannelSheet::refresh()
{
    std::array<quint8, kChannels> values{};
    if (!m_reader || m_universe < 0 ||
        !m_reader->readFrame(static_cast<quint16>(m_universe), m_cursor->time(), values.data()))
        values.fill(0);
    int first = kChannels;
    int last = -1;
    for (int i = 0; i < kChannels; ++i) {
        if (values[static_cast<size_t>(i)] != m_values[static_cast<size_t>(i)]) {
            first = std::min(first, i);
            last = i;
        }
    }
    m_values = values;
    updateCells(first, last);
}

QString UniverseChannelSheet::rowText(int row) const
{
    const int columns = cellLayout().columns;
    const int first = row * columns;
    const int end = std::min(kChannels, first + columns);
    if (first < 0 || first >= end)
        return QString();
    QStringList values;
    for (int i = first; i < end; ++i)
        values << QString::number(m_values[static_cast<size_t>(i)]);
    return tr("Channels %1 to %2: %3").arg(first + 1).arg(end).arg(values.join(QStringLiteral(", ")));
}

void UniverseChannelSheet::changeEvent(QEvent* event)
{
    CellSheet::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        repaintAll();
}

void UniverseChannelSheet::paintEvent(QPaintEvent* event)
{
    const QColor background = QuorvelStyle::colour(Role::ChannelCellBackground);
    const QColor shading = QuorvelStyle::colour(Role::ChannelCellShading);
    if (background != m_background || shading != m_shading) {
        m_background = background;
        m_shading = shading;
        for (int v = 0; v < 256; ++v) {
            // The shading at opacity v over the background.
            const auto mix = [v](int under, int over) { return (under * (255 - v) + over * v + 127) / 255; };
            m_shaded[static_cast<size_t>(v)] =
                QColor(mix(background.red(), shading.red()), mix(background.green(), shading.green()),
                       mix(background.blue(), shading.blue()));
        }
    }
    m_outline = QuorvelStyle::colour(Role::Outline);
    m_text = palette().color(QPalette::Text);
    CellSheet::paintEvent(event);
}

void UniverseChannelSheet::paintCell(QPainter& painter, int index, const QRect& rect, bool, bool, bool)
{
    if (index >= kChannels)
        return;
    const int value = m_values[static_cast<size_t>(index)];
    // The outline is the cell's rim; solid fills are far cheaper than a stroked rectangle.
    painter.fillRect(rect, m_outline);
    painter.fillRect(rect.adjusted(1, 1, -1, -1), m_shaded[static_cast<size_t>(value)]);

    painter.setPen(m_text);
    painter.setFont(m_numberFont);
    painter.drawStaticText(rect.left() + 7, rect.top() + 5, m_numberTexts[static_cast<size_t>(index)]);
    painter.setFont(m_valueFont);
    const QStaticText& valueText = m_valueTexts[static_cast<size_t>(value)];
    const QSizeF size = valueText.size();
    const int lowerTop = rect.center().y();
    const double x = rect.left() + (rect.width() - size.width()) / 2.0;
    const double y = lowerTop + (rect.bottom() - lowerTop - size.height()) / 2.0;
    painter.drawStaticText(QPointF(std::round(x), std::round(y)), valueText);
}
