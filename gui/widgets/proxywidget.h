#pragma once

#include <QWidget>

// A widget that wraps exactly one child and passes its sizes through, so that a subclass
// can add behaviour to a stock widget (a line edit, a tool button) without deriving from
// it. The subclass creates the child and hands it over with setProxiedWidget. GUI thread
// only.
class ProxyWidget : public QWidget
{
    Q_OBJECT

public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit ProxyWidget(QWidget* parent = nullptr);

    // Takes ownership of child, which also becomes the focus proxy and lends its size
    // policy. Called once, from the subclass's constructor.
    void setProxiedWidget(QWidget* child);
    QWidget* proxiedWidget() const { return m_child; }

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child = nullptr;
};
