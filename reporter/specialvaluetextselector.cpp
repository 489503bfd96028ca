#include "specialvaluetextselector.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>

void SpecialValueTextSelector::install(QAbstractSpinBox* spinBox)
{
    if (spinBox->findChild<SpecialValueTextSelector*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (auto* lineEdit = spinBox->findChild<QLineEdit*>())
        new SpecialValueTextSelector(spinBox, lineEdit);
}

SpecialValueTextSelector::SpecialValueTextSelector(QAbstractSpinBox* spinBox, QLineEdit* lineEdit)
    : QObject(spinBox), m_spinBox(spinBox), m_lineEdit(lineEdit)
{
    lineEdit->installEventFilter(this);
}

bool SpecialValueTextSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_lineEdit ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
        return false;
    const QString special = m_spinBox->specialValueText();
    if (!m_lineEdit->isEnabled() || special.isEmpty() || m_lineEdit->text() != special)
        return false;
    m_lineEdit->selectAll();
    return true;
}
