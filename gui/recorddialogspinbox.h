#pragma once

#include <QSpinBox>

// A spin box that takes any number of up to typedDigits digits as typed, so that a number
// outside the valid range stays as written and the dialog can say why it is refused; a
// plain spin box drops the keystroke instead (600 in a field of 1 to 512 becomes 60). The
// arrows and Page keys stay within the valid range. GUI thread only.
class RecordDialogSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    RecordDialogSpinBox(int validMinimum, int validMaximum, int typedDigits, QWidget* parent = nullptr);

    int validMinimum() const { return m_validMinimum; }
    int validMaximum() const { return m_validMaximum; }

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_validMinimum;
    int m_validMaximum;
};
