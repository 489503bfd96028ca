#pragma once

#include <QFont>

enum class FontWeight
{
    Light = 25,
    Normal = 50,
    Bold = 75,
};

// The application's font family at a size step: 0 = 6 pt, 1 = 7.5, 2 = 9 (the application
// font), 3 = 11.25, 4 = 15.75, 5 = 24, 6 = 27; any other step leaves the size unset.
// Light falls back to the regular face where no light face is installed.
QFont quorvelFont(FontWeight weight, int sizeStep);

// The family the builder asks for.
QString quorvelFontFamily();
