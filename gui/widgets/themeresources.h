#pragma once

#include <QString>

// The compiled-in themes and fonts, found through the "tvrn:" prefix: the current theme's
// folder ":/" + theme first, the common resources ":/" second, so that a theme folder
// holds only what differs. GUI thread only.
namespace ThemeResources {

QString darkTheme();  // "dark", the default
QString lightTheme(); // "light"

// Makes the compiled-in resources available; call once before apply().
void initialise();

// Points "tvrn:" at theme, falling back to the dark theme for an unknown name.
void apply(const QString& theme);

// Adds every font under "tvrn:/fonts" to the application's font database; a font that
// cannot be read is skipped. Returns how many were added.
int registerFonts();

} // namespace ThemeResources
