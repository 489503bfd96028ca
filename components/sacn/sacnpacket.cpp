#include "sacnpacket.h"

#include <algorithm>
#include <cstring>

namespace Sacn {

namespace {

constexpr quint8 kAcnPacketIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr quint32 kRootVectorData = 0x00000004;
constexpr quint32 kFramingVectorData = 0x00000002;
constexpr quint8 kDmpVectorSetProperty = 0x02;
constexpr quint8 kAddressAndDataType = 0xA1;
constexpr quint8 kOptionPreviewData = 0x80;
constexpr quint8 kOptionStreamTerminated = 0x40;

quint16 be16(const quint8* p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 be32(const quint8* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// A PDU's flags and length field: flags 0x7 and a length that runs to the end of the
// datagram.
bool layerSpansRest(const quint8* data, int offset, int length)
{
    const quint16 field = be16(data + offset);
    return (field >> 12) == 0x7 && (field & 0x0FFF) == length - offset;
}

} // namespace

std::optional<Packet> decodePacket(const quint8* data, int length)
{
    if (!data || length < kFramingEnd)
        return std::nullopt;
    // Root layer
    if (be16(data) != 0x0010 || be16(data + 2) != 0x0000)
        return std::nullopt;
    if (std::memcmp(data + 4, kAcnPacketIdentifier, sizeof kAcnPacketIdentifier) != 0)
        return std::nullopt;
    if (!layerSpansRest(data, 16, length) || be32(data + 18) != kRootVectorData)
        return std::nullopt;
    // Framing layer
    if (!layerSpansRest(data, 38, length) || be32(data + 40) != kFramingVectorData)
        return std::nullopt;
    const quint8 priority = data[108];
    const quint8 options = data[112];
    if (priority > kMaxPriority || (options & kOptionPreviewData))
        return std::nullopt;

    Packet packet;
    std::memcpy(packet.cid.data(), data + 22, packet.cid.size());
    packet.priority = priority;
    packet.universe = be16(data + 113);
    if (options & kOptionStreamTerminated) {
        packet.terminated = true;
        return packet;
    }

    // DMP layer
    if (length < kDataHeaderLength || !layerSpansRest(data, kFramingEnd, length))
        return std::nullopt;
    if (data[117] != kDmpVectorSetProperty || data[118] != kAddressAndDataType ||
        be16(data + 119) != 0x0000 || be16(data + 121) != 0x0001)
        return std::nullopt;
    const int propertyCount = be16(data + 123);
    if (propertyCount == 0 || data[125] != 0x00)
        return std::nullopt;
    packet.values = data + kDataHeaderLength;
    packet.count = quint32(std::min({propertyCount - 1, kMaxValues, length - kDataHeaderLength}));
    return packet;
}

QByteArray truncateSourceName(const QByteArray& utf8)
{
    if (utf8.size() <= kMaxSourceNameLength)
        return utf8;
    int end = kMaxSourceNameLength;
    // Back up over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (quint8(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

} // namespace Sacn
