#include "colourswatches.h"

#include "quorvelstyle.h"
#include "screenscale.h"

#include <QMetaEnum>
#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int columns = 4;
}

ColourSwatches::ColourSwatches(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(tr("Colour roles"));
}

QSize ColourSwatches::swatchSize() const
{
    return {ScreenScale::scaled(190), fontMetrics().height() + ScreenScale::scaled(6)};
}

QSize ColourSwatches::sizeHint() const
{
    const int rows = (QuorvelStyle::Palette::roleCount() + columns - 1) / columns;
    const QSize swatch = swatchSize();
    return {swatch.width() * columns, swatch.height() * rows};
}

void ColourSwatches::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QMetaEnum roles = QMetaEnum::fromType<QuorvelStyle::ColourRole>();
    const QSize swatch = swatchSize();
    const int box = swatch.height() - ScreenScale::scaled(6);
    for (int i = 0; i < roles.keyCount(); ++i) {
        const QRect cell(QPoint((i % columns) * swatch.width(), (i / columns) * swatch.height()), swatch);
        if (!event->rect().intersects(cell))
            continue;
        const QRect square(cell.left(), cell.top() + ScreenScale::scaled(3), box, box);
        painter.fillRect(square, QuorvelStyle::colour(static_cast<QuorvelStyle::ColourRole>(roles.value(i))));
        painter.setPen(QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline));
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(cell.adjusted(box + ScreenScale::scaled(6), 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, QLatin1String(roles.key(i)));
    }
}
