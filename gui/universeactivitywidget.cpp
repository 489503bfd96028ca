#include "universeactivitywidget.h"

#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "screenscale.h"
#include "universeblobwidget.h"
#include "universenumbers.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

struct Metrics
{
    int blob;     // diameter
    int gap;      // around the blob and after the label
    int fontStep; // of the label
};

Metrics metricsFor(UniverseActivityWidget::Size size)
{
    return size == UniverseActivityWidget::Size::Large ? Metrics{75, 20, 6} : Metrics{36, 12, 3};
}

} // namespace

UniverseActivityWidget::UniverseActivityWidget(DmxProtocol protocol, int universe, Size size, QWidget* parent)
    : TranslatableWidget<QWidget>(parent), m_protocol(protocol), m_universe(universe),
      m_blob(new UniverseBlobWidget(metricsFor(size).blob)), m_label(new QLabel), m_networkLabel(new QLabel)
{
    const Metrics metrics = metricsFor(size);
    m_label->setFont(quorvelFont(FontWeight::Light, metrics.fontStep));
    m_networkLabel->setFont(quorvelFont(FontWeight::Light, 0));
    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(0);
    names->addWidget(m_label);
    names->addWidget(m_networkLabel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignVCenter);
    layout->addSpacing(ScreenScale::scaled(metrics.gap));
    layout->addWidget(m_blob, 0, Qt::AlignVCenter);
    layout->addSpacing(ScreenScale::scaled(metrics.gap));
    layout->addLayout(names);
    layout->addStretch(1);
    layout->addSpacing(ScreenScale::scaled(metrics.gap));
    setFixedHeight(int(std::ceil(QFontMetricsF(m_label->font()).height())) +
                   ScreenScale::scaled(metrics.blob));
}

void UniverseActivityWidget::dataReceived()
{
    m_blob->pulse();
}

void UniverseActivityWidget::setNetworkSummary(const QString& text, bool attention)
{
    m_networkLabel->setText(text);
    setAccessibleDescription(attention ? tr("%1; more than one source or packets lost").arg(text) : text);
    if (attention != m_attention) {
        m_attention = attention;
        update();
    }
}

void UniverseActivityWidget::retranslate()
{
    m_label->setText(tr("Universe %1").arg(UniverseNumbers::universeText(m_universe, m_protocol)));
    setAccessibleName(m_label->text());
}

void UniverseActivityWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A universe worth a look is framed in the colour of the Stop button.
    QPen pen(QuorvelStyle::colour(m_attention ? QuorvelStyle::ColourRole::StopButton
                                              : QuorvelStyle::ColourRole::Outline));
    pen.setWidthF(ScreenScale::scaledF(m_attention ? 3 : 1));
    painter.setPen(pen);
    painter.setBrush(QuorvelStyle::colour(QuorvelStyle::ColourRole::TabBarInactiveTab));
    const qreal inset = pen.widthF() / 2;
    const qreal radius = ScreenScale::scaledF(6);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}
