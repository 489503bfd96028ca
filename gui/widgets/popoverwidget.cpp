#include "popoverwidget.h"

#include "kitaccessibility.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QList<QPointer<PopoverWidget>>& stack()
{
    static QList<QPointer<PopoverWidget>> popovers;
    return popovers;
}

PopoverEventRouting s_routing = PopoverEventRouting::OwnFilter;

// Hands every event of the application to the current popover while any is open.
class ApplicationFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return PopoverWidget::filterApplicationEvent(watched, event);
    }
};

ApplicationFilter* applicationFilter()
{
    static ApplicationFilter filter;
    return &filter;
}

void updateApplicationFilter()
{
    if (!qApp)
        return;
    qApp->removeEventFilter(applicationFilter());
    if (s_routing == PopoverEventRouting::OwnFilter && PopoverWidget::current())
        qApp->installEventFilter(applicationFilter());
}

// A press that a widget ignores travels on to its parents as copies of one event; only
// its first delivery may close a popover, or one click would close the whole stack.
bool isFirstDelivery(const QMouseEvent* press)
{
    struct Seen
    {
        ulong timestamp = 0;
        QPoint globalPos;
        Qt::MouseButton button = Qt::NoButton;
        QEvent::Type type = QEvent::None;
    };
    static Seen last;
    const Seen now{press->timestamp(), press->globalPos(), press->button(), press->type()};
    if (now.timestamp == last.timestamp && now.globalPos == last.globalPos && now.button == last.button &&
        now.type == last.type)
        return false;
    last = now;
    return true;
}

ArrowSide arrowSideFor(Qt::Edge placement)
{
    switch (placement) {
    case Qt::TopEdge:
        return ArrowSide::Bottom;
    case Qt::LeftEdge:
        return ArrowSide::Right;
    case Qt::RightEdge:
        return ArrowSide::Left;
    case Qt::BottomEdge:
        break;
    }
    return ArrowSide::Top;
}

// One axis of the placement. "Before" is above or left of the anchor, "after" below or
// right; lengths run along the axis that the arrow side decides.
struct Span
{
    int start;
    int length;
    bool after;
};

Span placeAcross(int windowLength, int anchorStart, int anchorEnd, bool preferAfter, int minimum,
                 int preferred)
{
    const int roomAfter = windowLength - (anchorEnd + 1);
    const int roomBefore = anchorStart;
    const int preferredRoom = preferAfter ? roomAfter : roomBefore;
    const int otherRoom = preferAfter ? roomBefore : roomAfter;
    bool after = preferAfter;
    if (preferredRoom < minimum || (preferredRoom < preferred && otherRoom > preferredRoom))
        after = !after;
    if (after)
        return {anchorEnd + 1, std::min(preferred, roomAfter), true};
    int start = anchorStart - preferred;
    int length = preferred;
    if (start < 0) {
        start = 0;
        length = anchorStart;
    }
    return {start, length, false};
}

// Centres the popover on the anchor along the other axis, keeping it inside the window.
// Returns the start and, in offset, where the anchor's middle lies from the popover's.
int placeAlong(int windowLength, int anchorStart, int anchorLength, int length, int* offset)
{
    const int centred = anchorStart + (anchorLength - length) / 2;
    int start = centred;
    if (start < 0)
        start = 0;
    if (start + length > windowLength)
        start = windowLength - length;
    *offset = centred - start;
    return start;
}

// content itself when it takes focus, else its first control in the focus chain that
// takes focus by Tab; nullptr when there is none.
QWidget* firstFocusTarget(QWidget* content)
{
    if (content->focusPolicy() != Qt::NoFocus || content->focusProxy())
        return content;
    for (QWidget* w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
        if (content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(content) &&
            w->isEnabled())
            return w;
    }
    return nullptr;
}

} // namespace

PopoverWidget::PopoverWidget(QWidget* window, QWidget* anchor, WidgetDelegate* delegate, HoverHighlight hover)
    : QWidget(window), m_hover(hover), m_anchor(anchor), m_delegate(delegate)
{
    installKitAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    if (hover == HoverHighlight::Enabled)
        setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    anchor->installEventFilter(this);
}

PopoverWidget::~PopoverWidget()
{
    stack().removeAll(this);
    giveBackContent();
    updateApplicationFilter();
}

QPointer<PopoverWidget> showPopover(QWidget* content, QWidget* anchor, const QRect& anchorRect,
                                    Qt::Edge placement, HoverHighlight hover, WidgetDelegate* delegate)
{
    if (!content || !anchor || content->isVisible())
        return nullptr;
    QWidget* window = anchor->window();
    auto* popover =
        new PopoverWidget(window, anchor, delegate ? delegate : WidgetDelegate::defaultDelegate(), hover);
    popover->m_formerParent = content->parentWidget();
    popover->m_hadFormerParent = content->parentWidget() != nullptr;
    popover->m_content = content;
    popover->layout()->addWidget(content);
    content->show();
    if (!content->accessibleName().isEmpty())
        popover->setAccessibleName(content->accessibleName());

    popover->m_preferredSide = arrowSideFor(placement);
    popover->m_arrowSide = popover->m_preferredSide;
    popover->m_delegate->setArrowSide(popover->m_arrowSide);
    popover->layout()->setContentsMargins(
        popover->m_delegate->contentMargins(popover->m_arrowSide, HighlightState::Off));

    popover->m_anchorRect = QRect(anchor->mapTo(window, anchorRect.topLeft()), anchorRect.size());
    popover->placeInWindow();
    popover->show();
    popover->raise();
    stack().append(popover);
    updateApplicationFilter();
    // Keyboard users continue inside the popover: a panel that takes no focus itself hands
    // it to its first control.
    if (QWidget* target = firstFocusTarget(content))
        target->setFocus(Qt::PopupFocusReason);
    return popover;
}

PopoverPlacement PopoverWidget::place(const QSize& windowSize, const QRect& anchorRect,
                                      ArrowSide preferredSide, const QSize& minimumSize,
                                      const QSize& preferredSize, const QSize& currentSize)
{
    PopoverPlacement result;
    const bool vertical = preferredSide == ArrowSide::Top || preferredSide == ArrowSide::Bottom;
    const int windowAcross = vertical ? windowSize.height() : windowSize.width();
    const int anchorStart = vertical ? anchorRect.top() : anchorRect.left();
    const int anchorEnd = vertical ? anchorRect.bottom() : anchorRect.right();
    const int minimumAcross = vertical ? minimumSize.height() : minimumSize.width();
    if (windowAcross - (anchorEnd + 1) < minimumAcross && anchorStart < minimumAcross) {
        result.geometry = QRect(QPoint(0, 0), currentSize);
        return result;
    }
    const bool preferAfter = preferredSide == ArrowSide::Top || preferredSide == ArrowSide::Left;
    const Span across = placeAcross(windowAcross, anchorStart, anchorEnd, preferAfter, minimumAcross,
                                    vertical ? preferredSize.height() : preferredSize.width());

    const int windowAlong = vertical ? windowSize.width() : windowSize.height();
    const int length =
        std::max(std::min(vertical ? preferredSize.width() : preferredSize.height(), windowAlong),
                 vertical ? minimumSize.width() : minimumSize.height());
    const int along =
        placeAlong(windowAlong, vertical ? anchorRect.left() : anchorRect.top(),
                   vertical ? anchorRect.width() : anchorRect.height(), length, &result.arrowOffset);
    if (vertical) {
        result.geometry = QRect(along, across.start, length, across.length);
        result.arrowSide = across.after ? ArrowSide::Top : ArrowSide::Bottom;
    } else {
        result.geometry = QRect(across.start, along, across.length, length);
        result.arrowSide = across.after ? ArrowSide::Left : ArrowSide::Right;
    }
    return result;
}

void PopoverWidget::placeInWindow()
{
    if (!parentWidget())
        return;
    const PopoverPlacement placement =
        place(parentWidget()->size(), m_anchorRect, m_preferredSide, minimumSizeHint(), sizeHint(), size());
    if (placement.arrowSide != m_arrowSide) {
        m_arrowSide = placement.arrowSide;
        m_delegate->setArrowSide(m_arrowSide);
        layout()->setContentsMargins(m_delegate->contentMargins(m_arrowSide, m_highlighted));
    }
    m_arrowOffset = placement.arrowOffset;
    setGeometry(placement.geometry);
}

PopoverWidget* PopoverWidget::current()
{
    auto& popovers = stack();
    popovers.removeAll(nullptr);
    return popovers.isEmpty() ? nullptr : popovers.last().data();
}

int PopoverWidget::openCount()
{
    stack().removeAll(nullptr);
    return stack().size();
}

void PopoverWidget::closeAll()
{
    while (PopoverWidget* popover = current())
        popover->dismiss();
}

void PopoverWidget::setEventRouting(PopoverEventRouting routing)
{
    s_routing = routing;
    updateApplicationFilter();
}

bool PopoverWidget::filterApplicationEvent(QObject* receiver, QEvent* event)
{
    PopoverWidget* popover = current();
    if (!popover)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Presses reach the window first and the widget under the pointer next; the
        // widget's delivery is the one that can be swallowed for the widget alone.
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!receiver->isWidgetType() || !isFirstDelivery(press))
            return false;
        return popover->handlePress(press->globalPos());
    }
    case QEvent::MouseMove:
        if (popover->m_hover == HoverHighlight::Enabled)
            popover->updateHighlight(static_cast<QMouseEvent*>(event)->globalPos());
        return false;
    case QEvent::ShortcutOverride:
        // Escape is the popover's: a window's own Escape shortcut (a dialog's Cancel) would
        // take it first and close the whole window with the user's input.
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        popover->dismiss();
        return true;
    case QEvent::Resize:
    case QEvent::Close:
        if (receiver == popover->parentWidget())
            closeAll();
        return false;
    case QEvent::Wheel: {
        if (!receiver->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(receiver);
        return widget != popover && !popover->isAncestorOf(widget);
    }
    default:
        return false;
    }
}

bool PopoverWidget::handlePress(const QPoint& globalPos)
{
    // A menu or combo list opened from the content is a popup window of its own.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup->geometry().contains(globalPos))
            return false;
    }
    const QPoint inWindow = parentWidget()->mapFromGlobal(globalPos);
    if (geometry().contains(inWindow))
        return false;
    // Swallowing a press on the anchor keeps the anchor from opening the popover again.
    const bool onAnchor = m_anchorRect.contains(inWindow);
    dismiss();
    return onAnchor;
}

void PopoverWidget::updateHighlight(const QPoint& globalPos)
{
    const HighlightState highlight = m_delegate->isOnPanel(mapFromGlobal(globalPos), rect(), m_arrowSide)
                                         ? HighlightState::On
                                         : HighlightState::Off;
    if (highlight == m_highlighted)
        return;
    m_highlighted = highlight;
    layout()->setContentsMargins(m_delegate->contentMargins(m_arrowSide, m_highlighted));
    update();
}

void PopoverWidget::closeDownToThis()
{
    while (PopoverWidget* top = current()) {
        top->dismiss();
        if (top == this)
            break;
    }
}

void PopoverWidget::dismiss()
{
    stack().removeAll(this);
    giveBackContent();
    updateApplicationFilter();
    close();
}

void PopoverWidget::giveBackContent()
{
    if (!m_content || m_content->parentWidget() != this)
        return;
    QWidget* content = m_content;
    m_content = nullptr;
    content->hide();
    content->setParent(m_formerParent);
    // The former parent owned the content; with it gone nobody would.
    if (m_hadFormerParent && !m_formerParent)
        content->deleteLater();
}

bool PopoverWidget::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        placeInWindow();
    return result;
}

bool PopoverWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_anchor && event->type() == QEvent::Hide && stack().contains(this))
        closeDownToThis();
    return QWidget::eventFilter(watched, event);
}

void PopoverWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden with its window, or closed: either way a popover is not shown again.
    if (stack().contains(this)) {
        stack().removeAll(this);
        giveBackContent();
        updateApplicationFilter();
        deleteLater();
    }
}

void PopoverWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_delegate->paint(&painter, palette(), rect(), m_arrowSide, m_arrowOffset, m_hover, m_highlighted);
}
