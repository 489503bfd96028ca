#pragma once

#include "translatablewidget.h"

#include <QDialog>

class KorrinToolButton;
class QAction;
class QHBoxLayout;
class QLabel;

// Base of the recorder's dialogs: frameless, window-modal, painted as a rounded panel.
// GUI thread only.
class QuorvelDialog : public TranslatableWidget<QDialog>
{
    Q_OBJECT
public:
    explicit QuorvelDialog(QWidget* parent = nullptr);

    // The close action (rejects the dialog), created on first use.
    QAction* closeAction();

protected:
    // A row with the title at the left and, when withClose, the close button at the right.
    QHBoxLayout* createTitleRow(QLabel* title, bool withClose);
    // A bold button that shows action, in a style class such as "modalButton" or
    // "modalAccentButton".
    static KorrinToolButton* createActionButton(QAction* action, const QString& styleClass);
    void paintEvent(QPaintEvent* event) override;
    void retranslate() override;

private:
    QAction* m_closeAction = nullptr;
};
