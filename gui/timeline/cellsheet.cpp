/*
 * Lays out and paints a vertically scrolling grid of equal cells. CellSheetLayout::compute turns
 * the widget size and cell metrics into columns, cell widths and a scroll range. relayout runs it
 * after setters, resizes and show, and defers while the widget is hidden. updatePaintedRange turns
 * the scroll position into the range of cells on screen. paintEvent draws those cells that touch
 * the dirty rectangle into a viewport-sized pixmap, then copies it to the screen. cellRect and
 * cellAt map between indices and positions with the same layout; subclasses paint through
 * preparePainter and paintCell.
 */
#include "cellsheet.h"

#include "focusframe.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

CellSheetLayout CellSheetLayout::compute(const Input& in)
{
    CellSheetLayout out;
    const int minimumWidth = std::max(1, in.minimumCellWidth);
    const int cellHeight = std::max(1, in.cellHeight);
    // Ceiling division: 25 cells in 8 columns make 4 rows.
    const auto rowsAt = [&in](int columns) { return (in.cellCount + columns - 1) / columns; };
    // Cells end one pixel short of the viewport on both axes; rows count as shown only
    // when they fit whole into that height, for the scroll bar and its range alike.
    int available = in.width - 2 * in.frameWidth - 1;
    const int fullRows = std::max(0, in.height - 2 * in.frameWidth - 1) / cellHeight;
    out.columns = std::max(1, available / minimumWidth);
    // Only when the unnarrowed grid overflows is the scroll bar counted; narrowing can only add
    // rows, so it stays needed.
    if (rowsAt(out.columns) > fullRows) {
        // The scroll bar will show and take its width from the cells.
        available -= in.scrollBarExtent;
        out.columns = std::max(1, available / minimumWidth);
    }
    out.cellWidth = minimumWidth;
    // Example: available 197 and minimum 20 give 9 columns and a leftover of 17. That makes
    // cellWidth 21 and 8 wider columns of 22: 8 × 22 + 21 = 197.
    const int leftover = available - out.columns * minimumWidth;
    if (leftover > 0) {
        out.cellWidth += leftover / out.columns;
        out.widerColumns = leftover % out.columns;
    }
    out.rows = rowsAt(out.columns);
    // The scroll value is the first shown row, so 12 rows with 8 whole rows fitting allow values 0
    // to 4.
    out.scrollMaximum = std::max(0, out.rows - fullRows);
    return out;
}

CellSheet::CellSheet(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(10);
}

void CellSheet::setCellCount(int count)
{
    m_cellCount = std::max(0, count);
    relayout();
}

void CellSheet::setCellHeight(int height)
{
    m_cellHeight = std::max(1, height);
    relayout();
}

void CellSheet::setMinimumCellWidth(int width)
{
    m_minimumCellWidth = std::max(1, width);
    relayout();
}

void CellSheet::relayout()
{
    // A hidden widget may not have its final size; showEvent redoes the layout.
    if (!isVisible()) {
        m_layoutPending = true;
        return;
    }
    m_layoutPending = false;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_layout = CellSheetLayout::compute(
        {width(), height(), frameWidth(), extent, m_cellCount, m_minimumCellWidth, m_cellHeight});
    verticalScrollBar()->setRange(0, m_layout.scrollMaximum);
    updatePaintedRange();
    if (m_cache.size() != viewport()->size())
        m_cache = QPixmap(viewport()->size());
    repaintAll();
}

void CellSheet::updatePaintedRange()
{
    // Counts a partly shown last row, unlike visibleRows: with a height of 95 and a cell height of
    // 10 it paints 10 rows, while visibleRows gives 9.
    const int visibleRows = (viewport()->height() + m_cellHeight - 1) / m_cellHeight;
    // The first cell of the row at the scroll value, clamped so an empty sheet gives an empty
    // range.
    m_firstPainted = std::min(m_cellCount, verticalScrollBar()->value() * m_layout.columns);
    m_endPainted = std::min(m_cellCount, m_firstPainted + visibleRows * m_layout.columns);
}

QRect CellSheet::cellRect(int index) const
{
    const int columns = m_layout.columns;
    const int c = index % columns;
    const int row = index / columns;
    const int wider = m_layout.widerColumns;
    const int w = m_layout.cellWidth;
    // Wider columns come first: with cellWidth 21 and 8 wider columns, column 8 starts at 8 × 22 =
    // 176.
    const int x = c < wider ? c * (w + 1) : wider * (w + 1) + (c - wider) * w;
    const int y = m_cellHeight * (row - verticalScrollBar()->value());
    return QRect(x, y, c < wider ? w + 1 : w, m_cellHeight);
}

int CellSheet::cellAt(const QPoint& point) const
{
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const int columns = m_layout.columns;
    const int wider = m_layout.widerColumns;
    const int w = std::max(1, m_layout.cellWidth);
    const int widerEnd = wider * (w + 1);
    // Inverse of cellRect: inside the wider block, divide by w + 1, else by w after the block;
    // points past the last column give c >= columns.
    const int c = point.x() < widerEnd ? point.x() / (w + 1) : wider + (point.x() - widerEnd) / w;
    if (c >= columns)
        return -1;
    const int index = (point.y() / m_cellHeight + verticalScrollBar()->value()) * columns + c;
    return index < m_cellCount ? index : -1;
}

int CellSheet::visibleRows() const
{
    return std::max(1, viewport()->height() / m_cellHeight);
}

void CellSheet::ensureCellVisible(int index)
{
    if (index < 0 || index >= m_cellCount)
        return;
    const int row = index / m_layout.columns;
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visibleRows())
        bar->setValue(row - visibleRows() + 1);
}

void CellSheet::updateCells(int first, int last)
{
    // Cells outside the painted range are not in the cache; the repaint on scroll draws them.
    first = std::max(first, m_firstPainted);
    last = std::min(last, m_endPainted - 1);
    if (first > last)
        return;
    const int columns = m_layout.columns;
    // Whole rows across the full viewport width, from the top of first's row to the bottom of
    // last's row.
    const int top = cellRect(first - first % columns).top();
    const int bottom = cellRect(last - last % columns).bottom();
    viewport()->update(QRect(0, top, viewport()->width(), bottom - top + 1));
}

void CellSheet::repaintAll()
{
    // Makes the next paint clear the whole cache and draw every cell in range, not only the
    // event's rectangle.
    m_repaintAll = true;
    viewport()->update();
}

void CellSheet::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        repaintAll();
}

void CellSheet::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void CellSheet::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_layoutPending)
        relayout();
}

// The deltas are unused: scrolling moves by whole rows, so the range is recomputed and everything
// is redrawn instead of pixels being shifted.
void CellSheet::scrollContentsBy(int, int)
{
    updatePaintedRange();
    repaintAll();
}

void CellSheet::paintEvent(QPaintEvent* event)
{
    // A new pixmap has undefined contents, so a size change forces a full redraw.
    if (m_cache.size() != viewport()->size()) {
        m_cache = QPixmap(viewport()->size());
        m_repaintAll = true;
    }
    const QRect dirty = m_repaintAll ? viewport()->rect() : event->rect();
    {
        QPainter painter(&m_cache);
        if (m_repaintAll)
            painter.fillRect(dirty, palette().base());
        preparePainter(painter);
        for (int i = m_firstPainted; i < m_endPainted; ++i) {
            const QRect rect = cellRect(i);
            if (rect.intersects(dirty))
                paintCell(painter, i, rect);
        }
    }
    m_repaintAll = false;
    QPainter onScreen(viewport());
    // Copies only the dirty part, so the rest of the screen stays as it was.
    onScreen.drawPixmap(dirty, m_cache, dirty);
    // Over the cells, not in the cache: it comes and goes without repainting them.
    drawKeyboardFocusFrame(onScreen, this, viewport()->rect());
}

void CellSheet::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints only so the focus frame appears; the cache is reused because m_repaintAll stays
    // false.
    viewport()->update();
}

void CellSheet::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
