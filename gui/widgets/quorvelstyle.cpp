#include "quorvelstyle.h"

#include "informationpopupbutton.h"
#include "quorvelicons.h"
#include "roundedpanel.h"
#include "screenscale.h"
#include "styleclasses.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

using ScreenScale::scaled;
using ScreenScale::scaledF;

// Spacing of the recorder's controls around their contents, and the width of the arrow
// column of combo and spin boxes.
constexpr double hSpacing = 5;
constexpr double vSpacing = 2.5;
constexpr double arrowWidth = 8;

StyleClass styleClassOf(const QWidget* widget)
{
    return widget ? styleClassFromName(widget->objectName()) : StyleClass::None;
}

void setValidColour(QPalette& palette, QPalette::ColorRole role, const QColor& colour)
{
    if (colour.isValid())
        palette.setColor(role, colour);
}

// An 8 by 4 triangle (scaled) with its flat side on y, pointing up or down from it.
void fillTriangle(QPainter* painter, const QPointF& corner, bool pointsUp, const QColor& colour)
{
    const qreal w = scaledF(8);
    const qreal h = scaledF(4);
    QPainterPath path;
    if (pointsUp) { // corner: bottom-left
        path.moveTo(corner);
        path.lineTo(corner.x() + w, corner.y());
        path.lineTo(corner.x() + w / 2, corner.y() - h);
    } else { // corner: top-left
        path.moveTo(corner);
        path.lineTo(corner.x() + w, corner.y());
        path.lineTo(corner.x() + w / 2, corner.y() + h);
    }
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(path, colour);
    painter->restore();
}

// The arrow column of spin and combo boxes: at the right, inside the vertical spacing.
QRect arrowColumn(const QRect& control)
{
    const int width = scaled(arrowWidth);
    const int right = control.right() - scaled(hSpacing - 1);
    const int top = control.top() + scaled(vSpacing);
    const int bottom = control.bottom() - scaled(vSpacing);
    return QRect(QPoint(right - width + 1, top), QPoint(right, bottom));
}

} // namespace

QuorvelStyle::QuorvelStyle() : QuorvelStyle(QStringLiteral("tvrn:/theme/palette.csv")) {}

QuorvelStyle::QuorvelStyle(const QString& palettePath)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    m_palette.load(palettePath);
}

QuorvelStyle::~QuorvelStyle() = default;

QColor QuorvelStyle::colour(ColourRole role)
{
    const auto* style = qobject_cast<const QuorvelStyle*>(QApplication::style());
    return style ? style->m_palette.colour(role) : QColor();
}

QPalette QuorvelStyle::standardPalette() const
{
    return m_palette.qpalette();
}

void QuorvelStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (!widget)
        return;

    const QPalette& base = m_palette.qpalette();
    const StyleClass styleClass = styleClassOf(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QAbstractItemView* view = combo->view();
        QPalette palette = view->palette();
        setValidColour(palette, QPalette::Highlight, m_palette.colour(ColourRole::ComboBoxBackground));
        setValidColour(palette, QPalette::HighlightedText, m_palette.colour(ColourRole::ComboBoxText));
        view->setPalette(palette);
    } else if (auto* lineEdit = qobject_cast<QLineEdit*>(widget)) {
        QPalette palette = lineEdit->palette();
        palette.setColor(QPalette::Text, base.color(QPalette::ButtonText));
        QColor placeholder = m_palette.colour(ColourRole::CustomPlaceholderText);
        if (placeholder.isValid()) {
            placeholder.setAlphaF(0.6);
            palette.setColor(QPalette::PlaceholderText, placeholder);
        }
        lineEdit->setPalette(palette);
    } else if (qobject_cast<QTextBrowser*>(widget)) {
        QPalette palette = widget->palette();
        setValidColour(palette, QPalette::Base, m_palette.colour(ColourRole::SecondaryBackground));
        widget->setPalette(palette);
    } else if (qobject_cast<QTextEdit*>(widget)) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Text, base.color(QPalette::ButtonText));
        setValidColour(palette, QPalette::Base, m_palette.colour(ColourRole::LineEditBase));
        widget->setPalette(palette);
    } else if (qobject_cast<QToolBar*>(widget)) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::ButtonText, base.color(QPalette::Text));
        widget->setPalette(palette);
    } else if (qobject_cast<QLabel*>(widget) &&
               (styleClass == StyleClass::SubSectionLabel || styleClass == StyleClass::SectionLabel)) {
        const QColor colour = m_palette.colour(
            styleClass == StyleClass::SectionLabel ? ColourRole::SectionLabel : ColourRole::SubSectionLabel);
        QPalette palette = widget->palette();
        setValidColour(palette, QPalette::Text, colour);
        setValidColour(palette, QPalette::WindowText, colour);
        widget->setPalette(palette);
    } else if (styleClass == StyleClass::TransparentSemiScrollArea) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, base.color(QPalette::Window));
        widget->setPalette(palette);
    } else if (auto* information = qobject_cast<InformationPopupButton*>(widget)) {
        information->setIcon(quorvelIcon(QStringLiteral("information"), {QIcon::Normal}));
    }
}

void QuorvelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonTool:
        if (qobject_cast<const QToolButton*>(widget)) {
            drawToolButtonPanel(option, painter, styleClassOf(widget));
            return;
        }
        break;
    case PE_PanelLineEdit:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            frame && frame->lineWidth > 0) {
            drawRoundedPanel(painter, option->rect, 2, QPen(outlineColour(option, FocusFrom::AnyInput), 1),
                             m_palette.colour(ColourRole::LineEditBase));
            return;
        }
        break;
    case PE_FrameLineEdit:
        // Drawn with the panel above.
        return;
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
        if (widget && qobject_cast<const QTabBar*>(widget->parentWidget())) {
            drawScrollArrow(painter, option, element == PE_IndicatorArrowLeft);
            return;
        }
        break;
    case PE_FrameFocusRect:
        // Fusion's is a faint tint of the highlight; this one reads on both themes.
        drawRoundedPanel(painter, option->rect, 2, QPen(m_palette.colour(ColourRole::AccentButton), 1),
                         Qt::NoBrush);
        return;
    case PE_IndicatorRadioButton: {
        const QColor fill = (option->state & State_On) ? m_palette.colour(ColourRole::AccentButton)
                                                       : option->palette.color(QPalette::Window);
        const QRectF circle(option->rect);
        drawRoundedPanel(painter, circle, circle.width() / 2 / ScreenScale::factor(),
                         QPen(outlineColour(option, FocusFrom::Keyboard), 2), fill);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QuorvelStyle::drawScrollArrow(QPainter* painter, const QStyleOption* option, bool pointsLeft) const
{
    const qreal w = scaledF(7);
    const qreal h = scaledF(12);
    const QPointF centre = QRectF(option->rect).center();
    const qreal tip = pointsLeft ? centre.x() - w / 2 : centre.x() + w / 2;
    const qreal base = pointsLeft ? centre.x() + w / 2 : centre.x() - w / 2;
    QPainterPath path;
    path.moveTo(tip, centre.y());
    path.lineTo(base, centre.y() - h / 2);
    path.lineTo(base, centre.y() + h / 2);
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(path, m_palette.colour((option->state & State_Enabled)
                                                 ? ColourRole::AccentButton
                                                 : ColourRole::AccentButtonTextDisabled));
    painter->restore();
}

void QuorvelStyle::drawToolButtonPanel(const QStyleOption* option, QPainter* painter,
                                       StyleClass styleClass) const
{
    const bool enabled = option->state & State_Enabled;
    switch (styleClass) {
    case StyleClass::HyperlinkButton:
        drawRoundedPanel(painter, option->rect, 4, Qt::NoPen,
                         m_palette.colour(ColourRole::SecondaryBackground));
        return;
    case StyleClass::ModalAccentButton:
        if (enabled) {
            drawRoundedPanel(painter, option->rect, 4, Qt::NoPen, m_palette.colour(ColourRole::AccentButton));
            return;
        }
        break;
    case StyleClass::StopButton:
        drawRoundedPanel(painter, option->rect, 4, Qt::NoPen, m_palette.colour(ColourRole::StopButton));
        return;
    case StyleClass::ModalButton:
        break;
    default:
        // Other auto-raise buttons (icons on a page) show a panel only under the pointer,
        // pressed or on.
        if ((option->state & State_AutoRaise) &&
            !(option->state & (State_MouseOver | State_Sunken | State_On)))
            return;
        break;
    }
    drawGradientPanel(painter, option, 4, FocusFrom::Keyboard);
}

void QuorvelStyle::drawGradientPanel(QPainter* painter, const QStyleOption* option, qreal radius,
                                     FocusFrom from) const
{
    const QRect& rect = option->rect;
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, m_palette.colour(ColourRole::ButtonGradientStart));
    gradient.setColorAt(1, m_palette.colour(ColourRole::ButtonGradientStop));
    drawRoundedPanel(painter, rect, radius, QPen(outlineColour(option, from), 1), gradient);
}

QColor QuorvelStyle::outlineColour(const QStyleOption* option, FocusFrom from) const
{
    const bool focus = (option->state & State_HasFocus) &&
                       (from == FocusFrom::AnyInput || (option->state & State_KeyboardFocusChange));
    return m_palette.colour(focus ? ColourRole::AccentButton : ColourRole::Outline);
}

void QuorvelStyle::drawFocusRing(const QStyleOptionComplex* option, QPainter* painter,
                                 StyleClass styleClass) const
{
    if (!(option->state & State_HasFocus) || !(option->state & State_KeyboardFocusChange))
        return;
    switch (styleClass) {
    case StyleClass::ModalAccentButton:
    case StyleClass::StopButton:
        // Filled in the accent or stop colour: the ring goes inside, in their text colour.
        drawRoundedPanel(painter, QRectF(option->rect).adjusted(2, 2, -2, -2), 3,
                         QPen(m_palette.colour(ColourRole::AccentButtonText), 1), Qt::NoBrush);
        return;
    case StyleClass::ModalButton:
    case StyleClass::None:
    case StyleClass::SmallIcon:
    case StyleClass::MediumIcon:
    case StyleClass::LargeIcon:
        // The gradient panel shows the focus in its outline; an auto-raise button has none.
        if (!(option->state & State_AutoRaise) ||
            (option->state & (State_MouseOver | State_Sunken | State_On)))
            return;
        break;
    default:
        break;
    }
    drawRoundedPanel(painter, option->rect, 4, QPen(m_palette.colour(ColourRole::AccentButton), 1),
                     Qt::NoBrush);
}

void QuorvelStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    switch (element) {
    case CE_RadioButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton part = *button;
            part.rect = subElementRect(SE_RadioButtonIndicator, button, widget);
            proxy()->drawPrimitive(PE_IndicatorRadioButton, &part, painter, widget);
            part.rect = subElementRect(SE_RadioButtonContents, button, widget);
            proxy()->drawControl(CE_RadioButtonLabel, &part, painter, widget);
            // The indicator's outline alone cannot show the focus: a checked one is filled
            // in the same accent colour.
            if ((button->state & State_HasFocus) && (button->state & State_KeyboardFocusChange)) {
                QStyleOptionFocusRect frame;
                frame.QStyleOption::operator=(*button);
                proxy()->drawPrimitive(PE_FrameFocusRect, &frame, painter, widget);
            }
            return;
        }
        break;
    case CE_ToolButtonLabel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            QColor text;
            const bool enabled = option->state & State_Enabled;
            switch (styleClassOf(widget)) {
            case StyleClass::ModalAccentButton:
                text = m_palette.colour(enabled ? ColourRole::AccentButtonText
                                                : ColourRole::AccentButtonTextDisabled);
                break;
            case StyleClass::StopButton:
                text = m_palette.colour(ColourRole::AccentButtonText);
                break;
            default:
                break;
            }
            if (text.isValid()) {
                QStyleOptionToolButton label = *button;
                label.palette.setColor(QPalette::ButtonText, text);
                QProxyStyle::drawControl(element, &label, painter, widget);
                return;
            }
        }
        break;
    case CE_ComboBoxLabel:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            if (combo->editable)
                return; // the line edit shows the text
            const QRect field = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
            QRect textRect = field;
            if (!combo->currentIcon.isNull()) {
                const QRect iconRect(field.left(), field.center().y() - combo->iconSize.height() / 2,
                                     combo->iconSize.width(), combo->iconSize.height());
                combo->currentIcon.paint(painter, iconRect, Qt::AlignCenter,
                                         (combo->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled);
                textRect.setLeft(iconRect.right() + 1 + scaled(hSpacing));
            }
            proxy()->drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, combo->palette,
                                  combo->state & State_Enabled, combo->currentText, QPalette::ButtonText);
            return;
        }
        break;
    case CE_ShapedFrame:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            if (frame->frameShape == QFrame::Box || frame->frameShape == QFrame::Panel) {
                drawRoundedPanel(painter, option->rect, frame->frameShape == QFrame::Box ? 6 : 2,
                                 QPen(m_palette.colour(ColourRole::Outline), 1),
                                 option->palette.color(QPalette::Window));
                return;
            }
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect QuorvelStyle::subElementRect(SubElement element, const QStyleOption* option,
                                   const QWidget* widget) const
{
    switch (element) {
    case SE_RadioButtonIndicator: {
        const int side = scaled(10);
        const QRect& r = option->rect;
        return QRect(r.left() + scaled(1), r.top() + (r.height() - side) / 2, side, side);
    }
    case SE_RadioButtonContents: {
        QRect r = option->rect;
        r.setLeft(r.left() + scaled(10 + 4 + 2 * 1));
        return r;
    }
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

void QuorvelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const
{
    switch (control) {
    case CC_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            drawGradientPanel(painter, combo, 2, FocusFrom::Keyboard);
            const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            const QPointF corner(arrow.center().x() + 1 - scaledF(8) / 2,
                                 arrow.center().y() + 1 - scaledF(4) / 2);
            fillTriangle(painter, corner, false, m_palette.colour(ColourRole::AccentButton));
            return;
        }
        break;
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const QRect groove = subControlRect(CC_ScrollBar, bar, SC_ScrollBarGroove, widget);
            painter->fillRect(groove, m_palette.colour(ColourRole::ScrollBarGroove));
            const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
            if (slider.isValid() && bar->maximum > bar->minimum)
                drawRoundedPanel(painter, slider, 4, Qt::NoPen,
                                 m_palette.colour(ColourRole::ScrollBarHandle));
            return;
        }
        break;
    case CC_ToolButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            QStyleOptionToolButton part = *button;
            part.rect = subControlRect(CC_ToolButton, button, SC_ToolButton, widget);
            proxy()->drawPrimitive(PE_PanelButtonTool, &part, painter, widget);
            proxy()->drawControl(CE_ToolButtonLabel, &part, painter, widget);
            drawFocusRing(&part, painter, styleClassOf(widget));
            return;
        }
        break;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            // The spin box's own line edit holds the focus, typed into or tabbed to alike.
            drawGradientPanel(painter, spin, 2, FocusFrom::AnyInput);
            const QColor accent = m_palette.colour(ColourRole::AccentButton);
            const QRect up = subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget);
            const QRect down = subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
            // Corners in pixel edges: the bottom-left corner of the up button is its bottom
            // edge, the top-left one of the down button its top edge.
            fillTriangle(painter, QPointF(up.left(), up.bottom() + 1 - 1), true, accent);
            fillTriangle(painter, QPointF(down.left(), down.top() + 1), false, accent);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect QuorvelStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl subControl, const QWidget* widget) const
{
    const QRect& r = option->rect;
    switch (control) {
    case CC_SpinBox: {
        const QRect column = arrowColumn(r);
        switch (subControl) {
        case SC_SpinBoxUp:
            return QRect(column.left(), column.top(), column.width(), column.height() / 2);
        case SC_SpinBoxDown:
            return QRect(column.left(), column.top() + column.height() / 2, column.width(),
                         column.height() - column.height() / 2);
        case SC_SpinBoxEditField:
            return QRect(QPoint(r.left() + scaled(hSpacing), r.top() + scaled(vSpacing)),
                         QPoint(column.left() - scaled(hSpacing), r.bottom() - scaled(vSpacing)));
        case SC_SpinBoxFrame:
            return r;
        default:
            break;
        }
        break;
    }
    case CC_ComboBox:
        switch (subControl) {
        case SC_ComboBoxArrow:
            return arrowColumn(r);
        case SC_ComboBoxEditField:
            return r.adjusted(scaled(hSpacing), scaled(vSpacing), -scaled(hSpacing + arrowWidth + hSpacing),
                              -scaled(vSpacing));
        case SC_ComboBoxFrame:
            return r;
        default:
            break;
        }
        break;
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
            return scrollBarRect(bar, subControl, widget);
        break;
    default:
        break;
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect QuorvelStyle::scrollBarRect(const QStyleOptionSlider* bar, SubControl subControl,
                                  const QWidget* widget) const
{
    const QRect& r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // No line buttons: the slider moves over the whole groove.
    const int range = bar->maximum - bar->minimum;
    int sliderLength = length;
    if (range > 0) {
        const qint64 proportional = qint64(bar->pageStep) * length / (qint64(range) + bar->pageStep);
        sliderLength = int(
            qBound<qint64>(proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget), proportional, length));
    }
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - sliderLength, bar->upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                          : QRect(r.left(), r.top() + from, r.width(), size);
    };
    switch (subControl) {
    case SC_ScrollBarGroove:
        return r;
    case SC_ScrollBarSlider: {
        const int inset = scaled(2);
        return along(start, sliderLength).adjusted(inset, inset, -inset, -inset);
    }
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + sliderLength, length - start - sliderLength);
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        return {};
    default:
        break;
    }
    return QProxyStyle::subControlRect(CC_ScrollBar, bar, subControl, widget);
}

int QuorvelStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    // Message boxes' buttons would carry the platform's coloured pictures, foreign to both
    // themes; their texts say enough.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int QuorvelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scaled(12);
    case PM_SmallIconSize:
        return scaled(12);
    case PM_ToolBarFrameWidth:
        return 0;
    case PM_TabBarScrollButtonWidth:
        // Fusion's are too narrow to find or hit.
        return scaled(28);
    case PM_ToolBarItemSpacing:
        return scaled(30);
    case PM_ToolBarItemMargin:
        return scaled(17);
    case PM_ButtonIconSize:
        switch (styleClassOf(widget)) {
        case StyleClass::SmallIcon:
            return scaled(18);
        case StyleClass::MediumIcon:
            return scaled(21);
        case StyleClass::LargeIcon:
            return scaled(24);
        default:
            break;
        }
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize QuorvelStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const
{
    switch (type) {
    case CT_ToolButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            const bool hasText = !button->text.isEmpty() && button->toolButtonStyle != Qt::ToolButtonIconOnly;
            if (hasText)
                return contentsSize + QSize(scaled(2 * 12 - 6), scaled(2 * 6.5));
            if (!button->icon.isNull())
                return button->iconSize;
        }
        break;
    case CT_ComboBox: {
        // The combo box measures its texts by their ink, which can be a few pixels narrower
        // than the advance the label is drawn with: the widest advance counts, so that no
        // entry is clipped at its end.
        QSize contents = contentsSize;
        if (const auto* combo = qobject_cast<const QComboBox*>(widget);
            combo && combo->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon) {
            const QFontMetrics metrics(combo->font());
            for (int i = 0; i < combo->count(); ++i)
                contents.setWidth(std::max(contents.width(), metrics.horizontalAdvance(combo->itemText(i))));
        }
        return contents + QSize(scaled(arrowWidth + 10 + 2 * hSpacing), scaled(2 * vSpacing - 2));
    }
    case CT_LineEdit:
        return contentsSize + QSize(0, scaled(2 * vSpacing - 2));
    case CT_SpinBox:
        return contentsSize + QSize(scaled(arrowWidth + 10 + 2 * hSpacing - 5), scaled(2 * vSpacing - 5));
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}
