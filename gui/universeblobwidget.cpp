#include "universeblobwidget.h"

#include "quorvelstyle.h"
#include "screenscale.h"

#include <QPainter>

namespace {
constexpr int kFadeStepMs = 250;
constexpr int kFadeStep = 30;
} // namespace

UniverseBlobWidget::UniverseBlobWidget(int side, QWidget* parent) : QWidget(parent)
{
    setMinimumSize(ScreenScale::scaled(side), ScreenScale::scaled(side));
    m_timer.setInterval(kFadeStepMs);
    connect(&m_timer, &QTimer::timeout, this, &UniverseBlobWidget::fade);
}

QSize UniverseBlobWidget::sizeHint() const
{
    return minimumSize();
}

void UniverseBlobWidget::pulse()
{
    m_timer.start();
    m_opacity = 255;
    update();
}

void UniverseBlobWidget::fade()
{
    // 255 falls to 15 in eight steps, then to 0.
    if (m_opacity >= kFadeStep + 1) {
        m_opacity -= kFadeStep;
    } else {
        m_opacity = 0;
        m_timer.stop();
    }
    update();
}

void UniverseBlobWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QuorvelStyle::colour(QuorvelStyle::ColourRole::AccentButton);
    QPen pen(accent);
    pen.setWidthF(ScreenScale::scaledF(1));
    QColor fill = accent;
    fill.setAlpha(m_opacity);
    painter.setPen(pen);
    painter.setBrush(fill);
    const qreal inset = pen.widthF() / 2;
    painter.drawEllipse(QRectF(QRect(QPoint(0, 0), sizeHint())).adjusted(inset, inset, -inset, -inset));
}
