/*
 * Runs trim mode and turns a commit into one undoable step. The trim action enters trim mode,
 * which enables commit and cancel; cancel, or Escape caught by an application-wide event filter,
 * leaves it. commit reads the handles, captures the current length and region bounds, and pushes a
 * command whose redo calls applyTrim and whose undo calls restore; both set the timescale to span
 * its whole new length and emit trimStateChanged.
 */
#include "trimstate.h"

#include "genericcommandimpl.h"
#include "iconlookup.h"
#include "timecursor.h"
#include "timescalemodel.h"
#include "trimhistory.h"
#include "trimregion.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

using std::chrono::milliseconds;

TrimState::TrimState(TimeCursor* cursor, TimescaleModel* timescale, QObject* parent)
    : QObject(parent), m_cursor(cursor), m_timescale(timescale), m_history(new TrimHistory(this)),
      m_region(new TrimRegion(timescale, this)), m_trimAction(new QAction(this)),
      m_commitAction(new QAction(this)), m_cancelAction(new QAction(this))
{
    // Filtering at the application sees Escape wherever the focus is; with no application
    // instance, no filter is installed and Escape does nothing here.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);

    // Keypad Enter and Return both commit.
    m_commitAction->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    m_trimAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // Commit and cancel mean something only while the handles are being edited; keeping
    // them disabled otherwise stops Return from committing handles left behind by a cancel.
    m_commitAction->setEnabled(false);
    m_cancelAction->setEnabled(false);

    connect(m_trimAction, &QAction::triggered, this, &TrimState::enterTrimMode);
    connect(m_commitAction, &QAction::triggered, this, &TrimState::commit);
    connect(m_cancelAction, &QAction::triggered, this, &TrimState::leaveTrimMode);

    retranslate();
    updateIcons();
}

void TrimState::retranslate()
{
    m_commitAction->setText(tr("Commit"));
    m_commitAction->setToolTip(tr("Commit"));
    m_cancelAction->setText(tr("Cancel"));
    m_cancelAction->setToolTip(tr("Cancel"));
    m_trimAction->setText(tr("Trim recording"));
    m_trimAction->setToolTip(tr("Trim recording"));
}

void TrimState::updateIcons()
{
    m_commitAction->setIcon(lookupIcon(QStringLiteral("commit")));
    m_cancelAction->setIcon(lookupIcon(QStringLiteral("cancel")));
    m_trimAction->setIcon(lookupIcon(QStringLiteral("trim")));
    m_history->updateIcons();
}

void TrimState::setTrimMode(bool trimMode)
{
    // Repeated calls change and emit nothing.
    if (trimMode == m_trimMode)
        return;
    m_trimMode = trimMode;
    m_commitAction->setEnabled(trimMode);
    m_cancelAction->setEnabled(trimMode);
    emit trimModeChanged(trimMode);
}

void TrimState::enterTrimMode()
{
    setTrimMode(true);
}

void TrimState::leaveTrimMode()
{
    setTrimMode(false);
}

void TrimState::commit()
{
    const milliseconds newStart = m_region->trimIn();
    const milliseconds newEnd = m_region->trimOut();
    const milliseconds newLength = newEnd - newStart;
    // Handles on top of each other would leave nothing to play or save.
    if (newLength >= milliseconds(1) && newLength != m_timescale->length()) {
        // Captured before the push because the stack runs redo at once, which changes the
        // timescale and region these values describe.
        const milliseconds cursorAtCommit = m_cursor->time();
        const milliseconds oldLength = m_timescale->length();
        const milliseconds oldStart = m_region->start();
        const milliseconds oldEnd = m_region->end();
        m_history->push(new GenericCommandImpl(
            tr("Trim"),
            [this, newLength, newStart, newEnd, cursorAtCommit] {
                applyTrim(newLength, newStart, newEnd, cursorAtCommit);
            },
            [this, oldLength, oldStart, oldEnd] { restore(oldLength, oldStart, oldEnd); }));
    }
    // Reached also when nothing was pushed, so committing unchanged handles just leaves trim mode.
    leaveTrimMode();
}

void TrimState::applyTrim(milliseconds length, milliseconds start, milliseconds end,
                          milliseconds cursorAtCommit)
{
    // The kept span becomes the whole timeline, shown from 0 to its length: handles at 2000 and
    // 5000 ms give length 3000 ms and a view of 0 to 3000 ms, while the region is set to the
    // handle times.
    m_timescale->setLength(length);
    m_timescale->setStart(milliseconds(0));
    m_timescale->setEnd(length);
    m_region->setStart(start);
    m_region->setEnd(end);
    // The present time counts as well as the one at the commit: after an undo the cursor
    // may have moved outside the region this redo brings back.
    if (!m_region->contains(cursorAtCommit) || !m_region->contains(m_cursor->time()))
        m_cursor->setTime(start);
    emit trimStateChanged();
}

void TrimState::restore(milliseconds length, milliseconds start, milliseconds end)
{
    // Unlike applyTrim, an undo leaves the cursor where it is.
    m_timescale->setLength(length);
    m_timescale->setStart(milliseconds(0));
    m_timescale->setEnd(length);
    m_region->setStart(start);
    m_region->setEnd(end);
    emit trimStateChanged();
}

void TrimState::reset()
{
    // Leaving first disables commit and cancel before the history and region are cleared.
    leaveTrimMode();
    m_history->clear();
    m_region->reset();
}

bool TrimState::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride comes before shortcuts are matched; accepting it and returning true keeps
    // Escape from reaching any shortcut or widget while trimming.
    if (m_trimMode && event->type() == QEvent::ShortcutOverride) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->matches(QKeySequence::Cancel)) {
            leaveTrimMode();
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
