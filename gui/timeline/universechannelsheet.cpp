#include "universechannelsheet.h"

#include "channelsheetaccessible.h"
#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "screenscale.h"
#include "timecursor.h"
#include "universeframereader.h"

#include <QPainter>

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
        m_numberTexts[static_cast<size_t>(i)].setText(QString::number(i + 1));
        m_numberTexts[static_cast<size_t>(i)].prepare(QTransform(), m_numberFont);
    }
    for (int v = 0; v < 256; ++v) {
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
    for (int i = 0; i < kChannels; ++i) {
        if (values[static_cast<size_t>(i)] != m_values[static_cast<size_t>(i)]) {
            m_values[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
            updateCell(i);
        }
    }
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

void UniverseChannelSheet::paintCell(QPainter& painter, int index, const QRect& rect, bool, bool, bool)
{
    if (index >= kChannels)
        return;
    const int value = m_values[static_cast<size_t>(index)];
    painter.fillRect(rect, QuorvelStyle::colour(Role::ChannelCellBackground));
    QColor shading = QuorvelStyle::colour(Role::ChannelCellShading);
    shading.setAlpha(value);
    painter.fillRect(rect, shading);
    painter.setPen(QuorvelStyle::colour(Role::Outline));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));

    painter.setPen(palette().color(QPalette::Text));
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
