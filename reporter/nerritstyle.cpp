#include "nerritstyle.h"

#include "nerritpixmaps.h"
#include "specialvaluetextselector.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QScreen>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextCharFormat>
#include <QToolButton>

#include <cmath>

namespace {

const QString arrowImage = QStringLiteral("tvrn:/theme/images/nerrit_arrow.png");

} // namespace

const char* const NerritStyle::invalidProperty = "invalidInput";

NerritStyle::NerritStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    m_palette.load(QStringLiteral("tvrn:/theme/palette.csv"));
    m_leftArrowIcon = QIcon(NerritPixmaps::rotatedPixmap(arrowImage, 90));
    m_rightArrowIcon = QIcon(NerritPixmaps::rotatedPixmap(arrowImage, -90));
}

NerritStyle::~NerritStyle() = default;

void NerritStyle::setInvalid(QWidget* widget, bool invalid)
{
    if (widget->property(invalidProperty).toBool() == invalid)
        return;
    widget->setProperty(invalidProperty, invalid);
    // The text colour of a line edit is set while polishing.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

int NerritStyle::scaled(int n)
{
    static const int dpi = [] {
        if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi) || !QGuiApplication::primaryScreen())
            return 96;
        return int(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    }();
    return n * dpi / 96;
}

QColor NerritStyle::focusColour(const QPalette& palette)
{
    const QColor colour = palette.color(QPalette::Highlight).darker(125);
    if (colour.value() <= 160)
        return colour;
    return QColor::fromHsl(colour.hslHue(), colour.hslSaturation(), 160, colour.alpha());
}

QPalette NerritStyle::standardPalette() const
{
    return m_palette.qpalette();
}

void NerritStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (widget->inherits("SegmentedControl")) {
        // Segments sit on the input colour, framed like the other inputs.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Button, m_palette.qpalette().color(QPalette::Base));
        palette.setColor(QPalette::ButtonText, m_palette.qpalette().color(QPalette::Text));
        widget->setPalette(palette);
    } else if (auto* toolButton = qobject_cast<QToolButton*>(widget)) {
        toolButton->setFocusPolicy(Qt::StrongFocus);
    } else if (qobject_cast<QTabBar*>(widget)) {
        widget->setAttribute(Qt::WA_Hover);
    } else if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
        calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
        QTextCharFormat weekend;
        weekend.setForeground(m_palette.qpalette().color(QPalette::Text));
        calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
        calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    } else if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(widget)) {
        if (!spinBox->specialValueText().isEmpty())
            SpecialValueTextSelector::install(spinBox);
    } else if (auto* lineEdit = qobject_cast<QLineEdit*>(widget)) {
        QPalette palette = lineEdit->palette();
        const bool invalid = lineEdit->property(invalidProperty).toBool();
        palette.setColor(QPalette::Text, invalid ? colour(ColourRole::InvalidInput)
                                                 : m_palette.qpalette().color(QPalette::Text));
        lineEdit->setPalette(palette);
    }
}

void NerritStyle::unpolish(QWidget* widget)
{
    if (qobject_cast<QTabBar*>(widget))
        widget->setAttribute(Qt::WA_Hover, false);
    QProxyStyle::unpolish(widget);
}

int NerritStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The style's own metrics, numbered from PM_CustomBase.
    if (metric == PM_CustomBase)
        return 14;
    if (int(metric) == int(PM_CustomBase) + 1)
        return 8;
    switch (metric) {
    case PM_DefaultFrameWidth:
        return 1;
    case PM_ScrollBarExtent:
        return scaled(14);
    case PM_ScrollBarSliderMin:
        return scaled(10);
    case PM_TabBarTabOverlap:
        return -2;
    case PM_TabBarTabHSpace:
    case PM_TabCloseIndicatorWidth:
    case PM_TabCloseIndicatorHeight:
        return 12;
    case PM_TabBarTabVSpace:
        return 17;
    case PM_TabBarBaseHeight:
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarTabShiftVertical:
        return 0;
    case PM_TabBarBaseOverlap:
        return 4;
    case PM_SplitterWidth:
        return scaled(4);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int NerritStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_EtchDisabledText:
    case SH_DitherDisabledText:
    case SH_Menu_SubMenuPopupDelay:
        return 0;
    case SH_TabBar_Alignment:
        return Qt::AlignHCenter | Qt::AlignBottom;
    case SH_TabBar_PreferNoArrows:
        return 1;
    case SH_Slider_AbsoluteSetButtons:
        return Qt::LeftButton;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QSize NerritStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_SpinBox)
        result.rheight() -= 1;
    return result;
}

QIcon NerritStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                const QWidget* widget) const
{
    switch (standardIcon) {
    case SP_MessageBoxInformation:
        return QIcon(QStringLiteral("tvrn:/theme/images/nerrit_mb_information.svg"));
    case SP_MessageBoxWarning:
        return QIcon(QStringLiteral("tvrn:/icons/issue_warning"));
    case SP_MessageBoxCritical:
        return QIcon(QStringLiteral("tvrn:/theme/images/nerrit_mb_critical.svg"));
    case SP_MessageBoxQuestion:
        return QIcon(QStringLiteral("tvrn:/icons/help_questionmark.svg"));
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(QStringLiteral("tvrn:/icons/view_more.svg"));
    case SP_ArrowLeft:
        return m_leftArrowIcon;
    case SP_ArrowRight:
        return m_rightArrowIcon;
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}
