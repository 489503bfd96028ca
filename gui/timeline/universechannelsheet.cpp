/*
 * Shows one universe's 512 channel values at the cursor's time as a grid of shaded cells, with
 * keyboard and mouse selection. refresh reads a frame through the frame reader on each cursor,
 * reader or universe change, clears change marks and updates only the cells whose value moved.
 * moveCurrent is the single path from keys and mouse into the selection: it updates the cells
 * whose frame changed, announces a moved current cell and emits selectionChanged. Painting draws
 * each cell from a per-value template pixmap, dropped when colours or cell size change.
 */
#include "universechannelsheet.h"

#include "channelsheetaccessible.h"
#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "screenscale.h"
#include "timecursor.h"
#include "universeframereader.h"

#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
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
    // Cells fit the widest number, 512, plus a scaled 30 px, and two text lines, number above
    // value, plus two scaled 7.5 px gaps.
    setMinimumCellWidth(static_cast<int>(std::ceil(numberMetrics.horizontalAdvance(QStringLiteral("512")))) +
                        ScreenScale::scaled(30));
    setCellHeight(2 * static_cast<int>(std::ceil(numberMetrics.height())) + 2 * ScreenScale::scaled(7.5));
    setCellCount(kChannels);
    prepareTexts();
    // Each cursor move rereads the frame and clears change marks, so marks must be set after the
    // move they belong to.
    connect(m_cursor, &TimeCursor::timeChanged, this, &UniverseChannelSheet::refresh);
}

void UniverseChannelSheet::prepareTexts()
{
    // Laid out once: channel numbers 1 to 512 indexed by channel, values 0 to 255 indexed by
    // value.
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
    // Marks may sit on cells whose value stayed, so clearing them repaints every cell, not just
    // the changed span.
    if (std::any_of(m_marks.begin(), m_marks.end(), [](bool m) { return m; })) {
        m_marks.fill(false);
        repaintAll();
    }
    // The message needs both a reader and a universe with no frames at all; without either, the
    // grid shows zeros instead.
    setNoData(m_reader && m_universe >= 0 && !m_reader->hasFrames(static_cast<quint16>(m_universe)));
    std::array<quint8, kChannels> values{};
    if (!m_reader || m_universe < 0 ||
        !m_reader->readFrame(static_cast<quint16>(m_universe), m_cursor->time(), values.data()))
        values.fill(0);
    // first and last bracket the changed channels: if only 3 and 40 changed, cells 3 to 40 are
    // updated; with no change first stays 512 and last -1.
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

QString UniverseChannelSheet::noDataText()
{
    return tr("No data was received on this universe");
}

void UniverseChannelSheet::setNoData(bool noData)
{
    if (noData == m_noData)
        return;
    m_noData = noData;
    // No cells to scroll through; the message fills the viewport.
    setVerticalScrollBarPolicy(noData ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setAccessibleDescription(noData ? noDataText() : QString());
    repaintAll();
}

QString UniverseChannelSheet::rowText(int row) const
{
    // With 12 columns, row 42 starts at index 504 and ends at min(512, 516), giving "Channels 505
    // to 512"; a negative row or one past the last gives an empty string.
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

void UniverseChannelSheet::moveCurrent(int channelIndex, SelectionMode mode)
{
    const ChannelSelection before = m_selection;
    m_selection.moveTo(channelIndex, mode);
    const int current = m_selection.current();
    ensureCellVisible(current);
    // Repaint the span of cells whose frame may differ.
    int first = std::min(before.current(), current);
    int last = std::max(before.current(), current);
    // Widen the span to every cell whose selected state flipped, such as a far range dropped by a
    // Replace, since its frame must go.
    for (int i = 0; i < kChannels; ++i) {
        if (before.isSelected(i) != m_selection.isSelected(i)) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    }
    updateCells(first, last);
    // Only a moved current cell is announced, but selectionChanged is emitted on every call.
    if (before.current() != current) {
        QAccessibleValueChangeEvent announce(this, currentCellText());
        QAccessible::updateAccessibility(&announce);
    }
    emit selectionChanged();
}

QString UniverseChannelSheet::currentCellText() const
{
    const int current = m_selection.current();
    return tr("Channel %1: %2").arg(current + 1).arg(m_values[static_cast<size_t>(current)]);
}

void UniverseChannelSheet::setChangeMarks(const std::vector<int>& channelIndexes)
{
    // Replaces earlier marks; indexes outside 0..511 are ignored.
    m_marks.fill(false);
    for (int i : channelIndexes)
        if (i >= 0 && i < kChannels)
            m_marks[static_cast<size_t>(i)] = true;
    repaintAll();
}

void UniverseChannelSheet::addGridAction(QAction* action)
{
    m_gridActions.push_back(action);
}

QAction* UniverseChannelSheet::gridActionFor(const QKeyEvent* event) const
{
    // Compared with each action's primary shortcut; disabled actions never match, and the first
    // one added wins a shared shortcut.
    const QKeySequence pressed(static_cast<int>(event->modifiers()) | event->key());
    for (QAction* action : m_gridActions)
        if (action->isEnabled() && action->shortcut() == pressed)
            return action;
    return nullptr;
}

bool UniverseChannelSheet::event(QEvent* event)
{
    // Accepting the override keeps the window's shortcut from taking the key.
    if (event->type() == QEvent::ShortcutOverride && gridActionFor(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return CellSheet::event(event);
}

void UniverseChannelSheet::keyPressEvent(QKeyEvent* event)
{
    // The override accepted in event() brings the key here as a press, where the grid action runs
    // instead of a move.
    if (QAction* action = gridActionFor(event)) {
        action->trigger();
        return;
    }
    const int columns = cellLayout().columns;
    const int current = m_selection.current();
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = current - 1;
        break;
    case Qt::Key_Right:
        target = current + 1;
        break;
    // With 12 columns, Down from 508 gives 520, off the grid, so the current cell stays at 508;
    // Right from 511 gives 512, clamped to 511.
    case Qt::Key_Up:
        target = current - columns;
        break;
    case Qt::Key_Down:
        target = current + columns;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = kChannels - 1;
        break;
    case Qt::Key_PageUp:
        // Past either end, page keys clamp to 0 or 511.
        target = current - columns * visibleRows();
        break;
    case Qt::Key_PageDown:
        target = current + columns * visibleRows();
        break;
    case Qt::Key_Space:
        moveCurrent(current, SelectionMode::Toggle);
        return;
    default:
        CellSheet::keyPressEvent(event);
        return;
    }
    // A step off the grid stays on its edge cell, in the same column for rows.
    if (target < 0 || target >= kChannels)
        target = (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
                     ? current
                     : std::clamp(target, 0, kChannels - 1);
    // Shift wins over Ctrl: Shift extends, Ctrl moves with Keep, a plain key replaces the
    // selection.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    moveCurrent(target, modifiers & Qt::ShiftModifier     ? SelectionMode::Extend
                        : modifiers & Qt::ControlModifier ? SelectionMode::Keep
                                                          : SelectionMode::Replace);
}

void UniverseChannelSheet::mousePressEvent(QMouseEvent* event)
{
    const int index = cellAt(event->pos());
    // Other buttons, points off any cell and the no-data message go to the base class.
    if (event->button() != Qt::LeftButton || index < 0 || m_noData) {
        CellSheet::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    moveCurrent(index, event->modifiers() & Qt::ShiftModifier     ? SelectionMode::Extend
                       : event->modifiers() & Qt::ControlModifier ? SelectionMode::Toggle
                                                                  : SelectionMode::Replace);
}

void UniverseChannelSheet::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging selects the cells from the one pressed.
    const int index = cellAt(event->pos());
    // Only when the pointer enters another cell; drags with Ctrl held are ignored, so a Ctrl+click
    // toggle stays as it is.
    if ((event->buttons() & Qt::LeftButton) && index >= 0 && index != m_selection.current() &&
        !(event->modifiers() & Qt::ControlModifier))
        moveCurrent(index, SelectionMode::Extend);
}

void UniverseChannelSheet::paintEvent(QPaintEvent* event)
{
    if (m_noData) {
        paintNoData();
        return;
    }
    const QColor background = QuorvelStyle::colour(Role::ChannelCellBackground);
    const QColor shading = QuorvelStyle::colour(Role::ChannelCellShading);
    const QColor outline = QuorvelStyle::colour(Role::Outline);
    const QColor text = palette().color(QPalette::Text);
    // These colours are drawn over the templates, so they are refreshed each paint without
    // dropping the cache.
    m_focus = QuorvelStyle::colour(Role::AccentButton);
    m_selected = QuorvelStyle::colour(Role::ChannelSelection);
    m_mark = QuorvelStyle::colour(Role::TimelineCursor);
    const QSize size(cellLayout().cellWidth, cellHeight());
    // Any change here makes every cached template stale, so both caches are emptied.
    if (background != m_background || shading != m_shading || outline != m_outline || text != m_text ||
        size != m_templateSize) {
        m_background = background;
        m_shading = shading;
        m_outline = outline;
        m_text = text;
        m_templateSize = size;
        m_templates.fill(QPixmap());
        m_widerTemplates.fill(QPixmap());
    }
    CellSheet::paintEvent(event);
}

void UniverseChannelSheet::paintNoData()
{
    // Straight onto the viewport: the cell cache is painted again in full once cells show.
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, palette().base());
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(quorvelFont(FontWeight::Normal, 3));
    const int margin = ScreenScale::scaled(20);
    painter.drawText(area.adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap,
                     noDataText());
}

const QPixmap& UniverseChannelSheet::cellTemplate(int value, int width)
{
    // Cached per value, one set at the layout's cell width and one for any other width passed in.
    const bool wider = width != m_templateSize.width();
    QPixmap& cell = (wider ? m_widerTemplates : m_templates)[static_cast<size_t>(value)];
    if (!cell.isNull())
        return cell;
    const QRect rect(0, 0, width, m_templateSize.height());
    cell = QPixmap(rect.size());
    // The outline is the cell's rim, the shading at opacity value over the background fills
    // the rest: two solid fills instead of a blend and a stroked rectangle.
    cell.fill(m_outline);
    // Blends background towards shading by value/255, rounded by the +127: value 0 gives the
    // background, 255 the shading.
    const auto mix = [value](int under, int over) {
        return (under * (255 - value) + over * value + 127) / 255;
    };
    const QColor shaded(mix(m_background.red(), m_shading.red()),
                        mix(m_background.green(), m_shading.green()),
                        mix(m_background.blue(), m_shading.blue()));
    QPainter painter(&cell);
    painter.fillRect(rect.adjusted(1, 1, -1, -1), shaded);
    painter.setPen(m_text);
    painter.setFont(m_valueFont);
    const QStaticText& valueText = m_valueTexts[static_cast<size_t>(value)];
    const QSizeF textSize = valueText.size();
    // The value is centred in the lower half: a 60 px cell has centre 29 and bottom 59, so a 16 px
    // text gets y = 29 + 7 = 36.
    const int lowerTop = rect.center().y();
    const double x = (rect.width() - textSize.width()) / 2.0;
    const double y = lowerTop + (rect.bottom() - lowerTop - textSize.height()) / 2.0;
    painter.drawStaticText(QPointF(std::round(x), std::round(y)), valueText);
    return cell;
}

void UniverseChannelSheet::preparePainter(QPainter& painter) const
{
    // Once per paint, not per cell: setting the font each time took a sixth of a grid repaint.
    painter.setPen(m_text);
    painter.setFont(m_numberFont);
}

void UniverseChannelSheet::paintCell(QPainter& painter, int index, const QRect& rect)
{
    if (index >= kChannels)
        return;
    // The template holds outline, shading and value; only the channel number is drawn per cell, at
    // a fixed 7, 5 px offset.
    painter.drawPixmap(rect.topLeft(), cellTemplate(m_values[static_cast<size_t>(index)], rect.width()));
    painter.drawStaticText(rect.left() + 7, rect.top() + 5, m_numberTexts[static_cast<size_t>(index)]);
    // Frames two pixels wide inside the rim: the current cell in the focus colour.
    const bool current = index == m_selection.current();
    if (current || m_selection.isSelected(index)) {
        const QColor& colour = current ? m_focus : m_selected;
        const QRect inner = rect.adjusted(1, 1, -1, -1);
        // Four strips two pixels thick inside the one-pixel outline; bottom and right start one
        // pixel early so they end on the inner edge.
        painter.fillRect(inner.left(), inner.top(), inner.width(), 2, colour);
        painter.fillRect(inner.left(), inner.bottom() - 1, inner.width(), 2, colour);
        painter.fillRect(inner.left(), inner.top(), 2, inner.height(), colour);
        painter.fillRect(inner.right() - 1, inner.top(), 2, inner.height(), colour);
    }
    if (m_marks[static_cast<size_t>(index)]) {
        // A square a sixth of the cell height, at least 4 px: a 60 px cell gets 10 px, 3 px down
        // and 2 px in from the right.
        const int side = std::max(4, rect.height() / 6);
        painter.fillRect(rect.right() - 2 - side, rect.top() + 3, side, side, m_mark);
    }
}
