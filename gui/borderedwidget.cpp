#include "borderedwidget.h"

#include <QPaintEvent>
#include <QPainter>

BorderedWidget::BorderedWidget(QuorvelStyle::ColourRole background, QuorvelStyle::ColourRole border,
                               QWidget* parent)
    : QWidget(parent), m_background(background), m_border(border)
{
}

void BorderedWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QuorvelStyle::colour(m_background));
    const int x = width() - 1;
    if (event->rect().right() >= x) {
        painter.setPen(QuorvelStyle::colour(m_border));
        painter.drawLine(x, 0, x, height() - 1);
    }
}
