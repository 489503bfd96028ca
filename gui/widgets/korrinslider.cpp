#include "korrinslider.h"

#include "focusframe.h"
#include "screenscale.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace {

Snapping snappingFor(const QMouseEvent* event)
{
    return event->modifiers() & Qt::AltModifier ? Snapping::Off : Snapping::On;
}

} // namespace

KorrinSlider::KorrinSlider(QWidget* parent) : KorrinSlider(Qt::Horizontal, parent) {}

KorrinSlider::KorrinSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void KorrinSlider::setDefaultValue(int value)
{
    m_defaultValue = value;
    m_markerPosition = -1;
    updateStatusTip();
    update();
}

void KorrinSlider::setHelpText(const QString& text)
{
    m_helpText = text;
}

void KorrinSlider::hideHandleUntilValueChange()
{
    m_handleHidden = true;
    update();
}

void KorrinSlider::updateStatusTip()
{
    setStatusTip(hasDefaultValue()
                     ? tr("Double-click handle for default value. Hold Alt to disable snapping to "
                          "default value.")
                     : QString());
}

QRect KorrinSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

KorrinSlider::Geometry KorrinSlider::geometry() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (orientation() == Qt::Horizontal)
        return {groove.x(), groove.right(), handle.width()};
    return {groove.y(), groove.bottom(), handle.height()};
}

int KorrinSlider::along(const QPoint& point) const
{
    return orientation() == Qt::Horizontal ? point.x() : point.y();
}

bool KorrinSlider::isUpsideDown() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return option.upsideDown;
}

int KorrinSlider::markerPosition() const
{
    if (m_markerPosition != -1 || !hasDefaultValue() || m_defaultValue < minimum() ||
        m_defaultValue > maximum() || minimum() == maximum())
        return m_markerPosition;
    const Geometry g = geometry();
    const int usable = g.end - g.span - g.start + 1;
    const int offset =
        static_cast<int>(qint64(m_defaultValue - minimum()) * usable / (qint64(maximum()) - minimum()));
    // Upside down, the marker is mirrored within the usable length.
    m_markerPosition = isUpsideDown() ? g.start + usable - offset : g.start + offset;
    return m_markerPosition;
}

int KorrinSlider::valueFromPosition(int position, Snapping snapping) const
{
    const Geometry g = geometry();
    const int usable = g.end - g.span - g.start + 1;
    const int marker = markerPosition();
    const int snapDistance = ScreenScale::scaled(5);
    if (snapping == Snapping::On && marker != -1 && marker - snapDistance < position &&
        position < marker + snapDistance)
        return m_defaultValue;

    const bool upsideDown = isUpsideDown();
    const qint64 q = position - g.start;
    const qint64 range = qint64(maximum()) - minimum();
    if (usable <= 0 || q < 1)
        return upsideDown ? maximum() : minimum();
    if (q >= usable)
        return upsideDown ? minimum() : maximum();
    const qint64 v = range < usable
                         ? (q * range * 2 + usable) / (2 * usable)
                         : (q * (range % usable) * 2 + usable) / (2 * usable) + q * (range / usable);
    return static_cast<int>(upsideDown ? maximum() - v : minimum() + v);
}

void KorrinSlider::grabHandle(const QPoint& pointer)
{
    m_pressedControl = Control::Handle;
    m_dragOffset = along(pointer) - along(handleRect().topLeft());
    setRepeatAction(SliderNoAction);
    update(handleRect());
    setSliderDown(true);
}

void KorrinSlider::mousePressEvent(QMouseEvent* event)
{
    // Only a single button starts anything; a second one while dragging is ignored.
    if (minimum() == maximum() || (event->buttons() ^ event->button())) {
        event->ignore();
        return;
    }
    event->accept();
    QStyleOptionSlider option;
    initStyleOption(&option);
    const int absoluteButtons = style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, &option, this);
    const int pageButtons = style()->styleHint(QStyle::SH_Slider_PageSetButtons, &option, this);
    if (event->button() & absoluteButtons) {
        const int centre = along(event->pos()) - geometry().span / 2;
        setSliderPosition(valueFromPosition(centre, snappingFor(event)));
        triggerAction(SliderMove);
        grabHandle(event->pos());
    } else if (event->button() & pageButtons) {
        const QStyle::SubControl hit =
            style()->hitTestComplexControl(QStyle::CC_Slider, &option, event->pos(), this);
        if (hit == QStyle::SC_SliderHandle) {
            grabHandle(event->pos());
        } else if (hit == QStyle::SC_SliderGroove) {
            m_pressedControl = Control::Groove;
            const int pointed = valueFromPosition(along(event->pos()) - geometry().span / 2, Snapping::Off);
            const SliderAction action = pointed > value() ? SliderPageStepAdd : SliderPageStepSub;
            if (pointed != value()) {
                triggerAction(action);
                setRepeatAction(action, 500, 50);
            }
        }
    } else {
        event->ignore();
    }
}

void KorrinSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedControl != Control::Handle) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueFromPosition(along(event->pos()) - m_dragOffset, snappingFor(event)));
}

void KorrinSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedControl == Control::None || event->buttons() != Qt::NoButton) {
        event->ignore();
        return;
    }
    event->accept();
    setRepeatAction(SliderNoAction);
    const Control released = m_pressedControl;
    m_pressedControl = Control::None;
    if (released == Control::Handle)
        setSliderDown(false);
    QStyleOptionSlider option;
    initStyleOption(&option);
    update(style()->subControlRect(
        QStyle::CC_Slider, &option,
        released == Control::Handle ? QStyle::SC_SliderHandle : QStyle::SC_SliderGroove, this));
}

void KorrinSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && hasDefaultValue() && handleRect().contains(event->pos())) {
        event->accept();
        setValue(m_defaultValue);
        return;
    }
    // Elsewhere a double-click is a second press, as on a plain slider.
    mousePressEvent(event);
}

bool KorrinSlider::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !m_helpText.isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QRect handle = handleRect();
        if (handle.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_helpText, this, handle);
            return true;
        }
    }
    return QSlider::event(event);
}

void KorrinSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        updateStatusTip();
    QSlider::changeEvent(event);
}

void KorrinSlider::resizeEvent(QResizeEvent* event)
{
    m_markerPosition = -1;
    QSlider::resizeEvent(event);
}

void KorrinSlider::sliderChange(SliderChange change)
{
    if (change == SliderRangeChange || change == SliderOrientationChange)
        m_markerPosition = -1;
    if (change == SliderValueChange && m_handleHidden) {
        m_handleHidden = false;
        setTracking(true);
    }
    QSlider::sliderChange(change);
}

void KorrinSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);

    const int marker = hasDefaultValue() ? markerPosition() : -1;
    if (marker != -1) {
        const int at = marker + geometry().span / 2;
        painter.setPen(palette().color(QPalette::WindowText));
        if (orientation() == Qt::Horizontal)
            painter.drawLine(at, 0, at, height() - 1);
        else
            painter.drawLine(0, at, width() - 1, at);
    }

    option.subControls = QStyle::SC_SliderGroove;
    if (!m_handleHidden)
        option.subControls |= QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    if (m_pressedControl == Control::Handle) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    // The base style only tints the groove, too faint to find the slider by.
    drawKeyboardFocusFrame(painter, this, rect());
}
