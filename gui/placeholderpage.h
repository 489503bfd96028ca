#pragma once

#include "translatablewidget.h"

#include <QList>
#include <QWidget>

class QAction;
class QLabel;

// Stands in for a page of the main window until the page itself is built: a heading and
// tool buttons for the page's commands (so that their shortcuts work while it is shown).
// GUI thread only.
class PlaceholderPage : public TranslatableWidget<QWidget>
{
    Q_OBJECT
public:
    // side, when given, is placed at the left edge (the timeline page's command bar).
    PlaceholderPage(const char* heading, const QList<QAction*>& commands, QWidget* side = nullptr,
                    QWidget* parent = nullptr);

    // A second line under the heading (for example what the recording holds).
    void setDetail(const QString& text);

protected:
    void retranslate() override;

private:
    const char* m_heading;
    QLabel* m_headingLabel;
    QLabel* m_detailLabel;
};
