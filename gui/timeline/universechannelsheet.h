#pragma once

#include "cellsheet.h"
#include "channelselection.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStaticText>

#include <array>
#include <vector>

class QAction;
class TimeCursor;
class UniverseFrameReader;

// The 512 channel values of one universe at the cursor's time, as a grid of cells shaded
// by value. The values are read once per cursor or universe change through the frame
// reader; painting only uses the values kept here. GUI thread only.
class UniverseChannelSheet : public CellSheet
{
    Q_OBJECT

public:
    static constexpr int kChannels = 512;
    static constexpr int NoUniverse = -1;

    // The cursor is not owned and must outlive the sheet.
    explicit UniverseChannelSheet(TimeCursor* cursor, QWidget* parent = nullptr);

    // Not owned; nullptr reads every frame as absent. Refreshes.
    void setFrameReader(UniverseFrameReader* reader);
    int universe() const { return m_universe; }
    void setUniverse(int universe);
    quint8 value(int channelIndex) const { return m_values[static_cast<size_t>(channelIndex)]; }

    // Reads the shown universe's frame at the cursor; all zeros when there is none.
    void refresh();
    // The shown universe was recorded without a single frame: the grid shows a message
    // in place of the cells.
    bool showsNoData() const { return m_noData; }
    static QString noDataText();

    // "Channels 1 to 12: 0, 255, …" for one row, read by screen readers.
    QString rowText(int row) const;

    // The current cell (arrows, Home/End, Page Up/Down, the mouse) and the selected
    // channels (Shift extends from the anchor, Ctrl+click and Space toggle).
    const ChannelSelection& selection() const { return m_selection; }
    void moveCurrent(int channelIndex, SelectionMode mode);
    // "Channel 47: 255", announced to screen readers whenever the current cell moves.
    QString currentCellText() const;
    // Cells marked as changed at the cursor, until the cursor moves again.
    void setChangeMarks(const std::vector<int>& channelIndexes);
    bool isMarked(int channelIndex) const { return m_marks[static_cast<size_t>(channelIndex)]; }

    // Commands whose shortcut the grid takes while it has the focus, though the window uses
    // it otherwise (Ctrl+T traces here and trims elsewhere). Not owned.
    void addGridAction(QAction* action);

signals:
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void preparePainter(QPainter& painter) const override;
    void paintCell(QPainter& painter, int index, const QRect& rect) override;

private:
    void prepareTexts();
    void setNoData(bool noData);
    void paintNoData();

    TimeCursor* m_cursor;
    UniverseFrameReader* m_reader = nullptr;
    int m_universe = NoUniverse;
    bool m_noData = false;
    std::array<quint8, kChannels> m_values{};
    QAction* gridActionFor(const QKeyEvent* event) const;

    ChannelSelection m_selection{kChannels};
    std::vector<QAction*> m_gridActions;
    std::array<bool, kChannels> m_marks{};
    // A cell without its channel number for every value, at both column widths: painting a
    // changed cell is one copy and one text. Dropped when the colours or the size change.
    const QPixmap& cellTemplate(int value, int width);

    QColor m_background;
    QColor m_shading;
    QColor m_outline;
    QColor m_text;
    QColor m_focus;
    QColor m_selected;
    QColor m_mark;
    QSize m_templateSize;
    std::array<QPixmap, 256> m_templates;
    std::array<QPixmap, 256> m_widerTemplates;
    QFont m_numberFont;
    QFont m_valueFont;
    // Texts never change, so their layout is done once per font.
    std::vector<QStaticText> m_numberTexts;
    std::vector<QStaticText> m_valueTexts;
};
