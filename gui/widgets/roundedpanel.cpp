#include "roundedpanel.h"

#include "screenscale.h"

#include <QPainter>

void drawRoundedPanel(QPainter* painter, const QRectF& rect, qreal radius, const QPen& pen,
                      const QBrush& brush)
{
    const QPen oldPen = painter->pen();
    const QBrush oldBrush = painter->brush();
    const bool oldAntialiasing = painter->testRenderHint(QPainter::Antialiasing);

    const qreal r = ScreenScale::scaledF(radius);
    QRectF area = rect;
    if (pen.style() != Qt::NoPen) {
        const qreal width = qMax<qreal>(pen.widthF(), 1.0);
        if (r > 0)
            area.adjust(width / 2, width / 2, -width / 2, -width / 2);
        else // aliased: the outline covers the pixels from the top-left corner
            area.adjust(0, 0, -width, -width);
    }
    painter->setRenderHint(QPainter::Antialiasing, r > 0);
    painter->setPen(pen);
    painter->setBrush(brush);
    if (r > 0)
        painter->drawRoundedRect(area, r, r);
    else
        painter->drawRect(area);

    painter->setPen(oldPen);
    painter->setBrush(oldBrush);
    painter->setRenderHint(QPainter::Antialiasing, oldAntialiasing);
}
