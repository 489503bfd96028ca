// NerritStyle's drawing and geometry. Straight one-pixel lines are drawn without
// antialiasing; only curves (check marks, circles) are smoothed.

#include "nerritpixmaps.h"
#include "nerritstyle.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyleOption>
#include <QWidget>
#include <qdrawutil.h>

namespace {

const QString imageFolder = QStringLiteral("tvrn:/theme/images/");

// Slice width of the frame images: corners stay unscaled, edges stretch.
constexpr int frameSlice = 4;

bool isMenuFrameWidget(const QWidget* widget)
{
    return widget &&
           (widget->inherits("QComboBoxPrivateContainer") || widget->inherits("ShowMoreComboBoxPopup"));
}

int arrowAngle(QStyle::PrimitiveElement element)
{
    // The image points down.
    switch (element) {
    case QStyle::PE_IndicatorArrowLeft:
        return 90;
    case QStyle::PE_IndicatorArrowUp:
    case QStyle::PE_IndicatorSpinUp:
    case QStyle::PE_IndicatorSpinPlus:
        return 180;
    case QStyle::PE_IndicatorArrowRight:
        return -90;
    default:
        return 0;
    }
}

QPixmap fitted(const QPixmap& pixmap, const QRect& rect)
{
    if (pixmap.width() <= rect.width() && pixmap.height() <= rect.height())
        return pixmap;
    return pixmap.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QColor NerritStyle::frameColour(const QStyleOption* option, const QWidget* widget) const
{
    if (widget && widget->property(invalidProperty).toBool())
        return colour(ColourRole::InvalidInput);
    if (option->state & State_HasFocus && option->state & State_Enabled)
        return focusColour(option->palette);
    return option->palette.color(QPalette::Mid);
}

void NerritStyle::drawFrame(const QRect& rect, const QColor& colour, QPainter* painter) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(colour);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void NerritStyle::drawImageFrame(const QString& file, const QRect& rect, const QPalette& palette,
                                 QPainter* painter) const
{
    const QPixmap image = NerritPixmaps::colourisedPixmap(file, palette.color(QPalette::Mid));
    const QMargins slices(frameSlice, frameSlice, frameSlice, frameSlice);
    qDrawBorderPixmap(painter, rect, slices, image);
}

void NerritStyle::drawArrow(PrimitiveElement element, const QStyleOption* option, QPainter* painter) const
{
    const bool enabled = option->state & State_Enabled;
    const QString file = imageFolder + (enabled ? QStringLiteral("nerrit_arrow.png")
                                                : QStringLiteral("nerrit_arrow_disabled.png"));
    const QColor tint =
        option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const QPixmap pixmap =
        fitted(NerritPixmaps::colourisedPixmap(file, tint, arrowAngle(element)), option->rect);
    const QSize size = pixmap.size() / pixmap.devicePixelRatio();
    painter->drawPixmap(QStyle::alignedRect(option->direction, Qt::AlignCenter, size, option->rect), pixmap);
}

void NerritStyle::drawIndicator(PrimitiveElement element, const QStyleOption* option, QPainter* painter) const
{
    const QPalette& palette = option->palette;
    const int side = qMin(option->rect.width(), option->rect.height());
    const QRect box =
        QStyle::alignedRect(option->direction, Qt::AlignCenter, QSize(side, side), option->rect);
    const bool on = option->state & (State_On | State_NoChange);
    const QColor outline = option->state & (State_HasFocus | State_MouseOver) && option->state & State_Enabled
                               ? focusColour(palette)
                               : palette.color(QPalette::Mid);
    const QColor fill = on && option->state & State_Enabled ? palette.color(QPalette::Highlight)
                                                            : palette.color(QPalette::Base);
    painter->save();
    if (element == PE_IndicatorRadioButton) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(on ? fill : outline);
        painter->setBrush(fill);
        painter->drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.color(QPalette::HighlightedText));
            const qreal dot = side / 3.0;
            painter->drawEllipse(QRectF(box).center(), dot / 2, dot / 2);
        }
    } else {
        painter->fillRect(box, fill);
        drawFrame(box, on ? fill : outline, painter);
        if (option->state & State_NoChange) {
            painter->fillRect(box.adjusted(side / 4, side / 2 - 1, -side / 4, -(side / 2 - 1)),
                              palette.color(QPalette::HighlightedText));
        } else if (on) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(palette.color(QPalette::HighlightedText), qMax(1.5, side / 8.0),
                                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            const QRectF r = QRectF(box).adjusted(side * 0.22, side * 0.25, -side * 0.22, -side * 0.25);
            tick.moveTo(r.left(), r.center().y());
            tick.lineTo(r.left() + r.width() * 0.38, r.bottom());
            tick.lineTo(r.right(), r.top());
            painter->drawPath(tick);
        }
    }
    painter->restore();
}

void NerritStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // Popup frames of combo boxes look like menus.
    if (element == PE_Frame && isMenuFrameWidget(widget))
        element = PE_FrameMenu;
    switch (element) {
    case PE_Frame:
    case PE_FrameLineEdit:
        drawFrame(option->rect, frameColour(option, widget), painter);
        return;
    case PE_FrameDefaultButton:
        return;
    case PE_FrameFocusRect:
        drawFrame(option->rect, focusColour(option->palette), painter);
        return;
    case PE_FrameGroupBox:
        drawImageFrame(imageFolder + QStringLiteral("nerrit_frame_group.png"), option->rect, option->palette,
                       painter);
        return;
    case PE_FrameTabWidget:
        drawImageFrame(imageFolder + QStringLiteral("nerrit_frame_tab_north.png"), option->rect,
                       option->palette, painter);
        return;
    case PE_FrameTabBarBase: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(option->palette.color(QPalette::Mid));
        painter->drawLine(option->rect.bottomLeft(), option->rect.bottomRight());
        painter->restore();
        return;
    }
    case PE_FrameMenu:
        drawFrame(option->rect, option->palette.color(QPalette::Mid), painter);
        return;
    case PE_PanelMenu:
        painter->fillRect(option->rect, option->palette.color(QPalette::Base));
        drawFrame(option->rect, option->palette.color(QPalette::Mid), painter);
        return;
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorSpinUp:
    case PE_IndicatorSpinDown:
    case PE_IndicatorSpinPlus:
    case PE_IndicatorSpinMinus:
        drawArrow(element, option, painter);
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
        drawIndicator(element, option, painter);
        return;
    case PE_IndicatorTabClose: {
        if (!(option->state & State_Enabled))
            return;
        QString state = QStringLiteral("normal");
        if (option->state & State_Sunken)
            state = QStringLiteral("down");
        else if (option->state & (State_MouseOver | State_Raised))
            state = QStringLiteral("hover");
        const QIcon icon(imageFolder + QStringLiteral("close_tab_") + state + QStringLiteral(".svg"));
        icon.paint(painter, option->rect);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void NerritStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const QPalette& palette = option->palette;
    switch (element) {
    case CE_TabBarTabShape: {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (!tab)
            break;
        const bool selected = tab->state & State_Selected;
        const QRect r = tab->rect;
        painter->fillRect(r, palette.color(selected ? QPalette::Base : QPalette::Window));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawLine(r.topRight(), r.bottomRight());
        if (!selected)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (selected) {
            painter->setPen(focusColour(palette));
            painter->drawLine(r.topLeft(), r.topRight());
        }
        painter->restore();
        return;
    }
    case CE_TabBarTabLabel: {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (!tab)
            break;
        const QRect textRect = subElementRect(SE_TabBarTabText, option, widget);
        if (!tab->icon.isNull()) {
            const QSize iconSize = tab->iconSize.isValid() ? tab->iconSize : QSize(16, 16);
            const QRect iconRect(textRect.left() - iconSize.width() - 4,
                                 tab->rect.center().y() - iconSize.height() / 2, iconSize.width(),
                                 iconSize.height());
            tab->icon.paint(painter, iconRect, Qt::AlignCenter,
                            tab->state & State_Enabled ? QIcon::Normal : QIcon::Disabled);
        }
        drawItemText(painter, textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette,
                     tab->state & State_Enabled, tab->text,
                     tab->state & State_Selected ? QPalette::ButtonText : QPalette::WindowText);
        return;
    }
    case CE_ProgressBarGroove:
        painter->fillRect(option->rect, palette.color(QPalette::Base));
        drawFrame(option->rect, palette.color(QPalette::Mid), painter);
        return;
    case CE_ProgressBarContents: {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        if (!bar)
            break;
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        const QRect inner = option->rect.adjusted(1, 1, -1, -1);
        if (range <= 0) {
            // Busy: a quarter of the groove, as nothing tells how far it got.
            painter->fillRect(QRect(inner.topLeft(), QSize(inner.width() / 4, inner.height())),
                              palette.color(QPalette::Highlight));
            return;
        }
        const qint64 done = qBound(qint64(0), qint64(bar->progress) - bar->minimum, range);
        const bool vertical = !(bar->state & State_Horizontal);
        QRect filled = inner;
        if (vertical)
            filled.setTop(inner.bottom() + 1 - int(inner.height() * done / range));
        else
            filled.setWidth(int(inner.width() * done / range));
        painter->fillRect(visualRect(option->direction, inner, filled), palette.color(QPalette::Highlight));
        return;
    }
    case CE_ProgressBarLabel: {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        if (!bar || !bar->textVisible)
            return;
        drawItemText(painter, option->rect, Qt::AlignCenter, palette, bar->state & State_Enabled, bar->text,
                     QPalette::Text);
        return;
    }
    case CE_ToolButtonLabel: {
        // Labels read in the window's text colour, not in the accent of push buttons.
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            QStyleOptionToolButton label(*button);
            label.palette.setColor(QPalette::ButtonText, palette.color(QPalette::WindowText));
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
        break;
    }
    case CE_Splitter: {
        painter->fillRect(option->rect, palette.color(QPalette::Window));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(palette.color(QPalette::Mid));
        const QPoint centre = option->rect.center();
        if (option->state & State_Horizontal)
            painter->drawLine(centre.x(), option->rect.top(), centre.x(), option->rect.bottom());
        else
            painter->drawLine(option->rect.left(), centre.y(), option->rect.right(), centre.y());
        painter->restore();
        return;
    }
    case CE_ToolBar:
        painter->fillRect(option->rect, palette.color(QPalette::Window));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawLine(option->rect.bottomLeft(), option->rect.bottomRight());
        painter->restore();
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect NerritStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    case SE_ProgressBarGroove:
    case SE_ProgressBarContents:
    case SE_ProgressBarLabel:
        return option->rect;
    case SE_TabWidgetTabPane:
        return QProxyStyle::subElementRect(element, option, widget);
    case SE_TabWidgetTabContents:
        // Inside the one-pixel frame of the pane.
        return QProxyStyle::subElementRect(SE_TabWidgetTabPane, option, widget).adjusted(1, 1, -1, -1);
    case SE_TabBarTabLeftButton:
    case SE_TabBarTabRightButton: {
        const QRect base = QProxyStyle::subElementRect(element, option, widget);
        // Centred on the tab's height, which has no shift in this style.
        return QRect(base.left(), option->rect.center().y() - base.height() / 2, base.width(), base.height());
    }
    case SE_TabBarTabText: {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        QRect text = QProxyStyle::subElementRect(element, option, widget);
        if (tab && !tab->icon.isNull()) {
            const int iconWidth = (tab->iconSize.isValid() ? tab->iconSize.width() : 16) + 4;
            text.setLeft(text.left() + iconWidth / 2);
        }
        return text;
    }
    default:
        return QProxyStyle::subElementRect(element, option, widget);
    }
}

void NerritStyle::drawComboBox(const QStyleOptionComplex* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (!combo)
        return QProxyStyle::drawComplexControl(CC_ComboBox, option, painter, widget);
    const bool enabled = option->state & State_Enabled;
    const bool raised = option->state & (State_MouseOver | State_HasFocus);
    const bool sunken = option->state & State_Sunken;
    const QString key = QStringLiteral("$nerrit-combo-%1%2%3%4-%5x%6-%7")
                            .arg(int(raised))
                            .arg(int(sunken))
                            .arg(int(combo->editable))
                            .arg(int(enabled))
                            .arg(option->rect.width())
                            .arg(option->rect.height())
                            .arg(option->palette.cacheKey());
    const qreal ratio = painter->device()->devicePixelRatioF();
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(option->rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter cachePainter(&pixmap);
        QStyleOptionComboBox local(*combo);
        local.rect.moveTo(0, 0);
        const QRect frame = local.rect;
        cachePainter.fillRect(frame,
                              option->palette.color(combo->editable ? QPalette::Base : QPalette::Button));
        drawFrame(frame,
                  raised && enabled ? focusColour(option->palette) : option->palette.color(QPalette::Mid),
                  &cachePainter);
        QStyleOption arrow(local);
        arrow.rect = subControlRect(CC_ComboBox, &local, SC_ComboBoxArrow, widget);
        drawArrow(PE_IndicatorArrowDown, &arrow, &cachePainter);
        cachePainter.end();
        QPixmapCache::insert(key, pixmap);
    }
    painter->drawPixmap(option->rect.topLeft(), pixmap);
}

QRect NerritStyle::groupBoxRect(const QStyleOptionComplex* option, SubControl subControl,
                                const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box)
        return QProxyStyle::subControlRect(CC_GroupBox, option, subControl, widget);
    const QRect r = option->rect;
    const bool checkable = box->subControls & SC_GroupBoxCheckBox;
    const bool flat = box->features & QStyleOptionFrame::Flat;
    const int indicator = pixelMetric(PM_IndicatorWidth, option, widget);
    const int spacing = pixelMetric(PM_CheckBoxLabelSpacing, option, widget);
    const int textWidth = box->fontMetrics.horizontalAdvance(box->text) + 2;
    const int titleHeight = box->text.isEmpty() && !checkable
                                ? 0
                                : qMax(box->fontMetrics.height(), checkable ? indicator : 0) + 2;
    const int titleLeft = r.left() + (flat ? 0 : frameSlice + 2);
    const int labelLeft = titleLeft + (checkable ? indicator + spacing : 0);
    switch (subControl) {
    case SC_GroupBoxCheckBox:
        return checkable ? QRect(titleLeft, r.top() + (titleHeight - indicator) / 2, indicator, indicator)
                         : QRect();
    case SC_GroupBoxLabel:
        return visualRect(option->direction, r, QRect(labelLeft, r.top(), textWidth, titleHeight));
    case SC_GroupBoxFrame:
        return flat ? QRect() : r.adjusted(0, titleHeight / 2, 0, 0);
    case SC_GroupBoxContents: {
        const int margin = flat ? 0 : frameSlice + 2;
        return r.adjusted(margin, titleHeight + (flat ? 4 : 2), -margin, -margin);
    }
    default:
        return QProxyStyle::subControlRect(CC_GroupBox, option, subControl, widget);
    }
}

void NerritStyle::drawGroupBox(const QStyleOptionComplex* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box)
        return QProxyStyle::drawComplexControl(CC_GroupBox, option, painter, widget);
    if (box->subControls & SC_GroupBoxFrame && !(box->features & QStyleOptionFrame::Flat)) {
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(*box);
        frame.rect = groupBoxRect(option, SC_GroupBoxFrame, widget);
        drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    }
    const QRect label = groupBoxRect(option, SC_GroupBoxLabel, widget);
    if (box->subControls & SC_GroupBoxLabel && !box->text.isEmpty()) {
        // The title's own background keeps the frame line from running through it.
        if (!(box->features & QStyleOptionFrame::Flat))
            painter->fillRect(label.adjusted(-2, 0, 2, 0), box->palette.color(QPalette::Window));
        drawItemText(painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->palette,
                     box->state & State_Enabled, box->text, QPalette::WindowText);
    }
    if (box->subControls & SC_GroupBoxCheckBox) {
        QStyleOptionButton check;
        check.QStyleOption::operator=(*box);
        check.rect = groupBoxRect(option, SC_GroupBoxCheckBox, widget);
        check.state &= ~State_HasFocus;
        drawPrimitive(PE_IndicatorCheckBox, &check, painter, widget);
    }
    if (box->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*box);
        const QRect check = groupBoxRect(option, SC_GroupBoxCheckBox, widget);
        focus.rect = (check.isValid() ? check.united(label) : label).adjusted(-2, 0, 2, 0);
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

void NerritStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ComboBox)
        return drawComboBox(option, painter, widget);
    if (control == CC_GroupBox)
        return drawGroupBox(option, painter, widget);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect NerritStyle::scrollBarRect(const QStyleOptionComplex* option, SubControl subControl) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar)
        return {};
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // No line buttons: the slider runs the groove's whole length.
    int sliderLength = length;
    if (range > 0) {
        sliderLength = int(qint64(bar->pageStep) * length / (range + bar->pageStep));
        sliderLength = qBound(qMin(pixelMetric(PM_ScrollBarSliderMin, option), length), sliderLength, length);
    }
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - sliderLength, bar->upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                          : QRect(r.left(), r.top() + from, r.width(), size);
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        return r;
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return {};
    case SC_ScrollBarSlider:
        result = along(start, sliderLength);
        break;
    case SC_ScrollBarSubPage:
        result = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        result = along(start + sliderLength, length - start - sliderLength);
        break;
    default:
        return {};
    }
    return visualRect(bar->direction, r, result);
}

QRect NerritStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl subControl, const QWidget* widget) const
{
    if (control == CC_ScrollBar)
        return scrollBarRect(option, subControl);
    if (control == CC_GroupBox)
        return groupBoxRect(option, subControl, widget);
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}
