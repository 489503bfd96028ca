#pragma once

#include "widgetdelegate.h"

#include <QPointer>
#include <QWidget>

// Where a popover goes inside its window: its geometry, the side of its arrow and how far
// the arrow sits from the middle of that side so that it still points at the anchor.
struct PopoverPlacement
{
    QRect geometry;
    ArrowSide arrowSide = ArrowSide::None;
    int arrowOffset = 0;
};

class PopoverWidget;

// Shows content in a popover on the placement side of anchorRect (in anchor's
// coordinates) and gives it the focus when it takes focus. The content returns to its
// former parent, hidden, when the popover closes. Returns nullptr, showing nothing, when
// content is already visible. delegate nullptr uses WidgetDelegate::defaultDelegate().
QPointer<PopoverWidget> showPopover(QWidget* content, QWidget* anchor, const QRect& anchorRect,
                                    Qt::Edge placement, HoverHighlight hover = HoverHighlight::Disabled,
                                    WidgetDelegate* delegate = nullptr);

// Who hands the application's events to the current popover: the popover's own
// application event filter, or QuorvelApp::notify through filterApplicationEvent.
enum class PopoverEventRouting
{
    OwnFilter,
    ApplicationNotify,
};

// A panel with an arrow that holds one content widget next to an anchor, inside the
// anchor's window (a child widget, not a window of its own, so that it moves and stacks
// with the window). Popovers close when the user clicks elsewhere, presses Escape, or
// the anchor or the window goes away. All open popovers form one stack; the most recent
// one is current. Created by showPopover. GUI thread only.
class PopoverWidget : public QWidget
{
    Q_OBJECT

public:
    ~PopoverWidget() override;

    ArrowSide arrowSide() const { return m_arrowSide; }
    int arrowOffset() const { return m_arrowOffset; }
    // The anchor's rectangle in the window's coordinates.
    QRect anchorRect() const { return m_anchorRect; }
    QWidget* content() const { return m_content; }
    HighlightState highlight() const { return m_highlighted; }

    // Places a popover with the given size limits next to anchorRect (in the window's
    // coordinates) within a window of windowSize, preferring the arrow on preferredSide,
    // that is the popover on the opposite side of the anchor.
    static PopoverPlacement place(const QSize& windowSize, const QRect& anchorRect, ArrowSide preferredSide,
                                  const QSize& minimumSize, const QSize& preferredSize,
                                  const QSize& currentSize);

    // The most recently shown popover that is still open, or nullptr.
    static PopoverWidget* current();
    static int openCount();
    static void closeAll();

    // Applies the closing rules of the current popover to an event on its way to
    // receiver. Returns true when the event is to be swallowed.
    static bool filterApplicationEvent(QObject* receiver, QEvent* event);
    // OwnFilter (the default) installs an application event filter while popovers are
    // open. The application switches to ApplicationNotify once its notify() calls
    // filterApplicationEvent, so that no event is seen twice.
    static void setEventRouting(PopoverEventRouting routing);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PopoverWidget(QWidget* window, QWidget* anchor, WidgetDelegate* delegate, HoverHighlight hover);

    friend QPointer<PopoverWidget> showPopover(QWidget* content, QWidget* anchor, const QRect& anchorRect,
                                               Qt::Edge placement, HoverHighlight hover,
                                               WidgetDelegate* delegate);

    void placeInWindow();
    void updateHighlight(const QPoint& globalPos);
    // Returns true when the press is to be swallowed.
    bool handlePress(const QPoint& globalPos);
    // Pops this popover and every one above it.
    void closeDownToThis();
    void dismiss();
    void giveBackContent();

    HoverHighlight m_hover;
    HighlightState m_highlighted = HighlightState::Off;
    QPointer<QWidget> m_anchor;
    QRect m_anchorRect;
    ArrowSide m_preferredSide = ArrowSide::None;
    ArrowSide m_arrowSide = ArrowSide::None;
    int m_arrowOffset = 0;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_formerParent;
    bool m_hadFormerParent = false;
    WidgetDelegate* m_delegate;
};
