#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The four frame rates timecode runs at on the wire (ArtTimeCode's Type byte, in order).
enum class TimecodeType : quint8
{
    Film = 0,  // 24 fps
    Ebu = 1,   // 25 fps
    Df = 2,    // 29.97 fps, drop-frame numbering
    Smpte = 3, // 30 fps
};

// Why a timecode (or a packet carrying one) was not taken.
enum class TimecodeFault
{
    None,
    Truncated,   // fewer bytes than the packet's layout
    NotTimecode, // another OpCode or no Art-Net ID
    UnknownType,
    Frames,             // at or beyond the type's frames per second
    Seconds,            // beyond 59
    Minutes,            // beyond 59
    Hours,              // beyond 23
    DroppedFrameNumber, // frames 0 and 1 of a minute that drop-frame numbering skips
};

// A point of timecode: hh:mm:ss:ff at one of the four rates.
struct Timecode
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    TimecodeType type = TimecodeType::Ebu;

    bool operator==(const Timecode& other) const
    {
        return hours == other.hours && minutes == other.minutes && seconds == other.seconds &&
               frames == other.frames && type == other.type;
    }
    bool operator!=(const Timecode& other) const { return !(*this == other); }
};

namespace TimecodeMath {

// The frames a second is numbered in (30 for drop-frame).
int nominalFramesPerSecond(TimecodeType type);

// The real frame rate as a fraction: 24/1, 25/1, 30000/1001, 30/1.
struct FrameRate
{
    qint64 numerator = 25;
    qint64 denominator = 1;
};
FrameRate frameRate(TimecodeType type);

// Frames in one day of the type (the count wraps there).
qint64 framesPerDay(TimecodeType type);

// The first fault of the fields, or None.
TimecodeFault check(const Timecode& timecode);

// Frames since 00:00:00:00 (drop-frame numbers that do not exist are not counted).
// The timecode must pass check().
qint64 frameCount(const Timecode& timecode);

// The timecode that frameCount() gives count for; count wraps at a day.
Timecode fromFrameCount(qint64 count, TimecodeType type);

// "hh:mm:ss:ff".
QString toText(const Timecode& timecode);

// "hh:mm:ss:ff" (two digits each) at the given type; nullopt when malformed or not a
// valid timecode of that type.
std::optional<Timecode> fromText(const QString& text, TimecodeType type);

// "film", "ebu", "df", "smpte".
QString typeName(TimecodeType type);
std::optional<TimecodeType> typeFromName(const QString& name);

} // namespace TimecodeMath
