#include "placeholderpage.h"

#include "korrintoolbutton.h"
#include "quorvelfonts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const char* heading, const QList<QAction*>& commands, QWidget* side,
                                 QWidget* parent)
    : TranslatableWidget<QWidget>(parent), m_heading(heading), m_headingLabel(new QLabel(this)),
      m_detailLabel(new QLabel(this))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (side)
        outer->addWidget(side);
    auto* column = new QVBoxLayout;
    outer->addLayout(column, 1);
    column->addStretch(1);
    m_headingLabel->setFont(quorvelFont(FontWeight::Normal, 4));
    m_headingLabel->setAlignment(Qt::AlignCenter);
    m_detailLabel->setAlignment(Qt::AlignCenter);
    m_detailLabel->setWordWrap(true);
    column->addWidget(m_headingLabel);
    column->addWidget(m_detailLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QAction* command : commands) {
        auto* button = new KorrinToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setDefaultAction(command);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}

void PlaceholderPage::setDetail(const QString& text)
{
    m_detailLabel->setText(text);
}

void PlaceholderPage::retranslate()
{
    m_headingLabel->setText(tr(m_heading));
    setAccessibleName(tr(m_heading));
}
