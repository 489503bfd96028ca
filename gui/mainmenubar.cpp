#include "mainmenubar.h"

#include "quorvelstyle.h"

#include <QPainter>

MainMenuBar::MainMenuBar(const QList<QAction*>& recordingCommands, const QList<QAction*>& tools,
                         QWidget* parent)
    : TranslatableWidget<QToolBar>(parent)
{
    setOrientation(Qt::Vertical);
    setMovable(false);
    setFloatable(false);
    addActions(recordingCommands);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addWidget(spacer);
    addActions(tools);
}

void MainMenuBar::retranslate()
{
    setAccessibleName(tr("Recording commands"));
}

void MainMenuBar::paintEvent(QPaintEvent* event)
{
    QToolBar::paintEvent(event);
    QPainter painter(this);
    QPen pen(QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline), 1, Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    painter.setPen(pen);
    const qreal x = width() - 1 + pen.widthF() / 2;
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}
