#include "timecode.h"

#include <QRegularExpression>

namespace TimecodeMath {

namespace {

// Drop-frame numbering skips frames 0 and 1 of every minute but each tenth.
constexpr qint64 kDropPerMinute = 2;
constexpr qint64 kDfFramesPerMinute = 60 * 30 - kDropPerMinute;
constexpr qint64 kDfFramesPer10Minutes = 10 * 60 * 30 - 9 * kDropPerMinute;

} // namespace

int nominalFramesPerSecond(TimecodeType type)
{
    switch (type) {
    case TimecodeType::Film:
        return 24;
    case TimecodeType::Ebu:
        return 25;
    case TimecodeType::Df:
    case TimecodeType::Smpte:
        return 30;
    }
    return 25;
}

FrameRate frameRate(TimecodeType type)
{
    if (type == TimecodeType::Df)
        return {30000, 1001};
    return {nominalFramesPerSecond(type), 1};
}

qint64 framesPerDay(TimecodeType type)
{
    if (type == TimecodeType::Df)
        return 24 * 6 * kDfFramesPer10Minutes;
    return qint64(24) * 3600 * nominalFramesPerSecond(type);
}

TimecodeFault check(const Timecode& timecode)
{
    if (quint8(timecode.type) > quint8(TimecodeType::Smpte))
        return TimecodeFault::UnknownType;
    if (timecode.frames < 0 || timecode.frames >= nominalFramesPerSecond(timecode.type))
        return TimecodeFault::Frames;
    if (timecode.seconds < 0 || timecode.seconds > 59)
        return TimecodeFault::Seconds;
    if (timecode.minutes < 0 || timecode.minutes > 59)
        return TimecodeFault::Minutes;
    if (timecode.hours < 0 || timecode.hours > 23)
        return TimecodeFault::Hours;
    if (timecode.type == TimecodeType::Df && timecode.seconds == 0 && timecode.frames < kDropPerMinute &&
        timecode.minutes % 10 != 0)
        return TimecodeFault::DroppedFrameNumber;
    return TimecodeFault::None;
}

qint64 frameCount(const Timecode& timecode)
{
    const qint64 fps = nominalFramesPerSecond(timecode.type);
    const qint64 totalMinutes = qint64(timecode.hours) * 60 + timecode.minutes;
    qint64 count = (totalMinutes * 60 + timecode.seconds) * fps + timecode.frames;
    if (timecode.type == TimecodeType::Df)
        count -= kDropPerMinute * (totalMinutes - totalMinutes / 10);
    return count;
}

Timecode fromFrameCount(qint64 count, TimecodeType type)
{
    const qint64 day = framesPerDay(type);
    count %= day;
    if (count < 0)
        count += day;
    const qint64 fps = nominalFramesPerSecond(type);
    if (type == TimecodeType::Df) {
        // Put back the numbers skipped so far, then split as if at 30 fps.
        const qint64 tens = count / kDfFramesPer10Minutes;
        const qint64 rest = count % kDfFramesPer10Minutes;
        count += 9 * kDropPerMinute * tens;
        if (rest >= kDropPerMinute)
            count += kDropPerMinute * ((rest - kDropPerMinute) / kDfFramesPerMinute);
    }
    Timecode timecode;
    timecode.type = type;
    timecode.frames = int(count % fps);
    timecode.seconds = int(count / fps % 60);
    timecode.minutes = int(count / (fps * 60) % 60);
    timecode.hours = int(count / (fps * 3600));
    return timecode;
}

QString toText(const Timecode& timecode)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(timecode.hours, 2, 10, QLatin1Char('0'))
        .arg(timecode.minutes, 2, 10, QLatin1Char('0'))
        .arg(timecode.seconds, 2, 10, QLatin1Char('0'))
        .arg(timecode.frames, 2, 10, QLatin1Char('0'));
}

std::optional<Timecode> fromText(const QString& text, TimecodeType type)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Timecode timecode;
    timecode.hours = match.captured(1).toInt();
    timecode.minutes = match.captured(2).toInt();
    timecode.seconds = match.captured(3).toInt();
    timecode.frames = match.captured(4).toInt();
    timecode.type = type;
    if (check(timecode) != TimecodeFault::None)
        return std::nullopt;
    return timecode;
}

QString typeName(TimecodeType type)
{
    switch (type) {
    case TimecodeType::Film:
        return QStringLiteral("film");
    case TimecodeType::Ebu:
        return QStringLiteral("ebu");
    case TimecodeType::Df:
        return QStringLiteral("df");
    case TimecodeType::Smpte:
        return QStringLiteral("smpte");
    }
    return QString();
}

std::optional<TimecodeType> typeFromName(const QString& name)
{
    for (TimecodeType type : {TimecodeType::Film, TimecodeType::Ebu, TimecodeType::Df, TimecodeType::Smpte}) {
        if (name == typeName(type))
            return type;
    }
    return std::nullopt;
}

} // namespace TimecodeMath
