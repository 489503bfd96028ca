#pragma once

// Lengths in the interface are designed for 96 dpi and scaled by the primary screen's
// logical dots per inch, measured once.
namespace ScreenScale {

// The factor: logical dpi / 96, or 1 when Qt::AA_Use96Dpi is set or there is no screen.
// GUI thread only.
double factor();

// x scaled and truncated to whole pixels.
int scaled(double x);

// x scaled, kept fractional for painting.
double scaledF(double x);

} // namespace ScreenScale
