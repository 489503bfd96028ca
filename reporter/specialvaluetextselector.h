#pragma once

#include <QObject>

class QAbstractSpinBox;
class QLineEdit;

// Selects a spin box's whole special-value text ("Auto", "None") on a click, so the next
// key press replaces it instead of editing the word. An event filter on the spin box's
// line edit, owned by the spin box; GUI thread.
class SpecialValueTextSelector : public QObject
{
    Q_OBJECT
public:
    // Installs one selector per spin box; a second call does nothing.
    static void install(QAbstractSpinBox* spinBox);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SpecialValueTextSelector(QAbstractSpinBox* spinBox, QLineEdit* lineEdit);

    QAbstractSpinBox* m_spinBox;
    QLineEdit* m_lineEdit;
};
