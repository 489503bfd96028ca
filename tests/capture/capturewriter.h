#pragma once

// Builds captured frames and writes them as pcap or pcapng files, for tests and benchmarks
// that need captures of their own making. Multi-byte header fields of the files are little
// endian, as a capture made on x86 holds them.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <vector>

namespace CaptureWriter {

enum class Link
{
    Ethernet,
    EthernetVlan,
    LinuxCooked,
    LinuxCooked2,
    RawIp,
    NullLittleEndian, // BSD loopback as a little-endian machine writes it
    NullBigEndian,
    Loop,
};

// libpcap's link type number written in the file's header.
inline quint32 linkTypeNumber(Link link)
{
    switch (link) {
    case Link::Ethernet:
    case Link::EthernetVlan:
        return 1;
    case Link::LinuxCooked:
        return 113;
    case Link::LinuxCooked2:
        return 276;
    case Link::RawIp:
        return 101; // LINKTYPE_RAW in files
    case Link::NullLittleEndian:
    case Link::NullBigEndian:
        return 0;
    case Link::Loop:
        return 108;
    }
    return 1;
}

inline void put16(QByteArray& b, int at, quint16 v)
{
    qToBigEndian(v, b.data() + at);
}

// An IPv4 packet (addresses in host order) carrying UDP, or a fragment of one: bytes is
// the part of the UDP datagram (header included) this packet carries from fragmentOffset.
inline QByteArray ipv4(quint32 source, quint32 destination, const QByteArray& bytes, quint16 id = 1,
                       int fragmentOffset = 0, bool more = false, quint8 protocol = 17)
{
    QByteArray p(20, '\0');
    p[0] = char(0x45);
    put16(p, 2, quint16(20 + bytes.size()));
    put16(p, 4, id);
    put16(p, 6, quint16((more ? 0x2000 : 0) | (fragmentOffset / 8)));
    p[8] = char(64);
    p[9] = char(protocol);
    qToBigEndian(source, p.data() + 12);
    qToBigEndian(destination, p.data() + 16);
    return p + bytes;
}

// A UDP datagram (header and payload), checksum 0.
inline QByteArray udp(quint16 sourcePort, quint16 destinationPort, const QByteArray& payload)
{
    QByteArray u(8, '\0');
    put16(u, 0, sourcePort);
    put16(u, 2, destinationPort);
    put16(u, 4, quint16(8 + payload.size()));
    return u + payload;
}

inline QByteArray udpPacket(quint32 source, quint32 destination, quint16 sourcePort, quint16 destinationPort,
                            const QByteArray& payload)
{
    return ipv4(source, destination, udp(sourcePort, destinationPort, payload));
}

// An IP packet framed for the link type.
inline QByteArray frame(Link link, const QByteArray& ip, quint16 etherType = 0x0800)
{
    QByteArray h;
    switch (link) {
    case Link::Ethernet:
        h = QByteArray(12, '\x11');
        h += char(etherType >> 8);
        h += char(etherType & 0xFF);
        break;
    case Link::EthernetVlan:
        h = QByteArray(12, '\x11');
        h += QByteArray::fromHex("81000005");
        h += char(etherType >> 8);
        h += char(etherType & 0xFF);
        break;
    case Link::LinuxCooked:
        h = QByteArray(14, '\0');
        h += char(etherType >> 8);
        h += char(etherType & 0xFF);
        break;
    case Link::LinuxCooked2:
        h = QByteArray(20, '\0');
        h[0] = char(etherType >> 8);
        h[1] = char(etherType & 0xFF);
        break;
    case Link::RawIp:
        break;
    case Link::NullLittleEndian:
        h = QByteArray::fromHex("02000000");
        break;
    case Link::NullBigEndian:
    case Link::Loop:
        h = QByteArray::fromHex("00000002");
        break;
    }
    return h + ip;
}

struct Packet
{
    qint64 timeNs = 0; // since the epoch
    QByteArray bytes;  // the frame as captured
};

inline void putLe32(QByteArray& b, quint32 v)
{
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}

inline void putLe16(QByteArray& b, quint16 v)
{
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}

// The header of a classic pcap file with nanosecond timestamps.
inline QByteArray pcapHeader(Link link)
{
    QByteArray f;
    putLe32(f, 0xA1B23C4D);
    putLe16(f, 2);
    putLe16(f, 4);
    putLe32(f, 0);
    putLe32(f, 0);
    putLe32(f, 262144);
    putLe32(f, linkTypeNumber(link));
    return f;
}

// One packet's record in a classic pcap file.
inline void appendPcapRecord(QByteArray& f, const Packet& p)
{
    putLe32(f, quint32(p.timeNs / 1000000000));
    putLe32(f, quint32(p.timeNs % 1000000000));
    putLe32(f, quint32(p.bytes.size()));
    putLe32(f, quint32(p.bytes.size()));
    f += p.bytes;
}

inline QByteArray pcap(Link link, const std::vector<Packet>& packets)
{
    QByteArray f = pcapHeader(link);
    for (const Packet& p : packets)
        appendPcapRecord(f, p);
    return f;
}

// A pcapng file: section header, one interface (nanosecond resolution), enhanced packets.
inline QByteArray pcapng(Link link, const std::vector<Packet>& packets)
{
    QByteArray f;
    auto block = [&f](quint32 type, const QByteArray& body) {
        QByteArray padded = body;
        while (padded.size() % 4)
            padded += '\0';
        const quint32 total = quint32(12 + padded.size());
        putLe32(f, type);
        putLe32(f, total);
        f += padded;
        putLe32(f, total);
    };
    QByteArray shb;
    putLe32(shb, 0x1A2B3C4D);
    putLe16(shb, 1);
    putLe16(shb, 0);
    shb += QByteArray(8, '\xFF'); // section length unknown
    block(0x0A0D0D0A, shb);
    QByteArray idb;
    putLe16(idb, quint16(linkTypeNumber(link)));
    putLe16(idb, 0);
    putLe32(idb, 262144);
    putLe16(idb, 9); // if_tsresol: 10^-9
    putLe16(idb, 1);
    idb += QByteArray::fromHex("09000000");
    putLe32(idb, 0); // end of options
    block(0x00000001, idb);
    for (const Packet& p : packets) {
        QByteArray epb;
        putLe32(epb, 0);
        putLe32(epb, quint32(quint64(p.timeNs) >> 32));
        putLe32(epb, quint32(quint64(p.timeNs) & 0xFFFFFFFF));
        putLe32(epb, quint32(p.bytes.size()));
        putLe32(epb, quint32(p.bytes.size()));
        epb += p.bytes;
        block(0x00000006, epb);
    }
    return f;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace CaptureWriter
