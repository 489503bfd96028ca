#include "restartdialog.h"

#include "korrintoolbutton.h"
#include "quorvelstyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

RestartDialog::RestartDialog(QWidget* parent)
    : QuorvelDialog(parent), m_title(new QLabel), m_question(new QLabel), m_warning(new QLabel),
      m_restartAction(new QAction(this)), m_exitAction(new QAction(this)), m_lineAnchor(new QWidget)
{
    connect(m_restartAction, &QAction::triggered, this, &QDialog::accept);
    connect(m_exitAction, &QAction::triggered, this, &QDialog::reject);

    // The line is painted by the dialog across its whole width, at the anchor's top.
    m_lineAnchor->setFixedHeight(1);

    auto* text = new QVBoxLayout;
    text->addWidget(m_question);
    text->addWidget(m_warning);
    auto* textRow = new QHBoxLayout;
    textRow->addLayout(text);
    textRow->addSpacing(150);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(createActionButton(m_exitAction, QStringLiteral("modalButton")));
    buttons->addStretch(1);
    buttons->addWidget(createActionButton(m_restartAction, QStringLiteral("modalAccentButton")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addLayout(createTitleRow(m_title, true));
    layout->addSpacing(10);
    layout->addWidget(m_lineAnchor);
    layout->addSpacing(15);
    layout->addLayout(textRow);
    layout->addSpacing(40);
    layout->addLayout(buttons);
}

void RestartDialog::retranslate()
{
    QuorvelDialog::retranslate();
    setWindowTitle(tr("Restart Recording"));
    m_title->setText(tr("Restart Recording"));
    m_question->setText(tr("Are you sure you want to record another recording?"));
    m_warning->setText(tr("This will discard any current recording."));
    m_restartAction->setText(tr("Restart"));
    m_restartAction->setToolTip(tr("Restart"));
    m_exitAction->setText(tr("Exit"));
    m_exitAction->setToolTip(tr("Exit"));
}

void RestartDialog::paintEvent(QPaintEvent* event)
{
    QuorvelDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline), 1));
    const int y = m_lineAnchor->y();
    painter.drawLine(0, y, width() - 1, y);
}
