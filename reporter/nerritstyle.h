// NerritStyle: the crash reporter's style.
#pragma once

#include "nerritpalette.h"

#include <QIcon>
#include <QProxyStyle>

// The crash reporter's look: Fusion with the colours of the theme's "palette.csv", our own
// images for arrows, frames and close buttons, and adjusted metrics and hints. Installed
// once at start-up; GUI thread only.
class NerritStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // The reporter's one colour of its own: the outline of an input the user must correct.
    enum class ColourRole
    {
        InvalidInput
    };
    Q_ENUM(ColourRole)

    // A widget with this property set to true is drawn as needing correction.
    static const char* const invalidProperty;
    // Sets the property and refreshes the widget's look.
    static void setInvalid(QWidget* widget, bool invalid);

    NerritStyle();
    ~NerritStyle() override;

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    QPalette standardPalette() const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    QColor colour(ColourRole role) const { return m_palette.colour(role); }

    // n * logical dots per inch / 96, truncated; 96 dpi with Qt::AA_Use96Dpi or without a
    // screen. The dots per inch are read once.
    static int scaled(int n);
    // The palette's highlight 25 % darker, its lightness capped at 160.
    static QColor focusColour(const QPalette& palette);

private:
    void drawFrame(const QRect& rect, const QColor& colour, QPainter* painter) const;
    void drawImageFrame(const QString& file, const QRect& rect, const QPalette& palette,
                        QPainter* painter) const;
    void drawArrow(PrimitiveElement element, const QStyleOption* option, QPainter* painter) const;
    void drawIndicator(PrimitiveElement element, const QStyleOption* option, QPainter* painter) const;
    void drawComboBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void drawGroupBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    QRect scrollBarRect(const QStyleOptionComplex* option, SubControl subControl) const;
    QRect groupBoxRect(const QStyleOptionComplex* option, SubControl subControl, const QWidget* widget) const;
    QColor frameColour(const QStyleOption* option, const QWidget* widget) const;

    NerritPalette<ColourRole> m_palette;
    QIcon m_leftArrowIcon;
    QIcon m_rightArrowIcon;
};
