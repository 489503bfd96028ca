#include "quorvelfonts.h"

#include <array>

QString quorvelFontFamily()
{
    return QStringLiteral("Noto Sans");
}

QFont quorvelFont(FontWeight weight, int sizeStep)
{
    static constexpr std::array<double, 7> pointSizes = {6.0, 7.5, 9.0, 11.25, 15.75, 24.0, 27.0};
    QFont font(quorvelFontFamily());
    font.setWeight(static_cast<int>(weight));
    if (sizeStep >= 0 && sizeStep < static_cast<int>(pointSizes.size()))
        font.setPointSizeF(pointSizes[static_cast<size_t>(sizeStep)]);
    return font;
}
