#include "errorablewidgetframe.h"

#include "quorvelstyle.h"
#include "screenscale.h"

#include <QPainter>

#include <algorithm>

ErrorableWidgetFrame::ErrorableWidgetFrame(QWidget* parent) : QFrame(parent) {}

ErrorableWidgetFrame::~ErrorableWidgetFrame()
{
    // Our children are deleted after the registrations; they must not reach them.
    for (const auto& registration : m_registrations)
        disconnect(registration.first, &QObject::destroyed, this, nullptr);
}

bool ErrorableWidgetFrame::registerWidgets(int errorId, const QList<QWidget*>& widgets)
{
    const bool anyRegistered = std::any_of(widgets.begin(), widgets.end(),
                                           [this](QWidget* widget) { return m_registrations.count(widget); });
    if (anyRegistered)
        return false;
    for (QWidget* widget : widgets) {
        m_registrations[widget] = errorId;
        connect(widget, &QObject::destroyed, this, [this, widget] { m_registrations.erase(widget); });
    }
    return true;
}

std::optional<int> ErrorableWidgetFrame::errorOf(QWidget* widget) const
{
    const auto found = m_registrations.find(widget);
    if (found == m_registrations.end())
        return std::nullopt;
    return found->second;
}

void ErrorableWidgetFrame::setError(int errorId, ErrorState state)
{
    if (state == ErrorState::Active)
        m_activeErrors.insert(errorId);
    else
        m_activeErrors.erase(errorId);
}

QList<QRect> ErrorableWidgetFrame::outlineRects() const
{
    QList<QRect> rects;
    for (const int error : m_activeErrors) {
        QRect united;
        for (const auto& [widget, id] : m_registrations) {
            if (id == error && isAncestorOf(widget))
                united |= QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
        }
        if (!united.isNull())
            rects.append(united.adjusted(-2, -2, 2, 2));
    }
    return rects;
}

void ErrorableWidgetFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_activeErrors.empty())
        return;
    QColor red = QuorvelStyle::colour(QuorvelStyle::ColourRole::StopButton);
    // Without the recorder's style (tests, tools) there is no red role; BrightText is the
    // palette's warning-like colour, and Highlight keeps the outline visible if it is unset.
    if (!red.isValid())
        red = palette().color(QPalette::BrightText);
    if (!red.isValid())
        red = palette().color(QPalette::Highlight);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(red);
    painter.setBrush(Qt::NoBrush);
    const qreal radius = ScreenScale::scaledF(4);
    for (const QRect& rect : outlineRects())
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
