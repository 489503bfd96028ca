/*
 * Wraps a pair of callables as an undo step; redo and undo each call theirs only when it is set,
 * so an empty one makes that direction do nothing.
 */
#include "genericcommandimpl.h"

GenericCommandImpl::GenericCommandImpl(const QString& text, std::function<void()> redo,
                                       std::function<void()> undo, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_redo(std::move(redo)), m_undo(std::move(undo))
{
}

void GenericCommandImpl::redo()
{
    if (m_redo)
        m_redo();
}

void GenericCommandImpl::undo()
{
    if (m_undo)
        m_undo();
}
