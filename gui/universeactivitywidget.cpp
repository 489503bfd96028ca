#include "universeactivitywidget.h"

#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "screenscale.h"
#include "universeblobwidget.h"
#include "universetext.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

UniverseActivityWidget::UniverseActivityWidget(int protocol, int universe, QWidget* parent)
    : TranslatableWidget<QWidget>(parent), m_protocol(protocol), m_universe(universe),
      m_blob(new UniverseBlobWidget), m_label(new QLabel)
{
    m_label->setFont(quorvelFont(FontWeight::Light, 6));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignVCenter);
    layout->addSpacing(ScreenScale::scaled(20));
    layout->addWidget(m_blob, 0, Qt::AlignVCenter);
    layout->addSpacing(ScreenScale::scaled(20));
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addSpacing(ScreenScale::scaled(20));
    setFixedHeight(int(std::ceil(QFontMetricsF(m_label->font()).height())) + ScreenScale::scaled(75));
}

void UniverseActivityWidget::dataReceived()
{
    m_blob->pulse();
}

void UniverseActivityWidget::retranslate()
{
    m_label->setText(tr("Universe %1").arg(universeText(m_universe, m_protocol)));
    setAccessibleName(m_label->text());
}

void UniverseActivityWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline));
    pen.setWidthF(ScreenScale::scaledF(1));
    painter.setPen(pen);
    painter.setBrush(QuorvelStyle::colour(QuorvelStyle::ColourRole::TabBarInactiveTab));
    const qreal inset = pen.widthF() / 2;
    const qreal radius = ScreenScale::scaledF(6);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}
