/*
 * Encodes and decodes the fixed 19-byte ArtTimeCode at constant offsets. decodeTimeCode runs its
 * checks in order: ID and OpCode, then length, then Type, then TimecodeMath::check. It reports the
 * first fault found, and the fields are kept only when that fault is None. buildTimeCode refuses
 * any timecode that fails the same check.
 */
#include "arttimecode.h"

#include "artnetpackets.h"

#include <cstring>

namespace ArtNet {

namespace {

constexpr int kOffFrames = 14;
constexpr int kOffSeconds = 15;
constexpr int kOffMinutes = 16;
constexpr int kOffHours = 17;
constexpr int kOffType = 18;

} // namespace

DecodedTimeCode decodeTimeCode(const quint8* data, int length)
{
    DecodedTimeCode decoded;
    // The length test guarantees the 8 ID bytes and the two OpCode bytes exist before they are
    // read. The OpCode is little-endian: bytes 0x00 0x97 give 0x9700.
    if (!data || length < 10 || std::memcmp(data, kId, sizeof kId) != 0 ||
        quint16(data[8] | (data[9] << 8)) != kOpTimeCode) {
        decoded.fault = TimecodeFault::NotTimecode;
        return decoded;
    }
    // A short packet that carries the right ID and OpCode is reported as Truncated, not as
    // NotTimecode.
    if (length < kTimeCodeLength) {
        decoded.fault = TimecodeFault::Truncated;
        return decoded;
    }
    // Values above Smpte are rejected before the cast, so the TimecodeType below never holds an
    // unknown value.
    if (data[kOffType] > quint8(TimecodeType::Smpte)) {
        decoded.fault = TimecodeFault::UnknownType;
        return decoded;
    }
    Timecode& t = decoded.timecode;
    t.frames = data[kOffFrames];
    t.seconds = data[kOffSeconds];
    t.minutes = data[kOffMinutes];
    t.hours = data[kOffHours];
    t.type = TimecodeType(data[kOffType]);
    decoded.fault = TimecodeMath::check(t);
    if (decoded.fault != TimecodeFault::None)
        decoded.timecode = Timecode();
    return decoded;
}

QByteArray buildTimeCode(const Timecode& timecode)
{
    if (TimecodeMath::check(timecode) != TimecodeFault::None)
        return QByteArray();
    // Zero-initialising leaves the two filler bytes at offsets 12 and 13 as zero.
    char d[kTimeCodeLength] = {};
    std::memcpy(d, kId, sizeof kId);
    d[8] = char(kOpTimeCode & 0xFF);
    d[9] = char(kOpTimeCode >> 8);
    // ProtVer is big-endian, unlike the OpCode: 14 is written as 0x00, 0x0E.
    d[10] = char(kProtocolVersion >> 8);
    d[11] = char(kProtocolVersion & 0xFF);
    d[kOffFrames] = char(timecode.frames);
    d[kOffSeconds] = char(timecode.seconds);
    d[kOffMinutes] = char(timecode.minutes);
    d[kOffHours] = char(timecode.hours);
    d[kOffType] = char(timecode.type);
    return QByteArray(d, kTimeCodeLength);
}

} // namespace ArtNet
