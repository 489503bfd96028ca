#pragma once

#include <QObject>

#include <chrono>

class QAction;
class TimeCursor;
class TimescaleModel;
class TrimHistory;
class TrimRegion;

// Trim mode and the trim itself. In trim mode the views let the user drag the region's
// handles; a commit narrows the region to the handles and resets the timescale to show
// it, as one undoable step. Committing touches no recorded data. GUI thread only.
class TrimState : public QObject
{
    Q_OBJECT

public:
    // cursor and timescale are not owned and must outlive the trim state. Installs an
    // event filter on the application object for Escape.
    TrimState(TimeCursor* cursor, TimescaleModel* timescale, QObject* parent = nullptr);

    TrimRegion* region() const { return m_region; }
    TrimHistory* history() const { return m_history; }
    QAction* trimAction() const { return m_trimAction; }
    QAction* commitAction() const { return m_commitAction; }
    QAction* cancelAction() const { return m_cancelAction; }
    bool isTrimMode() const { return m_trimMode; }

    void retranslate();
    void updateIcons();

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void enterTrimMode();
    // Handles keep their positions.
    void leaveTrimMode();
    // Pushes a trim to the handles unless they span the whole timeline or are less than
    // 1 ms apart; leaves trim mode in every case.
    void commit();
    // Leaves trim mode, forgets the undo history and spans the region over the timeline.
    void reset();

signals:
    void trimModeChanged(bool trimMode);
    // A trim was done, undone or redone.
    void trimStateChanged();

private:
    void applyTrim(std::chrono::milliseconds length, std::chrono::milliseconds start,
                   std::chrono::milliseconds end, std::chrono::milliseconds cursorAtCommit);
    void restore(std::chrono::milliseconds length, std::chrono::milliseconds start,
                 std::chrono::milliseconds end);
    void setTrimMode(bool trimMode);

    TimeCursor* m_cursor;
    TimescaleModel* m_timescale;
    TrimHistory* m_history;
    TrimRegion* m_region;
    QAction* m_trimAction;
    QAction* m_commitAction;
    QAction* m_cancelAction;
    bool m_trimMode = false;
};
