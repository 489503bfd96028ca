#include "artnetpackets.h"

#include <cstdio>
#include <cstring>

namespace ArtNet {

const char kId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};

namespace {

// ArtPollReply field offsets.
constexpr int kOffIp = 10;
constexpr int kOffPort = 14;
constexpr int kOffNetSwitch = 18;
constexpr int kOffSubSwitch = 19;
constexpr int kOffOem = 20;
constexpr int kOffEsta = 24;
constexpr int kOffShortName = 26;
constexpr int kOffLongName = 44;
constexpr int kLongNameLength = 64;
constexpr int kOffNodeReport = 108;
constexpr int kNodeReportLength = 64;
constexpr int kOffNumPorts = 172;
constexpr int kOffPortTypes = 174;
constexpr int kOffGoodInput = 178;
constexpr int kOffGoodOutput = 182;
constexpr int kOffSwIn = 186;
constexpr int kOffSwOut = 190;
constexpr int kPortFieldsEnd = 194;
constexpr int kOffStyle = 200;
constexpr int kOffMac = 201;
constexpr int kOffBindIp = 207;
constexpr int kOffBindIndex = 211;
constexpr int kOffStatus2 = 212;

constexpr quint8 kStatus2PortAddress15Bit = 0x08;

quint16 readBigEndian16(const quint8* p)
{
    return quint16((p[0] << 8) | p[1]);
}

void putIp(char* p, quint32 address)
{
    p[0] = char(address >> 24);
    p[1] = char(address >> 16);
    p[2] = char(address >> 8);
    p[3] = char(address);
}

} // namespace

std::optional<quint16> opCode(const quint8* data, int length)
{
    if (!data || length <= 10 || std::memcmp(data, kId, sizeof kId) != 0)
        return std::nullopt;
    return quint16(data[8] | (data[9] << 8));
}

std::optional<Dmx> decodeDmx(const quint8* data, int length)
{
    if (!data || length < kDmxHeaderLength)
        return std::nullopt;
    const quint32 declared = readBigEndian16(data + 16);
    // Length 0 carries no channel; taken as a frame it would record a blackout.
    if (declared == 0 || declared > quint32(length - kDmxHeaderLength))
        return std::nullopt;
    Dmx dmx;
    dmx.portAddress = quint16(data[14] | (data[15] << 8));
    dmx.values = data + kDmxHeaderLength;
    dmx.count = qMin<quint32>(declared, kMaxDmxValues);
    dmx.sequence = data[12];
    return dmx;
}

PortAddressRange decodePollRange(const quint8* data, int length)
{
    PortAddressRange range;
    if (!data || length < 18 || !(data[12] & kPollTargetedMode))
        return range;
    range.top = readBigEndian16(data + 14);
    range.bottom = readBigEndian16(data + 16);
    return range;
}

QByteArray truncateNodeName(const QByteArray& utf8)
{
    if (utf8.size() <= kNodeNameLength)
        return utf8;
    int end = kNodeNameLength;
    // Back off continuation bytes so no character is cut in half.
    while (end > 0 && (quint8(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

std::vector<QByteArray> buildPollReplies(const ReplyNode& node, const std::vector<ReplyPort>& ports)
{
    std::vector<QByteArray> replies;
    if (ports.empty())
        return replies;

    QByteArray reply(kPollReplyLength, '\0');
    char* p = reply.data();
    std::memcpy(p, kId, sizeof kId);
    p[8] = char(kOpPollReply & 0xFF);
    p[9] = char(kOpPollReply >> 8);
    putIp(p + kOffIp, node.address);
    p[kOffPort] = char(kPort & 0xFF);
    p[kOffPort + 1] = char(kPort >> 8);
    p[kOffOem] = char(node.oemCode >> 8);
    p[kOffOem + 1] = char(node.oemCode & 0xFF);
    p[kOffEsta] = char(node.estaCode & 0xFF);
    p[kOffEsta + 1] = char(node.estaCode >> 8);
    const QByteArray name = truncateNodeName(node.name);
    std::memcpy(p + kOffShortName, name.constData(), size_t(name.size()));
    std::memcpy(p + kOffLongName, name.constData(), size_t(qMin(name.size(), kLongNameLength - 1)));
    std::snprintf(p + kOffNodeReport, kNodeReportLength, "#0001 [%u] ", unsigned(node.pollReplyCount));
    p[kOffStyle] = 0;
    std::memcpy(p + kOffMac, node.mac.bytes.data(), node.mac.bytes.size());
    putIp(p + kOffBindIp, node.address);
    p[kOffStatus2] = char(kStatus2PortAddress15Bit);

    int used = 0;
    quint8 bindIndex = 1;
    auto flush = [&]() {
        p[kOffNumPorts] = 0;
        p[kOffNumPorts + 1] = char(used);
        p[kOffBindIndex] = char(bindIndex++);
        replies.push_back(reply);
        p = reply.data(); // detaches from the copy just stored
        std::memset(p + kOffNumPorts, 0, kPortFieldsEnd - kOffNumPorts);
        used = 0;
    };

    for (size_t i = 0; i < ports.size(); ++i) {
        const ReplyPort& port = ports[i];
        const PortAddressParts parts = splitPortAddress(port.portAddress);
        if (used > 0) {
            const PortAddressParts previous = splitPortAddress(ports[i - 1].portAddress);
            if (previous.net != parts.net || previous.subNet != parts.subNet)
                flush();
        }
        if (used == 0) {
            p[kOffNetSwitch] = char(parts.net);
            p[kOffSubSwitch] = char(parts.subNet);
        }
        p[kOffPortTypes + used] = char((port.receiving ? 0x80 : 0) | (port.transmitting ? 0x40 : 0));
        p[kOffGoodInput + used] = char(port.transmitting ? 0x80 : 0);
        p[kOffGoodOutput + used] = char(port.goodOutput ? 0x80 : 0);
        p[kOffSwIn + used] = char(port.transmitting ? parts.universe : 0);
        p[kOffSwOut + used] = char(port.receiving ? parts.universe : 0);
        if (++used == kPortsPerReply)
            flush();
    }
    if (used > 0)
        flush();
    return replies;
}

std::optional<QByteArray> buildDmx(quint8 sequence, quint16 portAddress, const quint8* values, int count)
{
    if (count < 0 || count > kMaxDmxValues || (count > 0 && !values))
        return std::nullopt;
    const int length = qMax(2, count + (count & 1));
    char d[kDmxHeaderLength + kMaxDmxValues] = {};
    std::memcpy(d, kId, sizeof kId);
    d[8] = char(kOpDmx & 0xFF);
    d[9] = char(kOpDmx >> 8);
    d[10] = char(kProtocolVersion >> 8);
    d[11] = char(kProtocolVersion & 0xFF);
    d[12] = char(sequence);
    d[13] = 0; // Physical
    d[14] = char(portAddress & 0xFF);
    d[15] = char(splitPortAddress(portAddress).net);
    d[16] = char(length >> 8);
    d[17] = char(length & 0xFF);
    if (count > 0)
        std::memcpy(d + kDmxHeaderLength, values, size_t(count));
    return QByteArray(d, kDmxHeaderLength + length);
}

QByteArray buildPoll()
{
    char d[kPollLength] = {};
    std::memcpy(d, kId, sizeof kId);
    d[8] = char(kOpPoll & 0xFF);
    d[9] = char(kOpPoll >> 8);
    d[10] = char(kProtocolVersion >> 8);
    d[11] = char(kProtocolVersion & 0xFF);
    return QByteArray(d, kPollLength);
}

std::optional<PollReply> decodePollReply(const quint8* data, int length)
{
    if (length < kOffSwOut + kPortsPerReply || opCode(data, length) != kOpPollReply)
        return std::nullopt;
    PollReply reply;
    reply.address = (quint32(data[kOffIp]) << 24) | (quint32(data[kOffIp + 1]) << 16) |
                    (quint32(data[kOffIp + 2]) << 8) | quint32(data[kOffIp + 3]);
    const char* name = reinterpret_cast<const char*>(data + kOffShortName);
    reply.shortName = QByteArray(name, int(qstrnlen(name, kNodeNameLength + 1)));
    const int ports = qMin<int>(data[kOffNumPorts + 1], kPortsPerReply);
    for (int i = 0; i < ports; ++i) {
        if (data[kOffPortTypes + i] & 0x80)
            reply.outputPortAddresses.push_back(
                joinPortAddress({data[kOffNetSwitch], data[kOffSubSwitch], data[kOffSwOut + i]}));
    }
    return reply;
}

} // namespace ArtNet
