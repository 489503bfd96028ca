#pragma once

#include <QBrush>
#include <QPen>
#include <QRectF>

class QPainter;

// Draws rect with corners of radius (unscaled; scaled here), antialiased only when rounded
// so that square one-pixel outlines stay crisp. A pen is kept inside rect by insetting half
// its width. The painter's pen, brush and antialiasing are restored afterwards.
void drawRoundedPanel(QPainter* painter, const QRectF& rect, qreal radius, const QPen& pen,
                      const QBrush& brush);
