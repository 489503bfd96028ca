#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// Images of the reporter's theme, turned and tinted once and then served from
// QPixmapCache. GUI thread only, as QPixmap is.
namespace NerritPixmaps {

// The image rotated about its centre by angle degrees (clockwise on screen).
QPixmap rotatedPixmap(const QString& file, int angle);

// Tints a template image: per pixel d = blue - red; each new channel is green + the
// colour's channel * d / 255 and the new alpha is alpha * the colour's alpha / 255, so
// grey pixels stay grey and pure blue ones take the colour. Then rotated like
// rotatedPixmap.
QPixmap colourisedPixmap(const QString& file, const QColor& colour, int angle = 0);

// The pixel rule of colourisedPixmap, on premultiplied ARGB32 values.
QRgb colourisePixel(QRgb premultiplied, const QColor& colour);

} // namespace NerritPixmaps
