#include "quorvelpopoverwidgetdelegate.h"

#include "quorvelstyle.h"
#include "screenscale.h"

#include <QPainter>
#include <QPalette>

void QuorvelPopoverWidgetDelegate::paint(QPainter* painter, const QPalette& palette, const QRect& rect,
                                         ArrowSide side, int, HoverHighlight, HighlightState) const
{
    const qreal radius = ScreenScale::scaledF(8);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline));
    painter->setBrush(palette.brush(QPalette::Window));
    // Half a pixel in, so that the one-pixel outline falls on whole pixels.
    painter->drawRoundedRect(QRectF(panelRect(rect, side)).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->restore();
}
