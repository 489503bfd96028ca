#include "millisecondsinputwidget.h"

#include "millisecondsinputvalidator.h"

#include <QLineEdit>

namespace {

// QLineEdit's own limit; 0 keeps the field empty while no conversion could read a text.
constexpr int UnlimitedLength = 32767;

} // namespace

MillisecondsInputWidget::MillisecondsInputWidget(QWidget* parent)
    : ProxyWidget(parent), m_lineEdit(new QLineEdit)
{
    registerTimeMetaTypes();
    m_lineEdit->setMaxLength(0);
    m_lineEdit->setAccessibleName(tr("Time"));
    setProxiedWidget(m_lineEdit);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &MillisecondsInputWidget::commit);
}

void MillisecondsInputWidget::setValidator(MillisecondsInputValidator* validator)
{
    if (validator == m_validator)
        return;
    if (m_validator)
        disconnect(m_validator, nullptr, this, nullptr);
    m_validator = validator;
    if (validator) {
        connect(validator, &MillisecondsInputValidator::conversionsChanged, this, [this] {
            updateMaximumLength();
            refresh();
        });
        connect(validator, &MillisecondsInputValidator::primaryConversionChanged, this,
                &MillisecondsInputWidget::refresh);
    }
    m_lineEdit->setValidator(validator);
    updateMaximumLength();
    refresh();
}

std::optional<std::chrono::milliseconds> MillisecondsInputWidget::time() const
{
    if (!m_hasValue)
        return std::nullopt;
    return m_value;
}

void MillisecondsInputWidget::setTime(std::chrono::milliseconds time)
{
    if (m_hasValue && m_value == time)
        return;
    m_value = time;
    m_hasValue = true;
    refresh();
    emit timeChanged(time);
}

void MillisecondsInputWidget::setPlaceholderText(const QString& text)
{
    m_lineEdit->setPlaceholderText(text);
}

void MillisecondsInputWidget::updateMaximumLength()
{
    const bool canRead = m_validator && !m_validator->conversions().isEmpty();
    m_lineEdit->setMaxLength(canRead ? UnlimitedLength : 0);
}

void MillisecondsInputWidget::refresh()
{
    if (!m_hasValue) {
        m_lineEdit->clear();
        return;
    }
    const MillisecondsTextConversion* primary = m_validator ? m_validator->primaryConversion() : nullptr;
    m_lineEdit->setText(primary ? primary->toText(m_value) : QString());
}

void MillisecondsInputWidget::commit()
{
    if (!m_validator)
        return;
    const QString text = m_lineEdit->text();
    if (text.isEmpty() && !m_hasValue)
        return;
    const MillisecondsTextConversion* conversion = m_validator->conversionFor(text);
    if (!conversion)
        return;
    const std::optional<std::chrono::milliseconds> read = conversion->fromText(text);
    if (read.has_value() != m_hasValue || (read && *read != m_value)) {
        m_hasValue = read.has_value();
        m_value = read.value_or(std::chrono::milliseconds(0));
        refresh();
        emit timeChanged(m_value);
        return;
    }
    // Unchanged, but shown again in the primary form (3:30 becomes 3:30.00).
    refresh();
}
