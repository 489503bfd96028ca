#pragma once

#include <QMargins>
#include <QRect>

class QPainter;
class QPalette;
class QPoint;

// The side of a popover's panel that carries the arrow pointing at the anchor. The values
// are flags so that delegates can test several sides at once.
enum class ArrowSide
{
    None = 0,
    Top = 1,
    Left = 2,
    Right = 4,
    Bottom = 8,
};

// Whether a popover lights up while the pointer is over its panel.
enum class HoverHighlight
{
    Disabled,
    Enabled,
};

enum class HighlightState
{
    Off,
    On,
};

// Draws a popover's panel and decides its margins and shape. The default delegate paints
// a plain panel with an arrow; the application installs a themed one with
// setDefaultDelegate. GUI thread only.
class WidgetDelegate
{
public:
    virtual ~WidgetDelegate();

    // Told when a popover's arrow moves to another side, before it is painted there.
    virtual void setArrowSide(ArrowSide side);
    // The room around the content: the panel's padding plus the arrow's depth on its side.
    virtual QMargins contentMargins(ArrowSide side, HighlightState highlight) const;
    // Whether point (in the popover's coordinates) lies on the panel of a popover of rect.
    virtual bool isOnPanel(const QPoint& point, const QRect& rect, ArrowSide side) const;
    // rect is the popover's whole rectangle; the arrow sits arrowOffset pixels from the
    // middle of its side (negative towards the left or top).
    virtual void paint(QPainter* painter, const QPalette& palette, const QRect& rect, ArrowSide side,
                       int arrowOffset, HoverHighlight hover, HighlightState highlight) const;

    // The panel without the arrow.
    static QRect panelRect(const QRect& rect, ArrowSide side);
    // Depth of the arrow, in pixels.
    static int arrowDepth();

    // The delegate of popovers that are given none. nullptr restores the built-in one;
    // the caller keeps ownership and outlives every popover using it.
    static void setDefaultDelegate(WidgetDelegate* delegate);
    static WidgetDelegate* defaultDelegate();
};
