#pragma once

#include <QObject>

class ChannelSummaryLoader;
class QAction;
class TimeCursor;
class UniverseChannelSheet;

// Moves the cursor to the next or previous change of the channel grid's selected channels,
// or of any channel of its universe when none is selected (Alt+Right, Alt+Left), and marks
// the cells that changed there. At either end nothing moves and the status says so. GUI
// thread only.
class ChangeNavigator : public QObject
{
    Q_OBJECT

public:
    enum class Direction
    {
        Next,
        Previous,
    };

    // None is owned; all must outlive the navigator. Add the actions to a widget of the
    // window for their shortcuts.
    ChangeNavigator(TimeCursor* cursor, UniverseChannelSheet* sheet, const ChannelSummaryLoader* summary,
                    QObject* parent = nullptr);

    QAction* nextAction() const { return m_next; }
    QAction* previousAction() const { return m_previous; }
    // False when the cursor did not move.
    bool step(Direction direction);
    // Why the last step did not move; empty after one that did.
    QString status() const { return m_status; }
    void retranslate();

signals:
    void statusChanged(const QString& status);

private:
    void setStatus(const QString& status);

    TimeCursor* m_cursor;
    UniverseChannelSheet* m_sheet;
    const ChannelSummaryLoader* m_summary;
    QAction* m_next;
    QAction* m_previous;
    QString m_status;
};
