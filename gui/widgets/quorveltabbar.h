#pragma once

#include <QTabBar>

// The painted tab bar of the timeline's universe tabs: inactive tabs on one rounded strip
// with dividers, the current tab raised and joined to a strip along the bottom edge.
// GUI thread only.
class QuorvelTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit QuorvelTabBar(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
};
