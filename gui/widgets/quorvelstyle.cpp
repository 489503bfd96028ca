#include "quorvelstyle.h"

#include <QApplication>
#include <QStyleFactory>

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
}

void QuorvelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QuorvelStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect QuorvelStyle::subElementRect(SubElement element, const QStyleOption* option,
                                   const QWidget* widget) const
{
    return QProxyStyle::subElementRect(element, option, widget);
}

void QuorvelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect QuorvelStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl subControl, const QWidget* widget) const
{
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

int QuorvelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize QuorvelStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const
{
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}
