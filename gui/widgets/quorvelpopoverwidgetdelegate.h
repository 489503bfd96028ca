#pragma once

#include "widgetdelegate.h"

// The recorder's popover panel: a rounded rectangle in the window colour with the
// outline colour of the style, and no arrow. Margins and hit testing are the plain
// delegate's. GUI thread only.
class QuorvelPopoverWidgetDelegate : public WidgetDelegate
{
public:
    void paint(QPainter* painter, const QPalette& palette, const QRect& rect, ArrowSide side, int arrowOffset,
               HoverHighlight hover, HighlightState highlight) const override;
};
