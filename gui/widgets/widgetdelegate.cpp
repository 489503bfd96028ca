#include "widgetdelegate.h"

#include "screenscale.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>

namespace {

WidgetDelegate* s_installedDelegate = nullptr;

} // namespace

WidgetDelegate::~WidgetDelegate() = default;

void WidgetDelegate::setArrowSide(ArrowSide) {}

int WidgetDelegate::arrowDepth()
{
    return ScreenScale::scaled(8);
}

QMargins WidgetDelegate::contentMargins(ArrowSide side, HighlightState) const
{
    const int padding = ScreenScale::scaled(8);
    QMargins margins(padding, padding, padding, padding);
    switch (side) {
    case ArrowSide::Top:
        margins.setTop(padding + arrowDepth());
        break;
    case ArrowSide::Left:
        margins.setLeft(padding + arrowDepth());
        break;
    case ArrowSide::Right:
        margins.setRight(padding + arrowDepth());
        break;
    case ArrowSide::Bottom:
        margins.setBottom(padding + arrowDepth());
        break;
    case ArrowSide::None:
        break;
    }
    return margins;
}

QRect WidgetDelegate::panelRect(const QRect& rect, ArrowSide side)
{
    const int depth = arrowDepth();
    switch (side) {
    case ArrowSide::Top:
        return rect.adjusted(0, depth, 0, 0);
    case ArrowSide::Left:
        return rect.adjusted(depth, 0, 0, 0);
    case ArrowSide::Right:
        return rect.adjusted(0, 0, -depth, 0);
    case ArrowSide::Bottom:
        return rect.adjusted(0, 0, 0, -depth);
    case ArrowSide::None:
        break;
    }
    return rect;
}

bool WidgetDelegate::isOnPanel(const QPoint& point, const QRect& rect, ArrowSide side) const
{
    return panelRect(rect, side).contains(point);
}

void WidgetDelegate::paint(QPainter* painter, const QPalette& palette, const QRect& rect, ArrowSide side,
                           int arrowOffset, HoverHighlight hover, HighlightState highlight) const
{
    const QRectF panel = QRectF(panelRect(rect, side));
    const qreal depth = arrowDepth();
    const QPointF centre = panel.center();
    QPolygonF arrow;
    switch (side) {
    case ArrowSide::Top:
        arrow << QPointF(centre.x() + arrowOffset - depth, panel.top())
              << QPointF(centre.x() + arrowOffset, panel.top() - depth)
              << QPointF(centre.x() + arrowOffset + depth, panel.top());
        break;
    case ArrowSide::Bottom:
        arrow << QPointF(centre.x() + arrowOffset - depth, panel.bottom())
              << QPointF(centre.x() + arrowOffset, panel.bottom() + depth)
              << QPointF(centre.x() + arrowOffset + depth, panel.bottom());
        break;
    case ArrowSide::Left:
        arrow << QPointF(panel.left(), centre.y() + arrowOffset - depth)
              << QPointF(panel.left() - depth, centre.y() + arrowOffset)
              << QPointF(panel.left(), centre.y() + arrowOffset + depth);
        break;
    case ArrowSide::Right:
        arrow << QPointF(panel.right(), centre.y() + arrowOffset - depth)
              << QPointF(panel.right() + depth, centre.y() + arrowOffset)
              << QPointF(panel.right(), centre.y() + arrowOffset + depth);
        break;
    case ArrowSide::None:
        break;
    }
    QPainterPath path;
    path.addRect(panel);
    if (!arrow.isEmpty())
        path.addPolygon(arrow);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, side != ArrowSide::None);
    painter->setPen(Qt::NoPen);
    const bool lit = hover == HoverHighlight::Enabled && highlight == HighlightState::On;
    painter->setBrush(palette.brush(lit ? QPalette::Midlight : QPalette::Window));
    painter->drawPath(path.simplified());
    painter->restore();
}

void WidgetDelegate::setDefaultDelegate(WidgetDelegate* delegate)
{
    s_installedDelegate = delegate;
}

WidgetDelegate* WidgetDelegate::defaultDelegate()
{
    static WidgetDelegate builtIn;
    return s_installedDelegate ? s_installedDelegate : &builtIn;
}
