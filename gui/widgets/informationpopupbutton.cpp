#include "informationpopupbutton.h"

#include "popoverwidget.h"
#include "screenscale.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

InformationPopupButton::InformationPopupButton(QWidget* parent)
    : ProxyWidget(parent), m_button(new QToolButton), m_label(std::make_unique<QLabel>())
{
    m_button->setAutoRaise(true);
    m_button->setCheckable(true);
    m_button->setIconSize(QSize(ScreenScale::scaled(16), ScreenScale::scaled(16)));
    setProxiedWidget(m_button);
    setEnabled(false);

    const QStyle* style = this->style();
    m_label->setWordWrap(true);
    m_label->setContentsMargins(
        style->pixelMetric(QStyle::PM_LayoutLeftMargin), style->pixelMetric(QStyle::PM_LayoutTopMargin),
        style->pixelMetric(QStyle::PM_LayoutRightMargin), style->pixelMetric(QStyle::PM_LayoutBottomMargin));
    m_label->installEventFilter(this);

    connect(m_button, &QToolButton::clicked, this, &InformationPopupButton::showInformation);
    retranslate();
}

InformationPopupButton::~InformationPopupButton()
{
    // An open popover holds the label as its child; take it back before it is deleted twice.
    m_label->removeEventFilter(this);
    if (auto* popover = qobject_cast<PopoverWidget*>(m_label->parentWidget())) {
        m_label->setParent(nullptr);
        popover->close();
    }
}

void InformationPopupButton::setText(const QString& text)
{
    m_label->setText(text);
    m_button->setAccessibleDescription(text);
    setEnabled(!text.isEmpty());
}

QString InformationPopupButton::text() const
{
    return m_label->text();
}

void InformationPopupButton::setIcon(const QIcon& icon)
{
    m_button->setIcon(icon);
}

void InformationPopupButton::showInformation()
{
    if (!m_label->parentWidget())
        showPopover(m_label.get(), m_button, m_button->rect(), Qt::RightEdge);
    m_button->setChecked(m_label->parentWidget() != nullptr);
}

bool InformationPopupButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label.get() && event->type() == QEvent::ParentChange)
        m_button->setChecked(m_label->parentWidget() != nullptr);
    return ProxyWidget::eventFilter(watched, event);
}

void InformationPopupButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    ProxyWidget::changeEvent(event);
}

void InformationPopupButton::retranslate()
{
    // The button shows only an icon; its tooltip doubles as its accessible name.
    m_button->setToolTip(tr("Show information"));
    m_button->setAccessibleName(tr("Show information"));
    m_label->setAccessibleName(tr("Information"));
}
