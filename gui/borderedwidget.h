#pragma once

#include "quorvelstyle.h"

#include <QWidget>

// A panel filled with one of the style's colours and closed by a one-pixel line of another
// along its right edge. GUI thread only.
class BorderedWidget : public QWidget
{
    Q_OBJECT
public:
    BorderedWidget(QuorvelStyle::ColourRole background, QuorvelStyle::ColourRole border,
                   QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuorvelStyle::ColourRole m_background;
    QuorvelStyle::ColourRole m_border;
};
