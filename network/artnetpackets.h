#pragma once

#include "ipv4endpoint.h"

#include <QByteArray>

#include <optional>
#include <vector>

// Art-Net packet layouts: decoding of ArtDmx, ArtPoll and ArtPollReply and building of
// ArtDmx, ArtPoll and ArtPollReply over byte buffers. Pure functions; every read is
// bounded by the given length.
namespace ArtNet {

constexpr quint16 kPort = 6454;
constexpr int kReceiveBufferSize = 1472; // one Ethernet-sized datagram
constexpr int kPollReplyLength = 239;
constexpr int kDmxHeaderLength = 18;
constexpr int kMaxDmxValues = 512;
constexpr int kPortsPerReply = 4;
constexpr int kNodeNameLength = 17; // plus a terminating zero
constexpr quint16 kMaxPortAddress = 32767;

constexpr quint16 kOpPoll = 0x2000;
constexpr quint16 kOpPollReply = 0x2100;
constexpr quint16 kOpDmx = 0x5000;

// ArtPoll Flags bit: only Port-Addresses in the target range are to answer.
constexpr quint8 kPollTargetedMode = 0x20;

// The Art-Net OEM code for products without a registered one.
constexpr quint16 kOemUnregistered = 0x00FF;
// An ESTA manufacturer code reserved for prototypes.
constexpr quint16 kEstaPrototype = 0x7FF0;

// A Port-Address's three parts, as Art-Net numbers a universe: Net in bits 8 to 14,
// Sub-Net in bits 4 to 7, Universe in bits 0 to 3.
struct PortAddressParts
{
    int net = 0;
    int subNet = 0;
    int universe = 0;
};

constexpr PortAddressParts splitPortAddress(quint16 portAddress)
{
    return {(portAddress >> 8) & 0x7F, (portAddress >> 4) & 0x0F, portAddress & 0x0F};
}

constexpr quint16 joinPortAddress(const PortAddressParts& parts)
{
    return quint16(((parts.net & 0x7F) << 8) | ((parts.subNet & 0x0F) << 4) | (parts.universe & 0x0F));
}

// The 8-byte ID that starts every packet: "Art-Net" and a zero byte.
extern const char kId[8];

// OpCode (little-endian at offset 8) of a datagram longer than 10 bytes that starts
// with the ID; nullopt for anything else.
std::optional<quint16> opCode(const quint8* data, int length);

struct Dmx
{
    quint16 portAddress = 0;        // Net in bits 8 to 14, Sub-Net in 4 to 7, Universe in 0 to 3
    const quint8* values = nullptr; // into the datagram
    quint32 count = 0;
    quint8 sequence = 0; // 0: the sender does not number its packets
};

// An ArtDmx is accepted only when the datagram holds the whole 18-byte header and
// its big-endian Length is 1 or more and no more than the bytes after the header. At most 512
// values are passed on. ProtVer, Sequence and Physical are not examined.
std::optional<Dmx> decodeDmx(const quint8* data, int length);

struct PortAddressRange
{
    quint16 bottom = 0;
    quint16 top = kMaxPortAddress;
    bool contains(quint16 portAddress) const { return portAddress >= bottom && portAddress <= top; }
};

// The Port-Addresses an ArtPoll asks about: in targeted mode its target range
// (Top big-endian at 14, Bottom at 16), else 0 to 32767. A poll too short to hold
// the range fields asks about 0 to 32767.
PortAddressRange decodePollRange(const quint8* data, int length);

// At most 17 bytes of a UTF-8 name, cut at a character boundary.
QByteArray truncateNodeName(const QByteArray& utf8);

struct ReplyNode
{
    quint32 address = 0; // host order
    quint16 oemCode = kOemUnregistered;
    quint16 estaCode = kEstaPrototype;
    QByteArray name; // UTF-8, at most 17 bytes are used
    MacAddress mac;
    quint32 pollReplyCount = 0; // shown in the node report
};

struct ReplyPort
{
    quint16 portAddress = 0;
    bool receiving = false;
    bool transmitting = false;
    bool goodOutput = false; // data arrived recently
};

// The ArtPollReply packets (239 bytes each) describing the ports, which come in
// ascending Port-Address order. A reply holds up to four ports sharing one Net and
// Sub-Net; BindIndex counts the replies from 1. No ports, no replies.
std::vector<QByteArray> buildPollReplies(const ReplyNode& node, const std::vector<ReplyPort>& ports);

constexpr quint16 kProtocolVersion = 14;
constexpr int kPollLength = 14;

// An ArtDmx datagram: ProtVer 14, the sequence (1 to 255 in use, 0 switches the
// receiver's ordering off), Physical 0. The Length is made even by a trailing zero and is
// at least 2, as receivers expect. More than 512 values or a negative count: no packet.
std::optional<QByteArray> buildDmx(quint8 sequence, quint16 portAddress, const quint8* values, int count);
inline std::optional<QByteArray> buildDmx(quint8 sequence, quint16 portAddress, const QByteArray& values)
{
    return buildDmx(sequence, portAddress, reinterpret_cast<const quint8*>(values.constData()),
                    int(values.size()));
}

// The sequence after this one: 1 to 255, never 0 (which means "not in use").
constexpr quint8 nextSequence(quint8 sequence)
{
    return sequence == 255 ? quint8(1) : quint8(sequence + 1);
}

// An ArtPoll asking every node to answer (Flags 0, no targeted mode).
QByteArray buildPoll();

struct PollReply
{
    quint32 address = 0;                      // the node's IP, host order
    std::vector<quint16> outputPortAddresses; // ports that send DMX from the network
    QByteArray shortName;                     // up to the first zero of its 18 bytes
};

// An ArtPollReply's node address and the Port-Addresses of its output ports (PortTypes
// bit 0x80); nullopt for anything that is not a whole ArtPollReply.
std::optional<PollReply> decodePollReply(const quint8* data, int length);

} // namespace ArtNet
