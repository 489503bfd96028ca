#pragma once

#include <QComboBox>
#include <QVariant>

// A combo box whose items stand for the values of an enum; each item's data is the
// value's number. GUI thread only.
template <typename Enum> class EnumCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void addValue(const QString& text, Enum value) { addItem(text, QVariant(int(value))); }
    Enum value() const { return static_cast<Enum>(currentData().toInt()); }
    // Selects the item of value; nothing is selected when there is none.
    void setValue(Enum value) { setCurrentIndex(findData(QVariant(int(value)))); }
};
