#include "mainmenubar.h"

#include "quorvelappengine.h"
#include "quorvelstyle.h"

#include <QPainter>

MainMenuBar::MainMenuBar(QuorvelAppEngine* engine, QWidget* parent) : TranslatableWidget<QToolBar>(parent)
{
    setOrientation(Qt::Vertical);
    setMovable(false);
    setFloatable(false);
    using Command = QuorvelAppEngine::Command;
    for (Command c :
         {Command::ExitRecording, Command::RestartRecording, Command::Metadata, Command::SaveRecording})
        addAction(engine->action(c));
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addWidget(spacer);
    addAction(engine->action(Command::Help));
    addAction(engine->themeAction());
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
