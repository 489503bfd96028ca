#include "proxywidget.h"

#include <QEvent>
#include <QResizeEvent>

ProxyWidget::ProxyWidget(QWidget* parent) : QWidget(parent) {}

void ProxyWidget::setProxiedWidget(QWidget* child)
{
    Q_ASSERT(!m_child && child);
    m_child = child;
    child->setParent(this);
    child->setGeometry(rect());
    setFocusProxy(child);
    setSizePolicy(child->sizePolicy());
    updateGeometry();
}

QSize ProxyWidget::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

QSize ProxyWidget::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool ProxyWidget::event(QEvent* event)
{
    // The child has no layout to tell; its size hint changes reach us as a layout request.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void ProxyWidget::resizeEvent(QResizeEvent* event)
{
    if (m_child)
        m_child->resize(event->size());
    QWidget::resizeEvent(event);
}
