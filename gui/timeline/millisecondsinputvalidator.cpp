#include "millisecondsinputvalidator.h"

MillisecondsInputValidator::MillisecondsInputValidator(QObject* parent) : QValidator(parent) {}

QValidator::State MillisecondsInputValidator::validate(QString& input, int&) const
{
    return conversionFor(input) ? Acceptable : Invalid;
}

MillisecondsTextConversion* MillisecondsInputValidator::conversionFor(const QString& text) const
{
    for (const std::shared_ptr<MillisecondsTextConversion>& conversion : m_conversions) {
        if (conversion->accepts(text))
            return conversion.get();
    }
    return nullptr;
}

MillisecondsTextConversion* MillisecondsInputValidator::primaryConversion() const
{
    return m_conversions.isEmpty() ? nullptr : m_conversions.first().get();
}

void MillisecondsInputValidator::setConversions(const Conversions& conversions)
{
    if (conversions == m_conversions)
        return;
    disconnect(m_primaryConnection);
    m_conversions = conversions;
    emit conversionsChanged();
    if (MillisecondsTextConversion* primary = primaryConversion())
        m_primaryConnection = connect(primary, &MillisecondsTextConversion::conversionChanged, this,
                                      &MillisecondsInputValidator::primaryConversionChanged);
}
