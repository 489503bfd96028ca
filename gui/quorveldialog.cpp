#include "quorveldialog.h"

#include "korrintoolbutton.h"
#include "quorvelfonts.h"
#include "quorvelstyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

QuorvelDialog::QuorvelDialog(QWidget* parent) : TranslatableWidget<QDialog>(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
}

QAction* QuorvelDialog::closeAction()
{
    if (!m_closeAction) {
        m_closeAction = new QAction(this);
        m_closeAction->setObjectName(QStringLiteral("largeIcon"));
        m_closeAction->setIcon(QIcon(QStringLiteral("tvrn:/icons/close.svg")));
        connect(m_closeAction, &QAction::triggered, this, &QDialog::reject);
        retranslate();
    }
    return m_closeAction;
}

QHBoxLayout* QuorvelDialog::createTitleRow(QLabel* title, bool withClose)
{
    auto* row = new QHBoxLayout;
    row->addWidget(title, 1);
    if (withClose) {
        auto* button = new KorrinToolButton(this);
        button->setObjectName(QStringLiteral("largeIcon"));
        button->setDefaultAction(closeAction());
        row->addWidget(button, 0, Qt::AlignRight | Qt::AlignTop);
    }
    return row;
}

void QuorvelDialog::retranslate()
{
    if (m_closeAction) {
        m_closeAction->setText(tr("Close"));
        m_closeAction->setToolTip(tr("Close"));
    }
}

void QuorvelDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline));
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(palette().window());
    const qreal inset = pen.widthF() / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
}

KorrinToolButton* QuorvelDialog::createActionButton(QAction* action, const QString& styleClass)
{
    auto* button = new KorrinToolButton;
    button->setObjectName(styleClass);
    button->setFont(quorvelFont(FontWeight::Bold, 2));
    button->setDefaultAction(action);
    return button;
}
