#pragma once

#include "translatablewidget.h"

#include <QToolBar>

class QAction;

// The vertical command bar at the left edge of the timeline page: the recording's
// commands at the top, help and the theme toggle at the bottom. GUI thread only.
class MainMenuBar : public TranslatableWidget<QToolBar>
{
    Q_OBJECT
public:
    // recordingCommands at the top, tools at the bottom; the actions stay their owner's.
    MainMenuBar(const QList<QAction*>& recordingCommands, const QList<QAction*>& tools,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void retranslate() override;
};
