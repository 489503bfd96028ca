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
constexpr quint8 kStartCodePerAddressPriority = 0xDD;

void put16(char* p, int value)
{
    p[0] = char((value >> 8) & 0xFF);
    p[1] = char(value & 0xFF);
}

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

PacketKind inspectPacket(const quint8* data, int length, Packet& packet, DropReason& reason)
{
    const auto invalid = [&reason](DropReason why) {
        reason = why;
        return PacketKind::Invalid;
    };
    packet = Packet();
    if (!data || length < kFramingEnd)
        return invalid(DropReason::TooShort);
    // Root layer
    if (be16(data) != 0x0010 || be16(data + 2) != 0x0000 ||
        std::memcmp(data + 4, kAcnPacketIdentifier, sizeof kAcnPacketIdentifier) != 0)
        return invalid(DropReason::NotThisProtocol);
    if (!layerSpansRest(data, 16, length))
        return invalid(DropReason::BadLength);
    if (be32(data + 18) != kRootVectorData)
        return invalid(DropReason::BadVector);
    // Framing layer
    if (!layerSpansRest(data, 38, length))
        return invalid(DropReason::BadLength);
    if (be32(data + 40) != kFramingVectorData)
        return invalid(DropReason::BadVector);
    const quint8 options = data[112];
    std::memcpy(packet.cid.data(), data + 22, packet.cid.size());
    packet.sourceName = reinterpret_cast<const char*>(data + 44);
    packet.priority = data[108];
    packet.sequence = data[111];
    packet.preview = (options & kOptionPreviewData) != 0;
    packet.universe = be16(data + 113);
    if (packet.priority > kMaxPriority)
        return invalid(DropReason::BadPriority);
    if (options & kOptionStreamTerminated) {
        packet.terminated = true;
        return PacketKind::Terminated;
    }

    // DMP layer
    if (length < kDataHeaderLength)
        return invalid(DropReason::TooShort);
    if (!layerSpansRest(data, kFramingEnd, length))
        return invalid(DropReason::BadLength);
    if (data[117] != kDmpVectorSetProperty || data[118] != kAddressAndDataType ||
        be16(data + 119) != 0x0000 || be16(data + 121) != 0x0001)
        return invalid(DropReason::BadVector);
    const int propertyCount = be16(data + 123);
    // A count beyond the values carried would record the missing channels as zeros.
    if (propertyCount == 0 || propertyCount - 1 > length - kDataHeaderLength)
        return invalid(DropReason::BadLength);
    packet.startCode = data[125];
    packet.values = data + kDataHeaderLength;
    packet.count = quint32(std::min(propertyCount - 1, kMaxValues));
    if (packet.startCode == kStartCodePerAddressPriority)
        return PacketKind::PerAddressPriority;
    if (packet.startCode != 0x00)
        return invalid(DropReason::OtherStartCode);
    return PacketKind::Levels;
}

std::optional<Packet> decodePacket(const quint8* data, int length)
{
    Packet packet;
    DropReason reason = DropReason::Count;
    const PacketKind kind = inspectPacket(data, length, packet, reason);
    // Preview data is for visualisers, not for what the rig showed.
    if (packet.preview || (kind != PacketKind::Levels && kind != PacketKind::Terminated))
        return std::nullopt;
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

std::optional<QByteArray> buildDataPacket(const DataPacketHeader& header, const quint8* values, int count)
{
    if (count < 0 || count > kMaxValues || (count > 0 && !values) || header.priority > kMaxPriority ||
        header.universe < 1 || header.universe > kMaxUniverse)
        return std::nullopt;
    const int length = kDataHeaderLength + count;
    // Built on the stack: the compiler cannot see the size of a QByteArray's heap buffer.
    char d[kDataHeaderLength + kMaxValues] = {};
    put16(d, 0x0010);
    put16(d + 2, 0x0000);
    std::memcpy(d + 4, kAcnPacketIdentifier, sizeof kAcnPacketIdentifier);
    put16(d + 16, 0x7000 | (length - 16));
    put16(d + 20, int(kRootVectorData));
    std::memcpy(d + 22, header.cid.data(), header.cid.size());
    put16(d + 38, 0x7000 | (length - 38));
    put16(d + 42, int(kFramingVectorData));
    const QByteArray name = truncateSourceName(header.sourceName);
    std::memcpy(d + 44, name.constData(), size_t(name.size()));
    d[108] = char(header.priority);
    d[111] = char(header.sequence);
    d[112] = char(header.terminated ? kOptionStreamTerminated : 0);
    put16(d + 113, header.universe);
    put16(d + kFramingEnd, 0x7000 | (length - kFramingEnd));
    d[117] = char(kDmpVectorSetProperty);
    d[118] = char(kAddressAndDataType);
    put16(d + 121, 0x0001); // address increment
    put16(d + 123, count + 1);
    if (count > 0)
        std::memcpy(d + kDataHeaderLength, values, size_t(count));
    return QByteArray(d, length);
}

} // namespace Sacn
