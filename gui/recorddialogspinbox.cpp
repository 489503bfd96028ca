/*
 * Implements a spin box that accepts any number of up to typedDigits digits as typed, while its
 * steps and arrow states stay within the narrower valid range.
 */
#include "recorddialogspinbox.h"

#include <QtMath>

RecordDialogSpinBox::RecordDialogSpinBox(int validMinimum, int validMaximum, int typedDigits, QWidget* parent)
    : QSpinBox(parent), m_validMinimum(validMinimum), m_validMaximum(validMaximum)
{
    // The accepted range covers every value with that many digits: typedDigits 3 gives 0 to 999.
    setRange(0, int(qPow(10, typedDigits)) - 1);
    setValue(validMinimum);
}

void RecordDialogSpinBox::stepBy(int steps)
{
    setValue(qBound(m_validMinimum, value() + steps, m_validMaximum));
    selectAll();
}

QAbstractSpinBox::StepEnabled RecordDialogSpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value() < m_validMaximum)
        enabled |= StepUpEnabled;
    if (value() > m_validMinimum)
        enabled |= StepDownEnabled;
    return enabled;
}
