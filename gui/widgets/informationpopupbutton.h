#pragma once

#include "proxywidget.h"

#include <memory>

class QIcon;
class QLabel;
class QToolButton;

// A small checkable button that shows an information text in a popover to its right.
// It is enabled only while there is a text, and checked while the popover is open. The
// style gives it its icon through setIcon. GUI thread only.
class InformationPopupButton : public ProxyWidget
{
    Q_OBJECT

public:
    explicit InformationPopupButton(QWidget* parent = nullptr);
    ~InformationPopupButton() override;

    void setText(const QString& text);
    QString text() const;
    void setIcon(const QIcon& icon);

    QToolButton* button() const { return m_button; }
    // The label shown in the popover; it has a parent only while the popover is open.
    QLabel* label() const { return m_label.get(); }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInformation();
    void retranslate();

    QToolButton* m_button;
    std::unique_ptr<QLabel> m_label;
};
