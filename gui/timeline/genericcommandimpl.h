#pragma once

#include <QUndoCommand>

#include <functional>

// An undo step made of two closures. It keeps no id, so commands never merge and each
// push is its own step.
class GenericCommandImpl : public QUndoCommand
{
public:
    GenericCommandImpl(const QString& text, std::function<void()> redo, std::function<void()> undo,
                       QUndoCommand* parent = nullptr);

    void redo() override;
    void undo() override;

private:
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};
