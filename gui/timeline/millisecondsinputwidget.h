#pragma once

#include "proxywidget.h"

#include <QPointer>

#include <chrono>
#include <optional>

class MillisecondsInputValidator;
class QLineEdit;

// A line edit holding an optional duration. Texts are read by the validator's
// conversions and values shown in its primary one; without a validator nothing can be
// typed. The value is taken when editing finishes. GUI thread only.
class MillisecondsInputWidget : public ProxyWidget
{
    Q_OBJECT

public:
    explicit MillisecondsInputWidget(QWidget* parent = nullptr);

    // The validator is not owned; it may be shared by several widgets.
    void setValidator(MillisecondsInputValidator* validator);
    MillisecondsInputValidator* validator() const { return m_validator; }

    // No value until the first setTime or until a text is entered.
    std::optional<std::chrono::milliseconds> time() const;
    void setTime(std::chrono::milliseconds time);

    void setPlaceholderText(const QString& text);
    QLineEdit* lineEdit() const { return m_lineEdit; }

signals:
    void timeChanged(std::chrono::milliseconds time);

private:
    void commit();
    void refresh();
    void updateMaximumLength();

    QLineEdit* m_lineEdit;
    std::chrono::milliseconds m_value{0};
    bool m_hasValue = false;
    QPointer<MillisecondsInputValidator> m_validator;
};
