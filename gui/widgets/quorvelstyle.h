#pragma once

#include "nerritpalette.h"
#include "styleclasses.h"

#include <QProxyStyle>
#include <QStyleOption>

// The recorder's look: Fusion with the colours of the current theme's "palette.csv", the
// object-name style classes (styleclasses.h) and the recorder's own geometry. A new
// instance is installed on every theme change; the application owns it. GUI thread only.
class QuorvelStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // The program's own colours, read by custom painters. Values and order are fixed: the
    // palette files name them by key.
    enum class ColourRole
    {
        AccentButton,
        AccentButtonText,
        AccentButtonTextDisabled,
        ButtonGradientStart,
        ButtonGradientStop,
        ChannelCellBackground,
        ChannelCellShading,
        ChannelSelection,
        ComboBoxBackground,
        ComboBoxText,
        CustomPlaceholderText,
        LineEditBase,
        ListItemBase,
        ListItemAlternate,
        NumberWidget,
        Outline,
        PageBorderDark,
        PageBorderLight,
        ScrollBarGroove,
        ScrollBarHandle,
        SectionLabel,
        SecondaryBackground,
        StopButton,
        SubSectionLabel,
        TabBarBackground,
        TabBarCurrentTab,
        TabBarDivider,
        TabBarInactiveTab,
        TabBarText,
        TimelineCursor,
        TimescaleHover,
        Trace1,
        Trace2,
        Trace3,
        Trace4,
        Trace5,
        Trace6,
        Trace7,
        Trace8,
        TrimControl,
        WelcomeBarBackground,
    };
    Q_ENUM(ColourRole)

    // The QPalette installed as the application palette and the table of ColourRole colours.
    class Palette : public NerritPalette<ColourRole>
    {
    };

    // Loads "tvrn:/theme/palette.csv", so the search path of the theme must be set first.
    QuorvelStyle();
    // Loads palettePath instead (tests, tools).
    explicit QuorvelStyle(const QString& palettePath);
    ~QuorvelStyle() override;

    const Palette& colourPalette() const { return m_palette; }

    // role in the application's installed QuorvelStyle; invalid when another style is
    // installed. GUI thread only.
    static QColor colour(ColourRole role);

    QPalette standardPalette() const override;

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;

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
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;

private:
    void drawToolButtonPanel(const QStyleOption* option, QPainter* painter, StyleClass styleClass) const;
    // The scroll buttons of a tab bar: a triangle large enough to see and aim at.
    void drawScrollArrow(QPainter* painter, const QStyleOption* option, bool pointsLeft) const;
    // The outline of a framed control: AccentButton while it has the focus (for controls
    // reached by click as well as by keyboard) or only while the keyboard moved the focus.
    enum class FocusFrom
    {
        AnyInput,
        Keyboard,
    };
    QColor outlineColour(const QStyleOption* option, FocusFrom from) const;
    // The default button look over option's rect: a vertical gradient outlined as
    // outlineColour says.
    void drawGradientPanel(QPainter* painter, const QStyleOption* option, qreal radius, FocusFrom from) const;
    // A focus ring for tool buttons whose panel has no outline of its own.
    void drawFocusRing(const QStyleOptionComplex* option, QPainter* painter, StyleClass styleClass) const;
    QRect scrollBarRect(const QStyleOptionSlider* bar, SubControl subControl, const QWidget* widget) const;

    Palette m_palette;
};
