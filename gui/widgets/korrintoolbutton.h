// KorrinToolButton: the widget kit's tool button, which follows its command's visibility.
#pragma once

#include <QToolButton>

// A tool button that is shown exactly while its default action is visible, so that a
// command hidden by its owner disappears from every page that offers it. An icon-only
// button takes its accessible name from the action's tooltip. GUI thread only.
class KorrinToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit KorrinToolButton(QWidget* parent = nullptr);

protected:
    void actionEvent(QActionEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followDefaultAction();
};
