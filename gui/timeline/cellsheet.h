#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>

// Where a cell sheet's cells go at one widget size.
struct CellSheetLayout
{
    int columns = 1;
    int cellWidth = 0;
    int widerColumns = 0; // the first columns, one pixel wider to use up the width
    int rows = 0;
    int scrollMaximum = 0;

    struct Input
    {
        int width; // the whole widget, frame included
        int height;
        int frameWidth;
        int scrollBarExtent;
        int cellCount;
        int minimumCellWidth;
        int cellHeight;
    };
    static CellSheetLayout compute(const Input& input);
};

// A grid of equal cells that wraps at the viewport's width and scrolls vertically by
// rows. Cells paint into a cache of the viewport's size; only the cells inside the paint
// event's rectangle are painted again, and the background only after a resize, scroll or
// style change. GUI thread only.
class CellSheet : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CellSheet(QWidget* parent = nullptr);

    int cellHeight() const { return m_cellHeight; }
    int minimumCellWidth() const { return m_minimumCellWidth; }
    const CellSheetLayout& cellLayout() const { return m_layout; }
    // The first cell in the viewport.
    int firstPaintedCell() const { return m_firstPainted; }

    // The cell's rectangle in viewport coordinates at the current scroll position.
    QRect cellRect(int index) const;
    // The cell under a viewport point; -1 outside the cells.
    int cellAt(const QPoint& point) const;
    // Scrolls by whole rows until the cell's row is in the viewport.
    void ensureCellVisible(int index);
    // Whole rows the viewport shows.
    int visibleRows() const;
    // Repaints the rows from the one holding first to the one holding last, in the cache
    // and on screen: one rectangle, however many of their cells changed.
    void updateCells(int first, int last);
    // Repaints every cell, background included.
    void repaintAll();

protected:
    int cellCount() const { return m_cellCount; }
    void setCellCount(int count);
    void setCellHeight(int height);
    void setMinimumCellWidth(int width);

    // Sets the painter state all cells share, once per paint event before its cells.
    virtual void preparePainter(QPainter& painter) const = 0;
    // Paints one cell; the painter's state may only be what preparePainter set.
    virtual void paintCell(QPainter& painter, int index, const QRect& rect) = 0;

    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void updatePaintedRange();

    int m_minimumCellWidth = 10;
    int m_cellHeight = 10;
    int m_cellCount = 100;
    int m_firstPainted = 0;
    int m_endPainted = 0;
    CellSheetLayout m_layout;
    QPixmap m_cache;
    bool m_repaintAll = true;
    bool m_layoutPending = true;
};
