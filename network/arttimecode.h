#pragma once

#include "timecode.h"

#include <QByteArray>

// ArtTimeCode over byte buffers: ID, OpCode 0x9700, ProtVer, two filler bytes, then
// Frames, Seconds, Minutes, Hours and Type. Pure functions; reads are bounded by the
// given length.
namespace ArtNet {

constexpr quint16 kOpTimeCode = 0x9700;
constexpr int kTimeCodeLength = 19;

struct DecodedTimeCode
{
    Timecode timecode;
    TimecodeFault fault = TimecodeFault::None; // the timecode is set only when None
};

// A datagram of at least 19 bytes with the Art-Net ID and OpCode 0x9700 whose fields
// form a valid timecode of their type; anything else comes back with its fault.
// ProtVer and the filler bytes are not examined; bytes after the Type are ignored.
DecodedTimeCode decodeTimeCode(const quint8* data, int length);

// The 19-byte ArtTimeCode (ProtVer 14) for a valid timecode; an empty array for
// one that fails TimecodeMath::check().
QByteArray buildTimeCode(const Timecode& timecode);

} // namespace ArtNet
