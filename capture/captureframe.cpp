/*
 * Reduces a captured link-layer frame to the UDP datagram inside it. datagramFromFrame() strips
 * the link header that captureLinkType() chose, ipv4Datagram() checks the IPv4 header and hands
 * fragments to the reassembler, and udpDatagram() bounds the payload by the UDP length; each step
 * answers with a FrameVerdict saying why a frame yields no datagram.
 */
#include "captureframe.h"

#include "fragmentreassembler.h"

namespace {

// libpcap's DLT_* numbers; DLT_RAW differs between systems, so both are taken.
constexpr int kDltNull = 0;
constexpr int kDltEthernet = 1;
constexpr int kDltRaw = 12;
constexpr int kDltRawOpenBsd = 14;
constexpr int kDltLoop = 108;
constexpr int kDltLinuxSll = 113;
constexpr int kDltIpv4 = 228;
constexpr int kDltLinuxSll2 = 276;

constexpr quint16 kEtherTypeIpv4 = 0x0800;
constexpr quint16 kEtherTypeVlan = 0x8100;
constexpr quint16 kEtherTypeQinQ = 0x88A8;
constexpr quint32 kAfInet = 2; // the same on Linux, the BSDs, macOS and Windows
constexpr quint8 kProtocolUdp = 17;
constexpr int kUdpHeader = 8;

// Reads big-endian, as network headers are; callers check the length first.
quint16 be16(const quint8* p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 be32(const quint8* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// The UDP header and payload of a whole IP payload.
FrameVerdict udpDatagram(const quint8* p, int length, CapturedDatagram* out)
{
    if (length < kUdpHeader)
        return FrameVerdict::Malformed;
    // The UDP length counts its own 8-byte header and must fit the bytes given; anything past it
    // is ignored, so a length of 646 gives 638 payload bytes.
    const int udpLength = be16(p + 4);
    if (udpLength < kUdpHeader || udpLength > length)
        return FrameVerdict::Malformed;
    out->sourcePort = be16(p);
    out->destinationPort = be16(p + 2);
    out->payload = p + kUdpHeader;
    out->length = udpLength - kUdpHeader;
    return FrameVerdict::Datagram;
}

FrameVerdict ipv4Datagram(const quint8* p, int length, qint64 timeNs, FragmentReassembler* reassembler,
                          CapturedDatagram* out)
{
    if (length < 20)
        return FrameVerdict::Truncated;
    if ((p[0] >> 4) != 4)
        return FrameVerdict::NotIpv4;
    // The header length is in 32-bit words: a first byte of 0x45 gives 20 bytes.
    const int headerLength = (p[0] & 0x0F) * 4;
    const int totalLength = be16(p + 2);
    if (headerLength < 20 || totalLength < headerLength)
        return FrameVerdict::Malformed;
    // Link layers pad short frames; the IP header says where the datagram ends.
    if (totalLength > length)
        return FrameVerdict::Truncated;
    if (p[9] != kProtocolUdp)
        return FrameVerdict::NotUdp;
    // The addresses are filled in before the fragment checks, so they are set even for a held or
    // lost fragment.
    out->source = be32(p + 12);
    out->destination = be32(p + 16);
    const quint16 flags = be16(p + 6);
    const bool more = (flags & 0x2000) != 0;
    // The low 13 bits give the fragment offset in 8-byte units, so 185 means 1480 bytes; with
    // more-fragments clear and offset 0 the datagram is whole.
    const int offset = (flags & 0x1FFF) * 8;
    const quint8* payload = p + headerLength;
    int payloadLength = totalLength - headerLength;
    if (!more && offset == 0)
        return udpDatagram(payload, payloadLength, out);
    if (!reassembler)
        return FrameVerdict::FragmentLost;
    // Fragments are keyed by addresses, protocol and the identification at bytes 4 and 5; on
    // Complete the reassembler replaces payload and payloadLength with the whole datagram.
    switch (reassembler->add(out->source, out->destination, p[9], be16(p + 4), offset, more, payload,
                             payloadLength, timeNs, &payload, &payloadLength)) {
    case FragmentReassembler::Result::Held:
        return FrameVerdict::FragmentHeld;
    case FragmentReassembler::Result::Lost:
        return FrameVerdict::FragmentLost;
    case FragmentReassembler::Result::Complete:
        break;
    }
    return udpDatagram(payload, payloadLength, out);
}

} // namespace

CaptureLinkType captureLinkType(int dataLinkType)
{
    switch (dataLinkType) {
    case kDltNull:
        return CaptureLinkType::Null;
    case kDltEthernet:
        return CaptureLinkType::Ethernet;
    case kDltRaw:
    case kDltRawOpenBsd:
    case kDltIpv4:
        return CaptureLinkType::RawIp;
    case kDltLoop:
        return CaptureLinkType::Loop;
    case kDltLinuxSll:
        return CaptureLinkType::LinuxCooked;
    case kDltLinuxSll2:
        return CaptureLinkType::LinuxCooked2;
    default:
        return CaptureLinkType::Unsupported;
    }
}

FrameVerdict datagramFromFrame(CaptureLinkType link, const quint8* frame, int length, qint64 timeNs,
                               FragmentReassembler* reassembler, CapturedDatagram* out)
{
    *out = CapturedDatagram();
    if (!frame || length < 0)
        return FrameVerdict::Truncated;
    int offset = 0;
    switch (link) {
    case CaptureLinkType::Ethernet: {
        if (length < 14)
            return FrameVerdict::Truncated;
        quint16 type = be16(frame + 12);
        offset = 14;
        // Up to two 802.1Q or 802.1ad tags are skipped, each 4 bytes with the next EtherType in
        // its last two.
        for (int tags = 0; tags < 2 && (type == kEtherTypeVlan || type == kEtherTypeQinQ); ++tags) {
            if (length < offset + 4)
                return FrameVerdict::Truncated;
            type = be16(frame + offset + 2);
            offset += 4;
        }
        if (type != kEtherTypeIpv4)
            return FrameVerdict::NotIpv4;
        break;
    }
    // Linux cooked headers are 16 bytes with the protocol at their end; the second version puts it
    // first in a 20-byte header.
    case CaptureLinkType::LinuxCooked:
        if (length < 16)
            return FrameVerdict::Truncated;
        if (be16(frame + 14) != kEtherTypeIpv4)
            return FrameVerdict::NotIpv4;
        offset = 16;
        break;
    case CaptureLinkType::LinuxCooked2:
        if (length < 20)
            return FrameVerdict::Truncated;
        if (be16(frame) != kEtherTypeIpv4)
            return FrameVerdict::NotIpv4;
        offset = 20;
        break;
    case CaptureLinkType::RawIp:
        // Raw IP has no link header; the version nibble is checked in ipv4Datagram().
        if (length < 1)
            return FrameVerdict::Truncated;
        break;
    case CaptureLinkType::Null:
    case CaptureLinkType::Loop: {
        if (length < 4)
            return FrameVerdict::Truncated;
        const quint32 family = be32(frame);
        // Null is in the capturing machine's byte order, which the file does not say.
        const quint32 swapped =
            ((family & 0xFF) << 24) | ((family & 0xFF00) << 8) | ((family >> 8) & 0xFF00) | (family >> 24);
        // Loop is in network order only, while Null is also accepted byte-swapped: a little-endian
        // machine's family 2 is stored as 02 00 00 00, which reads as 0x02000000 and swaps back to
        // 2.
        if (family != kAfInet && (link == CaptureLinkType::Loop || swapped != kAfInet))
            return FrameVerdict::NotIpv4;
        offset = 4;
        break;
    }
    case CaptureLinkType::Unsupported:
        return FrameVerdict::NotIpv4;
    }
    return ipv4Datagram(frame + offset, length - offset, timeNs, reassembler, out);
}
