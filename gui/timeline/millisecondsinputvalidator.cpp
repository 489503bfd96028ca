#include "millisecondsinputvalidator.h"

#include <QStringList>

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

QString MillisecondsInputValidator::meaning(const QString& text) const
{
    MillisecondsTextConversion* conversion = text.trimmed().isEmpty() ? nullptr : conversionFor(text);
    const std::optional<std::chrono::milliseconds> time =
        conversion ? conversion->fromText(text) : std::nullopt;
    return time ? tr("= %1").arg(spokenTime(*time)) : QString();
}

QString MillisecondsInputValidator::spokenTime(std::chrono::milliseconds time)
{
    const qint64 ms = qMax<qint64>(0, time.count());
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 millis = ms % 60000;
    QStringList parts;
    if (hours != 0)
        parts.append(tr("%1 h").arg(hours));
    if (minutes != 0)
        parts.append(tr("%1 min").arg(minutes));
    if (millis != 0 || parts.isEmpty()) {
        // Whole seconds without a fraction, else as many decimals as the milliseconds need.
        QString seconds = QString::number(millis / 1000);
        if (millis % 1000 != 0) {
            QString fraction = QStringLiteral("%1").arg(millis % 1000, 3, 10, QLatin1Char('0'));
            while (fraction.endsWith(QLatin1Char('0')))
                fraction.chop(1);
            seconds += QLatin1Char('.') + fraction; // as the field reads it
        }
        parts.append(tr("%1 s").arg(seconds));
    }
    return parts.join(QLatin1Char(' '));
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
