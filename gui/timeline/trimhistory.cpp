/*
 * Wraps a QUndoStack owned by this object and gives it undo and redo actions with the platform's
 * standard shortcuts; clear and push hand straight to the stack, and updateIcons sets the actions'
 * icons.
 */
#include "trimhistory.h"

#include "iconlookup.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoStack>

TrimHistory::TrimHistory(QObject* parent)
    : QObject(parent), m_stack(new QUndoStack(this)), m_undoAction(m_stack->createUndoAction(this)),
      m_redoAction(m_stack->createRedoAction(this))
{
    m_undoAction->setShortcuts(QKeySequence::Undo);
    m_redoAction->setShortcuts(QKeySequence::Redo);
}

void TrimHistory::clear()
{
    m_stack->clear();
}

void TrimHistory::push(QUndoCommand* command)
{
    m_stack->push(command);
}

void TrimHistory::updateIcons()
{
    m_undoAction->setIcon(lookupIcon(QStringLiteral("undo")));
    m_redoAction->setIcon(lookupIcon(QStringLiteral("redo")));
}
