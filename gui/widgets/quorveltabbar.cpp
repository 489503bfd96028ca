#include "quorveltabbar.h"

#include "focusframe.h"
#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "screenscale.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

namespace {

// A rectangle with its top corners rounded.
QPainterPath topRoundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.moveTo(rect.bottomLeft());
    path.lineTo(rect.left(), rect.top() + radius);
    path.quadTo(rect.topLeft(), QPointF(rect.left() + radius, rect.top()));
    path.lineTo(rect.right() - radius, rect.top());
    path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + radius));
    path.lineTo(rect.bottomRight());
    path.closeSubpath();
    return path;
}

int stripHeight()
{
    return ScreenScale::scaled(5);
}

} // namespace

QuorvelTabBar::QuorvelTabBar(QWidget* parent) : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(false);
    setFont(quorvelFont(FontWeight::Normal, 2));
}

QSize QuorvelTabBar::tabSizeHint(int index) const
{
    const QSize base = QTabBar::tabSizeHint(index);
    const int lineHeight = ScreenScale::scaled(std::ceil(fontMetrics().lineSpacing()));
    const int height = lineHeight + 2 * ScreenScale::scaled(3) + stripHeight();
    return QSize(base.width() + (index == 0 ? ScreenScale::scaled(3) : 0), height);
}

QSize QuorvelTabBar::sizeHint() const
{
    const QSize hint = QTabBar::sizeHint();
    return QSize(hint.width(), hint.height() + stripHeight());
}

QSize QuorvelTabBar::minimumSizeHint() const
{
    const QSize hint = QTabBar::minimumSizeHint();
    return QSize(hint.width(), hint.height() + stripHeight());
}

void QuorvelTabBar::paintEvent(QPaintEvent* event)
{
    using Role = QuorvelStyle::ColourRole;
    QPainter painter(this);
    painter.fillRect(event->rect(), QuorvelStyle::colour(Role::TabBarBackground));
    const int count = this->count();
    if (count == 0)
        return;
    const qreal radius = ScreenScale::scaledF(10);
    const int current = currentIndex();

    painter.setRenderHint(QPainter::Antialiasing);
    QRect all;
    for (int i = 0; i < count; ++i)
        all |= tabRect(i);
    painter.fillPath(topRoundedPath(all, radius), QuorvelStyle::colour(Role::TabBarInactiveTab));

    const int inset = ScreenScale::scaled(4);
    for (int i = 0; i < count; ++i) {
        if (i == current)
            continue;
        const QRect r = tabRect(i);
        if (i != count - 1 && i != current - 1) {
            // A straight one-pixel line: drawn without antialiasing.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QuorvelStyle::colour(Role::TabBarDivider));
            painter.drawLine(r.right(), r.top() + inset, r.right(), r.bottom() - inset);
            painter.setRenderHint(QPainter::Antialiasing);
        }
        painter.setPen(QuorvelStyle::colour(Role::TabBarText));
        painter.drawText(r.adjusted(0, 0, 0, -stripHeight()), Qt::AlignCenter, tabText(i));
    }
    if (current >= 0) {
        const QRect r = tabRect(current);
        painter.fillPath(topRoundedPath(r, radius), QuorvelStyle::colour(Role::TabBarCurrentTab));
        painter.setPen(QuorvelStyle::colour(Role::TabBarText));
        painter.drawText(r.adjusted(0, 0, 0, -stripHeight()), Qt::AlignCenter, tabText(current));
        const int margin = ScreenScale::scaled(3);
        drawKeyboardFocusFrame(painter, this,
                               r.adjusted(margin, margin, -margin, -stripHeight() - margin + 1));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, height() - stripHeight(), width(), stripHeight()),
                     QuorvelStyle::colour(Role::TabBarCurrentTab));
    // The scroll buttons stand on the bar, not on the tabs scrolled under them.
    for (const QToolButton* button : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (button->isVisible())
            painter.fillRect(button->geometry(), QuorvelStyle::colour(Role::TabBarBackground));
    }
}
