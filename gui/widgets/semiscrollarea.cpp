#include "semiscrollarea.h"

#include <QDropEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

SemiScrollArea::SemiScrollArea(Qt::Orientation orientation, QWidget* parent)
    : QAbstractScrollArea(parent), m_orientation(orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateRange();
}

QScrollBar* SemiScrollArea::scrollBar() const
{
    return m_orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
}

int SemiScrollArea::lengthOf(const QSize& size) const
{
    return m_orientation == Qt::Vertical ? size.height() : size.width();
}

int SemiScrollArea::viewportLength() const
{
    return lengthOf(viewport()->size());
}

void SemiScrollArea::setWidget(QWidget* widget)
{
    if (widget == m_content)
        return;
    delete m_content;
    m_content = widget;
    if (widget) {
        widget->setParent(viewport());
        widget->move(0, 0);
        widget->installEventFilter(this);
        widget->show();
    }
    layoutContent();
}

void SemiScrollArea::setFillViewport(bool fill)
{
    m_fillViewport = fill;
    layoutContent();
}

void SemiScrollArea::setAutoScroll(bool enabled)
{
    m_autoScroll = enabled;
    if (!enabled)
        stopAutoScroll();
}

void SemiScrollArea::layoutContent()
{
    if (!m_content) {
        updateRange();
        return;
    }
    const QSize viewportSize = viewport()->size();
    const QSize acceptable = QLayout::closestAcceptableSize(m_content, viewportSize);
    int along = lengthOf(acceptable);
    if (m_fillViewport)
        along = std::max(along, viewportLength());
    if (m_orientation == Qt::Vertical)
        m_content->resize(viewportSize.width(), along);
    else
        m_content->resize(along, viewportSize.height());
    updateRange();
}

void SemiScrollArea::updateRange()
{
    QScrollBar* bar = scrollBar();
    const int viewport = viewportLength();
    const int content = m_content ? lengthOf(m_content->size()) : 0;
    // Keeping the current position within range lets content shrink without the view jumping.
    const int maximum = std::max(content, viewport + bar->value()) - viewport;
    bar->setRange(0, std::max(maximum, 0));
    bar->setSingleStep(std::max(viewport / 10, 1));
    bar->setPageStep(viewport);
    m_overscrolled = bar->value() + viewport > content;
    moveContent();
}

void SemiScrollArea::moveContent()
{
    if (!m_content)
        return;
    const int offset = -std::max(scrollBar()->value(), 0);
    m_content->move(m_orientation == Qt::Vertical ? QPoint(0, offset) : QPoint(offset, 0));
}

void SemiScrollArea::scrollContentsBy(int, int)
{
    moveContent();
    if (m_overscrolled)
        updateRange();
}

void SemiScrollArea::ensureVisible(int position, int margin)
{
    QScrollBar* bar = scrollBar();
    const int value = bar->value();
    if (position - margin < value)
        bar->setValue(std::max(0, position - margin));
    else if (position > value + viewportLength() - margin)
        bar->setValue(std::min(bar->maximum(), position + margin - viewportLength()));
}

QSize SemiScrollArea::sizeHint() const
{
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int across = m_content ? (m_orientation == Qt::Vertical ? m_content->sizeHint().width()
                                                                  : m_content->sizeHint().height()) +
                                       frame + bar
                                 : bar + frame + 50;
    return m_orientation == Qt::Vertical ? QSize(across, 100) : QSize(100, across);
}

void SemiScrollArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutContent();
}

bool SemiScrollArea::viewportEvent(QEvent* event)
{
    // A content without a layout of its own reports its size changes to its parent, the
    // viewport.
    if (event->type() == QEvent::LayoutRequest)
        layoutContent();
    return QAbstractScrollArea::viewportEvent(event);
}

void SemiScrollArea::wheelEvent(QWheelEvent* event)
{
    if (m_wheelEnabled)
        QAbstractScrollArea::wheelEvent(event);
    else
        event->ignore();
}

bool SemiScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_content)
        return QAbstractScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::LayoutRequest:
        layoutContent();
        break;
    case QEvent::Resize:
        updateRange();
        break;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_autoScroll && mouse->buttons() != Qt::NoButton)
            autoScrollAt(m_content->mapTo(viewport(), mouse->pos()));
        break;
    }
    case QEvent::DragMove:
        if (m_autoScroll)
            autoScrollAt(m_content->mapTo(viewport(), static_cast<QDragMoveEvent*>(event)->pos()));
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::DragLeave:
    case QEvent::Drop:
        stopAutoScroll();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void SemiScrollArea::autoScrollAt(const QPoint& viewportPos)
{
    const int at = m_orientation == Qt::Vertical ? viewportPos.y() : viewportPos.x();
    if (at < m_edgeMargin)
        startAutoScroll(Direction::Backward);
    else if (at > viewportLength() - m_edgeMargin)
        startAutoScroll(Direction::Forward);
    else
        stopAutoScroll();
}

void SemiScrollArea::startAutoScroll(Direction direction)
{
    m_direction = direction;
    if (m_timerId == -1)
        m_timerId = startTimer(100, Qt::CoarseTimer);
}

void SemiScrollArea::stopAutoScroll()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
}

void SemiScrollArea::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return QAbstractScrollArea::timerEvent(event);
    QScrollBar* bar = scrollBar();
    const bool forward = m_direction == Direction::Forward;
    bar->setValue(bar->value() + (forward ? m_autoScrollStep : -m_autoScrollStep));
    if (bar->value() == (forward ? bar->maximum() : bar->minimum()))
        stopAutoScroll();
}
