#pragma once

#include "quorveldialog.h"

class QLabel;

// Asks before Restart discards the open recording. GUI thread only.
class RestartDialog : public QuorvelDialog
{
    Q_OBJECT
public:
    explicit RestartDialog(QWidget* parent = nullptr);

    QAction* restartAction() const { return m_restartAction; }
    QAction* exitAction() const { return m_exitAction; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void retranslate() override;

private:
    QLabel* m_title;
    QLabel* m_question;
    QLabel* m_warning;
    QAction* m_restartAction;
    QAction* m_exitAction;
    // The line under the title row, in the dialog's coordinates.
    QWidget* m_lineAnchor;
};
