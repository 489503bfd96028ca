// Datagrams from captured frames: link layers, IPv4 and UDP checks, fragments.
#include "captureframe.h"
#include "capturewriter.h"
#include "fragmentreassembler.h"

#include <QtTest>

using namespace CaptureWriter;

// Registering Link and FrameVerdict as meta-types lets them serve as QTest data columns, fetched
// by QFETCH and printed by QCOMPARE on a mismatch.
Q_DECLARE_METATYPE(CaptureWriter::Link)
Q_DECLARE_METATYPE(FrameVerdict)

namespace {
constexpr quint32 kSource = 0xC6120002;      // 198.18.0.2
constexpr quint32 kDestination = 0xEFFF0001; // 239.255.0.1
const QByteArray kPayload = QByteArrayLiteral("payload bytes");

// Turns a writer link into the reader's link type through its number. RawIp alone skips
// linkTypeNumber and is given 12, the same number the raw-IP rows of refused_data pass.
CaptureLinkType linkTypeOf(Link link)
{
    return captureLinkType(link == Link::RawIp ? 12 : int(linkTypeNumber(link)));
}

// Feeds a QByteArray to datagramFromFrame. The reassembler defaults to null, which loses any
// fragment at once (as the end of fragments shows). timeNs defaults to 0; the fragment tests pass
// their own time to drive the time-out and the oldest-first eviction.
FrameVerdict decode(CaptureLinkType link, const QByteArray& bytes, CapturedDatagram* d,
                    FragmentReassembler* reassembler = nullptr, qint64 timeNs = 0)
{
    return datagramFromFrame(link, reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), timeNs,
                             reassembler, d);
}

// Copies d.length bytes from d.payload into a QByteArray so the payload compares by value.
QByteArray payloadOf(const CapturedDatagram& d)
{
    return QByteArray(reinterpret_cast<const char*>(d.payload), d.length);
}
} // namespace

class TestCaptureFrame : public QObject
{
    Q_OBJECT
private slots:
    void linkLayers_data();
    void linkLayers();
    void refused_data();
    void refused();
    void fragments();
    void fragmentsLost();
};

// One row per link the writer can frame, so each link header is stripped before the same IPv4/UDP
// packet is read.
void TestCaptureFrame::linkLayers_data()
{
    QTest::addColumn<Link>("link");
    QTest::newRow("ethernet") << Link::Ethernet;
    QTest::newRow("ethernet vlan") << Link::EthernetVlan;
    QTest::newRow("linux cooked") << Link::LinuxCooked;
    QTest::newRow("linux cooked v2") << Link::LinuxCooked2;
    QTest::newRow("raw ip") << Link::RawIp;
    QTest::newRow("null little endian") << Link::NullLittleEndian;
    QTest::newRow("null big endian") << Link::NullBigEndian;
    QTest::newRow("loop") << Link::Loop;
}

void TestCaptureFrame::linkLayers()
{
    QFETCH(Link, link);
    // Ethernet pads short frames: the IP length, not the frame's, ends the datagram.
    const QByteArray bytes =
        frame(link, udpPacket(kSource, kDestination, 6454, 5568, kPayload)) + QByteArray(6, 0);
    CapturedDatagram d;
    QCOMPARE(decode(linkTypeOf(link), bytes, &d), FrameVerdict::Datagram);
    // The decoded addresses and ports equal the plain numbers given to udpPacket, so any
    // byte-order conversion happens inside the decoder.
    QCOMPARE(d.source, kSource);
    QCOMPARE(d.destination, kDestination);
    QCOMPARE(d.sourcePort, quint16(6454));
    QCOMPARE(d.destinationPort, quint16(5568));
    QCOMPARE(payloadOf(d), kPayload);
}

// Each row gives a raw link-type number, the frame's bytes and the verdict expected. Most rows use
// 12, so only the IP packet itself is judged.
void TestCaptureFrame::refused_data()
{
    QTest::addColumn<int>("linkType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FrameVerdict>("verdict");
    // A well-formed IPv4/UDP packet with a 20-byte header; each bad variant below is a copy with a
    // single field overwritten.
    const QByteArray good = udpPacket(kSource, kDestination, 1, 2, kPayload);
    QByteArray ihlShort = good;
    // The first byte holds the version and the header length in 32-bit words. 0x44 keeps version 4
    // but claims 4 words, 16 bytes, which is below the 20-byte minimum.
    ihlShort[0] = char(0x44);
    QByteArray udpLong = good;
    // Offset 24 is the UDP length field, at 20 bytes of IP header plus 4. Here it claims one byte
    // more than the IP packet carries.
    put16(udpLong, 24, quint16(8 + kPayload.size() + 1));
    QByteArray udpShort = good;
    put16(udpShort, 24, 7);
    QByteArray totalShort = good;
    // Offset 2 is the IPv4 total length; 19 is less than the header alone.
    put16(totalShort, 2, 19);
    QByteArray ipv6 = good;
    ipv6[0] = char(0x60);
    QTest::newRow("arp") << 1 << frame(Link::Ethernet, QByteArray(28, 0), 0x0806) << FrameVerdict::NotIpv4;
    QTest::newRow("ipv6 in raw") << 12 << ipv6 << FrameVerdict::NotIpv4;
    // Link type 0 puts a four-byte family field before the packet. This field holds a family the
    // decoder does not take as IPv4, so the intact packet after it is refused.
    QTest::newRow("null of another family")
        << 0 << QByteArray::fromHex("1e000000") + good << FrameVerdict::NotIpv4;
    // A link type outside the decoder's set reports NotIpv4 rather than a verdict of its own.
    QTest::newRow("unsupported link") << 105 << good << FrameVerdict::NotIpv4;
    // The last argument of ipv4 sets the protocol field; with 6 the IP header is valid but its
    // payload is not UDP.
    QTest::newRow("tcp") << 12 << ipv4(kSource, kDestination, QByteArray(20, 0), 1, 0, false, 6)
                         << FrameVerdict::NotUdp;
    QTest::newRow("ethernet header cut") << 1 << QByteArray(13, 0) << FrameVerdict::Truncated;
    // Twelve address bytes and the 0x8100 tag type, with the four-byte tag itself missing.
    QTest::newRow("vlan tag cut") << 1 << QByteArray(12, 0) + QByteArray::fromHex("8100")
                                  << FrameVerdict::Truncated;
    QTest::newRow("cooked header cut") << 113 << QByteArray(15, 0) << FrameVerdict::Truncated;
    QTest::newRow("ip header cut") << 12 << good.left(19) << FrameVerdict::Truncated;
    // The total length still counts the dropped byte. A frame shorter than its IP length is
    // Truncated, while lengths that contradict each other inside the packet are Malformed.
    QTest::newRow("snap length cut") << 12 << good.left(good.size() - 1) << FrameVerdict::Truncated;
    QTest::newRow("header length below 20") << 12 << ihlShort << FrameVerdict::Malformed;
    QTest::newRow("total below header") << 12 << totalShort << FrameVerdict::Malformed;
    QTest::newRow("udp length past ip") << 12 << udpLong << FrameVerdict::Malformed;
    QTest::newRow("udp length below header") << 12 << udpShort << FrameVerdict::Malformed;
    // The IP packet is whole, but its 5-byte payload cannot hold the 8-byte UDP header, so the
    // verdict is Malformed rather than Truncated.
    QTest::newRow("udp header cut") << 12 << ipv4(kSource, kDestination, QByteArray(5, 0))
                                    << FrameVerdict::Malformed;
    QTest::newRow("empty") << 12 << QByteArray() << FrameVerdict::Truncated;
}

void TestCaptureFrame::refused()
{
    QFETCH(int, linkType);
    QFETCH(QByteArray, bytes);
    QFETCH(FrameVerdict, verdict);
    // An exact-size copy lets the sanitizers see a read past the frame.
    std::vector<quint8> copy(bytes.begin(), bytes.end());
    CapturedDatagram d;
    // A reassembler is passed so that no row is refused merely for lacking one.
    FragmentReassembler reassembler;
    QCOMPARE(datagramFromFrame(captureLinkType(linkType), copy.data(), int(copy.size()), 0, &reassembler, &d),
             verdict);
}

void TestCaptureFrame::fragments()
{
    // A 600-byte sACN-sized datagram in three fragments, arriving last first, beside
    // another datagram's fragment with the same identification from another source.
    QByteArray payload(592, 0);
    // Multiplying by 7 gives each byte a value unlike its neighbours, so fragments joined in the
    // wrong place would not compare equal.
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    // The UDP datagram is 8 + 592 = 600 bytes. The cuts at 200 and 400 are multiples of 8, as IPv4
    // fragment offsets must be.
    const QByteArray whole = udp(5568, 5568, payload);
    FragmentReassembler reassembler;
    CapturedDatagram d;
    const CaptureLinkType raw = CaptureLinkType::RawIp;
    // The last fragment, at offset 400 with no more fragments, comes first and fixes the end at
    // 600.
    QCOMPARE(decode(raw, ipv4(kSource, kDestination, whole.mid(400), 9, 400, false), &d, &reassembler),
             FrameVerdict::FragmentHeld);
    // This fragment has the same identification, 9, but a different source. It is held under an
    // entry of its own and never joins kSource's datagram.
    QCOMPARE(decode(raw, ipv4(kSource + 1, kDestination, whole.left(200), 9, 0, true), &d, &reassembler),
             FrameVerdict::FragmentHeld);
    QCOMPARE(decode(raw, ipv4(kSource, kDestination, whole.left(200), 9, 0, true), &d, &reassembler),
             FrameVerdict::FragmentHeld);
    // The middle piece fills bytes 200 to 400, so all 600 bytes are present and the whole datagram
    // comes back from this call.
    QCOMPARE(decode(raw, ipv4(kSource, kDestination, whole.mid(200, 200), 9, 200, true), &d, &reassembler),
             FrameVerdict::Datagram);
    QCOMPARE(payloadOf(d), payload);
    QCOMPARE(d.source, kSource);
    // The one entry still pending is the kSource + 1 fragment.
    QCOMPARE(reassembler.pendingCount(), 1);
    QCOMPARE(reassembler.lostDatagrams(), quint64(0));
    // Without a reassembler a fragment is lost at once.
    QCOMPARE(decode(raw, ipv4(kSource, kDestination, whole.left(200), 10, 0, true), &d, nullptr),
             FrameVerdict::FragmentLost);
}

void TestCaptureFrame::fragmentsLost()
{
    // The UDP datagram is 8 + 400 = 408 bytes, cut into fragments at 200.
    const QByteArray whole = udp(6454, 6454, QByteArray(400, 'x'));
    const CaptureLinkType raw = CaptureLinkType::RawIp;
    CapturedDatagram d;
    {
        // Timed out: the rest comes after the time-out and starts a datagram of its own.
        FragmentReassembler reassembler;
        decode(raw, ipv4(kSource, kDestination, whole.left(200), 3, 0, true), &d, &reassembler, 0);
        QCOMPARE(decode(raw, ipv4(kSource, kDestination, whole.mid(200), 3, 200, false), &d, &reassembler,
                        FragmentReassembler::kTimeoutNs + 1),
                 FrameVerdict::FragmentHeld);
        // The first half expired after kTimeoutNs passed, so it counts as lost and the second half
        // is held on its own.
        QCOMPARE(reassembler.lostDatagrams(), quint64(1));
    }
    {
        // Two different ends of one datagram.
        FragmentReassembler reassembler;
        decode(raw, ipv4(kSource, kDestination, whole.mid(200), 4, 200, false), &d, &reassembler);
        // The held last fragment ends at 200 + 208 = 408, and this one ends at 208 + 100 = 308.
        // Two ends for one identification lose the datagram.
        QCOMPARE(
            decode(raw, ipv4(kSource, kDestination, whole.mid(208, 100), 4, 208, false), &d, &reassembler),
            FrameVerdict::FragmentLost);
        // A middle fragment whose length is no whole number of blocks.
        QCOMPARE(decode(raw, ipv4(kSource, kDestination, whole.left(13), 5, 0, true), &d, &reassembler),
                 FrameVerdict::FragmentLost);
        // Data beyond an end that arrived first.
        decode(raw, ipv4(kSource, kDestination, whole.left(400), 6, 0, true), &d, &reassembler);
        // The held fragment reaches byte 400, but this last fragment says the datagram ends at
        // 208.
        QCOMPARE(decode(raw, ipv4(kSource, kDestination, whole.mid(200, 8), 6, 200, false), &d, &reassembler),
                 FrameVerdict::FragmentLost);
    }
    {
        // A full table gives up its oldest datagram for a new one: memory stays bounded.
        FragmentReassembler reassembler;
        // Ids 0 to kMaxPending make kMaxPending + 1 entries at rising times, so id 0 is the oldest
        // and is evicted.
        for (int id = 0; id <= FragmentReassembler::kMaxPending; ++id)
            decode(raw, ipv4(kSource, kDestination, whole.left(200), quint16(id), 0, true), &d, &reassembler,
                   id);
        QCOMPARE(reassembler.pendingCount(), FragmentReassembler::kMaxPending);
        QCOMPARE(reassembler.lostDatagrams(), quint64(1));
        // The rest of the one given up starts anew (and pushes out the next oldest).
        QCOMPARE(
            decode(raw, ipv4(kSource, kDestination, whole.mid(200), 0, 200, false), &d, &reassembler, 100),
            FrameVerdict::FragmentHeld);
        // The rest of id 0 needed a new slot, which evicted id 1.
        QCOMPARE(reassembler.lostDatagrams(), quint64(2));
        // Id 2 survived both evictions, so its rest completes it.
        QCOMPARE(
            decode(raw, ipv4(kSource, kDestination, whole.mid(200), 2, 200, false), &d, &reassembler, 100),
            FrameVerdict::Datagram);
    }
}

QTEST_GUILESS_MAIN(TestCaptureFrame)
#include "tst_captureframe.moc"
