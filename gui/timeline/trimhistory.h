#pragma once

#include <QObject>

class QAction;
class QUndoCommand;
class QUndoStack;

// The undo stack of trims with its undo and redo actions. GUI thread only.
class TrimHistory : public QObject
{
    Q_OBJECT

public:
    explicit TrimHistory(QObject* parent = nullptr);

    // Texts are the stack's own: "Undo"/"Redo" followed by the command's text.
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }
    QUndoStack* stack() const { return m_stack; }

    void clear();
    // Takes ownership; the stack runs the command's redo at once.
    void push(QUndoCommand* command);
    void updateIcons();

private:
    QUndoStack* m_stack;
    QAction* m_undoAction;
    QAction* m_redoAction;
};
