#pragma once

#include "timetypes.h"

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Turns duration texts into milliseconds and back. The conversions do not change after
// construction and keep no state between calls, so the command-line tool uses them on its
// main thread without a display; the dialogs and views use them on the GUI thread.
class MillisecondsTextConversion : public QObject
{
    Q_OBJECT

public:
    explicit MillisecondsTextConversion(QObject* parent = nullptr);

    virtual bool accepts(const QString& text) const = 0;
    // No value when the text is not accepted.
    virtual std::optional<std::chrono::milliseconds> fromText(const QString& text) const = 0;
    // "?" for values outside 0..2147483647 ms.
    virtual QString toText(std::chrono::milliseconds ms) const = 0;

signals:
    void conversionChanged();
};

// 1h30m, 90s, 3m30, 1.5h, .5m: each unit may carry a decimal fraction; a bare number
// is seconds. The empty text reads as 0.
class HourMinuteSecondTextConversion : public MillisecondsTextConversion
{
    Q_OBJECT

public:
    explicit HourMinuteSecondTextConversion(QObject* parent = nullptr);

    int decimals() const { return m_decimals; }

    bool accepts(const QString& text) const override;
    // Exact decimal arithmetic, truncated toward zero to whole milliseconds; a total
    // beyond the 64-bit range saturates (and shows as "?").
    std::optional<std::chrono::milliseconds> fromText(const QString& text) const override;
    QString toText(std::chrono::milliseconds ms) const override;

private:
    const int m_decimals = 2;
    const QRegularExpression m_pattern;
};

// Clock texts: 1:02:03.45, 1:30, 90, packed 13000 (1:30:00), 1:30:00pm, and frame
// numbers after the "." in frames mode. Every number is read as unsigned 32-bit; one that
// does not fit reads as 0.
class TimecodeTextConversion : public MillisecondsTextConversion
{
    Q_OBJECT

public:
    // decimals: most fraction digits accepted, and the number shown outside frames mode.
    // framesPerSecond: only used in frames mode. packedDigits: a lone number of 100 or more
    // is HHMMSS. twelveHour: an am/pm marker may follow.
    TimecodeTextConversion(int decimals, int framesPerSecond, bool framesMode, bool packedDigits,
                           bool twelveHour, QObject* parent = nullptr);

    int decimals() const { return m_decimals; }
    int framesPerSecond() const { return m_framesPerSecond; }
    bool framesMode() const { return m_framesMode; }
    bool packedDigits() const { return m_packedDigits; }
    bool twelveHour() const { return m_twelveHour; }

    bool accepts(const QString& text) const override;
    std::optional<std::chrono::milliseconds> fromText(const QString& text) const override;
    QString toText(std::chrono::milliseconds ms) const override;

private:
    QRegularExpressionMatch acceptedMatch(const QString& text) const;

    const QRegularExpression m_pattern;
    const int m_decimals;
    const int m_framesPerSecond;
    const bool m_framesMode;
    const bool m_packedDigits;
    const bool m_twelveHour;
};

// Clock text such as 1:05.43 (compact) or 00:01:05.43 (full). precision is 1 to 3
// fraction digits (truncated; other values write none) or, in frames mode, the frame
// rate. "?" outside 0..2147483647 ms.
QString formatClock(std::chrono::milliseconds ms, int precision, bool framesMode, bool compact);

// Text such as 1h 2m 3.5s, rounded to precision 0 (seconds), 1 (tenths) or 2
// (hundredths); 0 gives the empty text. "?" outside 0..2147483647 ms.
QString formatDuration(std::chrono::milliseconds ms, int precision);

// Running clock of a recording: 00:03:07, hours not limited to two digits. "?" outside
// 0..2147483647 ms.
QString formatElapsed(std::chrono::milliseconds ms);

// The conversions of the new-recording dialog's duration field, in the order it tries
// them: the timecode form (2 decimals, packed digits, no am/pm) first, then the
// hour-minute-second form. The first is the one values are shown in.
QList<std::shared_ptr<MillisecondsTextConversion>> dialogDurationConversions();

// Reads a duration as the new-recording dialog's field does: the first of
// dialogDurationConversions() that accepts the text converts it; no value when none does.
std::optional<std::chrono::milliseconds> parseDialogDuration(const QString& text);
