#include "screenscale.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenScale {

double factor()
{
    static const double value = [] {
        if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
            return 1.0;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return 1.0;
        return qRound(screen->logicalDotsPerInch()) / 96.0;
    }();
    return value;
}

int scaled(double x)
{
    return static_cast<int>(x * factor());
}

double scaledF(double x)
{
    return x * factor();
}

} // namespace ScreenScale
