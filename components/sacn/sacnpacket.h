#pragma once

#include "networkstatistics.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>

// E1.31 data packets: constants, validation and building. Pure functions over bytes;
// multi-byte fields are big-endian.
namespace Sacn {

constexpr quint16 kPort = 5568;
// The largest data packet: 126 header bytes and 512 values.
constexpr int kReceiveBufferSize = 638;
constexpr qint64 kSourceTimeoutMs = 2500;
constexpr int kMaxPriority = 200;
constexpr int kMaxValues = 512;
// Root and framing layers, up to and including the universe field.
constexpr int kFramingEnd = 115;
// Everything before the first value: framing layer, DMP header and START code.
constexpr int kDataHeaderLength = 126;
constexpr int kMaxSourceNameLength = 63;

// Component identifier of a sender.
using Cid = std::array<quint8, 16>;

// The multicast group of a universe: 239.255.hi.lo.
constexpr quint32 multicastGroup(quint16 universe)
{
    return 0xEFFF0000u + universe;
}

// A validated data packet. values points into the bytes that were decoded.
struct Packet
{
    Cid cid{};
    quint8 priority = 0;
    quint16 universe = 0;
    // Stream_Terminated: the sender leaves the universe; values and count are unset.
    bool terminated = false;
    const quint8* values = nullptr;
    // min(property value count - 1, 512)
    quint32 count = 0;
    quint8 sequence = 0;
    bool preview = false;
    quint8 startCode = 0;
    const char* sourceName = nullptr; // the 64-byte field inside the datagram
};

// What a datagram holds, for counting; see inspectPacket.
enum class PacketKind
{
    Levels,             // START code 0: values to record
    Terminated,         // Stream_Terminated
    PerAddressPriority, // START code 0xDD: priorities per channel, never levels
    Invalid,            // see the drop reason
};

// Like decodePacket, but also says what a packet that is not recorded was: the framing
// fields (CID, name, priority, sequence, universe, preview) are filled in whenever the
// framing layer was whole, so preview and 0xDD packets can be counted by sender.
// Invalid packets give the reason in reason.
PacketKind inspectPacket(const quint8* data, int length, Packet& packet, DropReason& reason);

// Checks the datagram layer by layer and decodes it; nullopt at the first check
// that fails. Never reads beyond length. Preview data, priorities above 200, a
// property value count of 0 or one claiming more values than the datagram carries,
// and a START code other than 0 are refused; a Stream_Terminated packet is accepted
// without its DMP layer.
std::optional<Packet> decodePacket(const quint8* data, int length);

// At most 63 bytes of a UTF-8 name, cut before a character rather than inside one.
QByteArray truncateSourceName(const QByteArray& utf8);

constexpr quint16 kMaxUniverse = 63999;
constexpr quint8 kDefaultPriority = 100;

// What a sender puts around the values of one data packet.
struct DataPacketHeader
{
    Cid cid{};
    QByteArray sourceName; // UTF-8; at most 63 bytes are used
    quint8 priority = kDefaultPriority;
    quint8 sequence = 0; // per universe, wraps from 255 to 0
    quint16 universe = 1;
    bool terminated = false; // Stream_Terminated: the sender leaves the universe
};

// A data packet (root, framing and DMP layers) with START code 0 and the values. No
// packet for more than 512 values, a priority above 200 or a universe outside 1 to 63999.
std::optional<QByteArray> buildDataPacket(const DataPacketHeader& header, const quint8* values, int count);

} // namespace Sacn
