#pragma once

#include "timetextconversion.h"

#include <QList>
#include <QValidator>

#include <memory>

// Accepts a time text that any of its conversions reads. Nothing else is Intermediate:
// a line edit using it refuses every keystroke that leaves an unreadable text. The first
// conversion is the primary one, in which values are shown. Conversions may be shared by
// several validators. GUI thread only.
class MillisecondsInputValidator : public QValidator
{
    Q_OBJECT

public:
    using Conversions = QList<std::shared_ptr<MillisecondsTextConversion>>;

    explicit MillisecondsInputValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    // The first conversion that accepts text, or nullptr.
    MillisecondsTextConversion* conversionFor(const QString& text) const;
    MillisecondsTextConversion* primaryConversion() const;

    // What text means, to show beside the field as it is typed ("= 1 min 30 s" for 130 read
    // as packed digits); empty for an empty or unreadable text.
    QString meaning(const QString& text) const;
    // A time in words: "1 h 2 min 3.5 s", "0 s".
    static QString spokenTime(std::chrono::milliseconds time);

    const Conversions& conversions() const { return m_conversions; }
    // Does nothing when conversions holds the same objects in the same order.
    void setConversions(const Conversions& conversions);

signals:
    void conversionsChanged();
    // The primary conversion changed how it reads or writes texts.
    void primaryConversionChanged();

private:
    Conversions m_conversions;
    QMetaObject::Connection m_primaryConnection;
};
