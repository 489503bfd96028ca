#include "korrintoolbutton.h"

#include <QAction>
#include <QActionEvent>

KorrinToolButton::KorrinToolButton(QWidget* parent) : QToolButton(parent) {}

void KorrinToolButton::actionEvent(QActionEvent* event)
{
    QToolButton::actionEvent(event);
    if (event->action() == defaultAction() &&
        (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded))
        followDefaultAction();
}

bool KorrinToolButton::event(QEvent* event)
{
    const bool result = QToolButton::event(event);
    if (event->type() == QEvent::Polish)
        followDefaultAction();
    return result;
}

void KorrinToolButton::followDefaultAction()
{
    const QAction* action = defaultAction();
    if (!action)
        return;
    // A screen reader has nothing to read on an icon-only button but its tooltip.
    if (toolButtonStyle() == Qt::ToolButtonIconOnly)
        setAccessibleName(action->toolTip());
    if (isVisibleTo(parentWidget()) != action->isVisible())
        setVisible(action->isVisible());
}
