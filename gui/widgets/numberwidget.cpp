#include "numberwidget.h"

#include "kitaccessibility.h"
#include "quorvelstyle.h"
#include "screenscale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

NumberWidget::NumberWidget(unsigned int number, QWidget* parent) : QWidget(parent), m_number(number)
{
    installKitAccessibility();
    setAccessibleName(QString::number(number));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NumberWidget::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::number(m_number))));
    const int height = static_cast<int>(std::ceil(metrics.height()));
    const int side = std::max(width, height) + ScreenScale::scaled(2 * 13);
    return QSize(side, side);
}

QSize NumberWidget::minimumSizeHint() const
{
    return sizeHint();
}

void NumberWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QuorvelStyle::colour(QuorvelStyle::ColourRole::NumberWidget);
    // Without the recorder's style there is no role colour; the button colour keeps the
    // circle distinct from the window.
    if (!fill.isValid())
        fill = palette().color(QPalette::Button);
    const QRect circle(QPoint(0, 0), sizeHint());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
}
