#include "nerritpixmaps.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>

namespace NerritPixmaps {

namespace {

int divide255(int value)
{
    // Rounded, also for the negative products of a pixel whose red exceeds its blue.
    return value >= 0 ? (value + 127) / 255 : -((-value + 127) / 255);
}

QImage rotated(const QImage& image, int angle)
{
    if (angle == 0)
        return image;
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal halfWidth = image.width() / 2.0 / image.devicePixelRatio();
    const qreal halfHeight = image.height() / 2.0 / image.devicePixelRatio();
    painter.translate(halfWidth, halfHeight);
    painter.rotate(angle);
    painter.translate(-halfWidth, -halfHeight);
    painter.drawImage(0, 0, image);
    return result;
}

} // namespace

QPixmap rotatedPixmap(const QString& file, int angle)
{
    const QString key = QStringLiteral("$nerrit-rotated-") + file + QString::number(angle);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap::fromImage(rotated(QImage(file), angle));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QRgb colourisePixel(QRgb pixel, const QColor& colour)
{
    const int d = qBlue(pixel) - qRed(pixel);
    const int g = qGreen(pixel);
    const int alpha = divide255(qAlpha(pixel) * colour.alpha());
    const auto channel = [&](int colourChannel) {
        return std::clamp(g + divide255(colourChannel * d), 0, alpha);
    };
    return qRgba(channel(colour.red()), channel(colour.green()), channel(colour.blue()), alpha);
}

QPixmap colourisedPixmap(const QString& file, const QColor& colour, int angle)
{
    const QString key = QStringLiteral("$nerrit-colourised-") + file + QString::number(colour.rgba(), 16) +
                        QString::number(angle);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = colourisePixel(line[x], colour);
    }
    pixmap = QPixmap::fromImage(rotated(image, angle));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace NerritPixmaps
