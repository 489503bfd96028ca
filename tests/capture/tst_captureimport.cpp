// Captures written here, imported through the receivers into recordings.
#include "artnetpackets.h"
#include "captureimport.h"
#include "capturewriter.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "sacnpacket.h"

#include <QtTest>

using namespace CaptureWriter;

// Lets Link be a QTest data column for formatsAndLinks.
Q_DECLARE_METATYPE(CaptureWriter::Link)

namespace {
constexpr quint32 kDesk = 0xC6120002;      // 198.18.0.2
constexpr quint32 kOtherDesk = 0xC6120003; // 198.18.0.3
constexpr quint32 kRecorder = 0xC6120001;  // 198.18.0.1
constexpr quint32 kBroadcast = 0xC61200FF;
constexpr qint64 kEpochNs = 1765650000LL * 1000000000; // 2025-12-13
// Nanoseconds per millisecond. Every packet's time stamp is kEpochNs plus a millisecond offset
// times kMs.
constexpr qint64 kMs = 1000000;

// A ramp that starts at seed and wraps at 256, so looks with different seeds or lengths can be
// told apart when read back.
QByteArray values(int count, int seed)
{
    QByteArray v(count, '\0');
    for (int i = 0; i < count; ++i)
        v[i] = char((i + seed) & 0xFF);
    return v;
}

// Every Art-Net packet here passes 0 as the first argument; only the port address and the channel
// values vary.
QByteArray artDmx(quint16 portAddress, const QByteArray& v)
{
    return *ArtNet::buildDmx(0, portAddress, v);
}

// Filling the CID with one byte value gives each cidByte a distinct sender identity, which the
// merge test uses to make separate sources. The source name is the same for all.
QByteArray sacnData(quint16 universe, const QByteArray& v, quint8 priority = 100, quint8 cidByte = 1)
{
    Sacn::DataPacketHeader h;
    h.cid.fill(cidByte);
    h.sourceName = "desk";
    h.priority = priority;
    h.universe = universe;
    return *Sacn::buildDataPacket(h, reinterpret_cast<const quint8*>(v.constData()), v.size());
}

// Art-Net uses port 6454 at both ends. The link parameter lets formatsAndLinks frame the same
// packet on each link.
Packet artPacket(qint64 ms, quint16 portAddress, const QByteArray& v, quint32 from = kDesk,
                 quint32 to = kBroadcast, Link link = Link::Ethernet)
{
    return {kEpochNs + ms * kMs, frame(link, udpPacket(from, to, 6454, 6454, artDmx(portAddress, v)))};
}

// Sent from port 50000 to 5568 at the universe's multicast group, and always framed as Ethernet.
Packet sacnPacket(qint64 ms, quint16 universe, const QByteArray& v, quint8 priority = 100, quint8 cid = 1)
{
    return {kEpochNs + ms * kMs,
            frame(Link::Ethernet, udpPacket(kDesk, Sacn::multicastGroup(universe), 50000, 5568,
                                            sacnData(universe, v, priority, cid)))};
}

// Wraps a hand-built IP packet, which may be bad or fragmented, in an Ethernet frame at the given
// time.
Packet raw(qint64 ms, const QByteArray& ip)
{
    return {kEpochNs + ms * kMs, frame(Link::Ethernet, ip)};
}

// Reads the 512 channel values the store gives for a universe at a millisecond offset. It returns
// an empty array when readFrame finds nothing, and no stored frame can equal that.
QByteArray at(QuorvelProject& project, UniverseIndex universe, qint64 ms)
{
    QByteArray out(512, '\0');
    if (!project.store()->readFrame(universe, ms, reinterpret_cast<quint8*>(out.data())))
        return QByteArray();
    return out;
}

// Stored frames hold 512 channels, so a shorter look reads back followed by zeros. v must not
// exceed 512 bytes.
QByteArray padded(const QByteArray& v)
{
    return v + QByteArray(512 - v.size(), '\0');
}
} // namespace

class TestCaptureImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formatsAndLinks_data();
    void formatsAndLinks();
    void choicesAndDrops();
    void sacnMergeOnCaptureClock();
    void tooManyUniverses();
    void interfaceAddress();
    void unreadable_data();
    void unreadable();

private:
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("c.pcap"));
    // Every capture the slots write stays in this folder for the life of the test object.
    QTemporaryDir m_dir;
};

void TestCaptureImport::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so the projects created here keep out of
    // the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

QString TestCaptureImport::write(const QByteArray& bytes, const QString& name)
{
    const QString path = m_dir.filePath(name);
    // A capture that cannot be written leaves nothing to import, so the run stops at once.
    if (!writeFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestCaptureImport::formatsAndLinks_data()
{
    QTest::addColumn<Link>("link");
    QTest::addColumn<bool>("ng");
    const std::pair<const char*, Link> links[] = {
        {"ethernet", Link::Ethernet},     {"vlan", Link::EthernetVlan}, {"cooked", Link::LinuxCooked},
        {"cooked2", Link::LinuxCooked2},  {"raw", Link::RawIp},         {"null le", Link::NullLittleEndian},
        {"null be", Link::NullBigEndian}, {"loop", Link::Loop},
    };
    // Eight links, each written as both pcap and pcapng, make sixteen rows.
    for (const auto& [name, link] : links) {
        QTest::addRow("pcap %s", name) << link << false;
        QTest::addRow("pcapng %s", name) << link << true;
    }
}

void TestCaptureImport::formatsAndLinks()
{
    QFETCH(Link, link);
    QFETCH(bool, ng);
    // The same look twice stores one record; the start is the first frame's capture time.
    const std::vector<Packet> packets = {
        artPacket(0, 1, values(512, 0), kDesk, kBroadcast, link),
        artPacket(25, 1, values(512, 0), kDesk, kBroadcast, link),
        artPacket(40, 1, values(24, 9), kDesk, kBroadcast, link),
        artPacket(52, 1, values(512, 3), kDesk, kBroadcast, link),
    };
    const QString path = write(ng ? pcapng(link, packets) : pcap(link, packets));
    QuorvelProject project(true);
    CaptureImport import(path, ImportOptions());
    QCOMPARE(import.run(project), ImportStatus::Imported);
    const ImportReport& r = import.report();
    // All four frames count as stored even though the second repeats the first. Yet the store
    // keeps only three records for the universe.
    QCOMPARE(r.frames, qint64(4));
    QCOMPARE(r.artNetDatagrams, qint64(4));
    QCOMPARE(r.framesStored, qint64(4));
    QCOMPARE(r.protocol, DmxProtocol::ArtNet);
    QCOMPARE(project.metadata().protocol, DmxProtocol::ArtNet);
    QVERIFY(project.metadata().universes.test(1));
    // The duration runs from the first frame at 0 ms to the last at 52 ms.
    QCOMPARE(project.metadata().duration, qint64(52));
    QCOMPARE(project.metadata().startTime, QDateTime::fromMSecsSinceEpoch(kEpochNs / kMs));
    QCOMPARE(project.store()->recordCount(1), 3);
    // The repeat at 25 ms added nothing, so at 39 ms the first look still holds.
    QCOMPARE(at(project, 1, 39), values(512, 0));
    QCOMPARE(at(project, 1, 40), padded(values(24, 9)));
    QCOMPARE(at(project, 1, 52), values(512, 3));
    // The import leaves the project with unsaved changes.
    QVERIFY(project.isDirty());
}

void TestCaptureImport::choicesAndDrops()
{
    // sACN on universes 1 and 2 outnumbers Art-Net; around them everything the import
    // must set aside, each for its reason.
    QByteArray syncPacket = sacnData(1, values(8, 0)).left(49);
    syncPacket[21] = 8; // root vector: extended (sync and discovery)
    QByteArray preview = sacnData(1, values(8, 0));
    // Offset 112 is the framing layer's options byte in an sACN data packet; 0x80 sets its preview
    // flag.
    preview[112] = char(0x80);
    QByteArray badArt = artDmx(3, values(8, 0));
    badArt[16] = char(0x7F); // length far beyond the datagram
    // A full 512-channel sACN packet for universe 2 with its UDP header. It is cut at 400 bytes
    // into the two IP fragments below. A third fragment, under another identification, comes last
    // and is never completed.
    const QByteArray fragmented = udp(50000, 5568, sacnData(2, values(512, 5)));
    // The list holds sixteen frames. The fragment pair yields one datagram and the last fragment
    // stays held, which leaves fourteen datagrams: the four stored sACN ones plus the ten drops in
    // the table below.
    std::vector<Packet> packets = {
        sacnPacket(0, 1, values(512, 1)),
        sacnPacket(0, 2, values(512, 2)),
        sacnPacket(23, 1, values(512, 3)),
        raw(24, ipv4(kDesk, Sacn::multicastGroup(2), fragmented.left(400), 77, 0, true)),
        raw(24, ipv4(kDesk, Sacn::multicastGroup(2), fragmented.mid(400), 77, 400, false)),
        artPacket(30, 3, values(512, 4)),
        raw(31, udpPacket(kDesk, kBroadcast, 6454, 6454, *ArtNet::buildDmx(0, 3, values(4, 0)) + "")),
        raw(32, udpPacket(kDesk, kBroadcast, 6454, 6454, ArtNet::buildPoll())),
        raw(33, udpPacket(kDesk, kBroadcast, 6454, 6454, badArt)),
        raw(34, udpPacket(kDesk, Sacn::multicastGroup(1), 50000, 5568, syncPacket)),
        raw(35, udpPacket(kDesk, Sacn::multicastGroup(1), 50000, 5568, preview)),
        raw(36, udpPacket(kDesk, kRecorder, 4000, 53, "dns")),
        raw(37, ipv4(kDesk, kRecorder, QByteArray(20, 0), 1, 0, false, 6)),
        {kEpochNs + 38 * kMs, frame(Link::Ethernet, QByteArray(28, 0), 0x0806)},
        {kEpochNs + 39 * kMs, frame(Link::Ethernet, udpPacket(kDesk, kRecorder, 1, 5568, "x")).left(30)},
        raw(40, ipv4(kDesk, Sacn::multicastGroup(2), fragmented.left(200), 78, 0, true)),
    };
    const QString path = write(pcapng(Link::Ethernet, packets), QStringLiteral("mixed.pcapng"));
    {
        QuorvelProject project(true);
        CaptureImport import(path, ImportOptions());
        QCOMPARE(import.run(project), ImportStatus::Imported);
        const ImportReport& r = import.report();
        QCOMPARE(r.protocol, DmxProtocol::Sacn);
        QCOMPARE(r.frames, qint64(packets.size()));
        QCOMPARE(r.sacnDatagrams, qint64(4));
        QCOMPARE(r.artNetDatagrams, qint64(2));
        // sACN universes 1 and 2 are stored as indexes 0 and 1, each with two datagrams. The
        // second for universe 2 is the reassembled one.
        QCOMPARE((r.perUniverse), (std::map<UniverseIndex, qint64>{{0, 2}, {1, 2}}));
        const std::array<std::pair<ImportDrop, qint64>, 10> drops = {{
            {ImportDrop::OtherProtocol, 2},
            {ImportDrop::NotDmxData, 2}, // the poll and the sync packet
            {ImportDrop::InvalidPacket, 2},
            {ImportDrop::OtherTraffic, 1},
            {ImportDrop::NotUdp, 1},
            {ImportDrop::NotIpv4, 1},
            {ImportDrop::Truncated, 1},
            {ImportDrop::FragmentLost, 0}, // the last one's rest is simply not in the capture
            {ImportDrop::UniverseNotChosen, 0},
            {ImportDrop::OtherHost, 0},
        }};
        for (const auto& [drop, count] : drops)
            QVERIFY2(r.dropped[size_t(drop)] == count, qPrintable(importDropText(drop)));
        QCOMPARE(project.metadata().protocol, DmxProtocol::Sacn);
        // Index 0 keeps its first look until the packet at 23 ms.
        QCOMPARE(at(project, 0, 22), values(512, 1));
        QCOMPARE(at(project, 0, 23), values(512, 3));
        QCOMPARE(at(project, 1, 23), values(512, 2));
        // Reassembled from its fragments at the time of the last one.
        QCOMPARE(at(project, 1, 24), values(512, 5));
    }
    {
        ImportOptions options;
        // Forcing Art-Net turns the four sACN datagrams into OtherProtocol drops.
        options.protocol = DmxProtocol::ArtNet;
        QuorvelProject project(true);
        CaptureImport import(path, options);
        QCOMPARE(import.run(project), ImportStatus::Imported);
        QCOMPARE(import.report().dropped[size_t(ImportDrop::OtherProtocol)], qint64(4));
        QCOMPARE(project.metadata().protocol, DmxProtocol::ArtNet);
        // Art-Net port address 3 is kept as universe index 3. Times count from the first stored
        // Art-Net frame at 30 ms, so the 4-channel look sent at 31 ms reads back at offset 1.
        QCOMPARE(at(project, 3, 0), values(512, 4));
        QCOMPARE(at(project, 3, 1), padded(values(4, 0)));
        // The start is that first stored frame's time, 30 ms after the capture's first frame.
        QCOMPARE(project.metadata().startTime, QDateTime::fromMSecsSinceEpoch(kEpochNs / kMs + 30));
    }
    {
        // A chosen universe that the capture lacks records nothing.
        ImportOptions options;
        options.protocol = DmxProtocol::Sacn;
        // A set of kUniverseCount bits with only index 9 set, a universe nothing in the capture
        // was sent to.
        options.universes = bitvector(kUniverseCount);
        options.universes.set(9);
        QuorvelProject project(true);
        CaptureImport import(path, options);
        // Every sACN datagram is dropped as UniverseNotChosen, so nothing is stored and the status
        // says so.
        QCOMPARE(import.run(project), ImportStatus::NothingStored);
        QCOMPARE(import.report().dropped[size_t(ImportDrop::UniverseNotChosen)], qint64(4));
    }
}

void TestCaptureImport::sacnMergeOnCaptureClock()
{
    // Two desks at one priority are merged highest first within a receive cycle; a third at
    // a higher priority takes over and, silent for longer than the sender time-out on the
    // capture's clock, gives the universe back.
    const QByteArray low(512, char(10));
    QByteArray high = low;
    high[0] = char(200);
    QByteArray mixed(512, char(50));
    // high is 200 on the first channel and 10 elsewhere; mixed is 5 on the second channel and 50
    // elsewhere.
    mixed[1] = char(5);
    // Sources 1 and 2 send at priority 100 at 0, 200 and 2700 ms. Source 3 sends only once, at
    // priority 150, at 100 ms.
    const std::vector<Packet> packets = {
        sacnPacket(0, 1, high, 100, 1),     sacnPacket(0, 1, mixed, 100, 2),
        sacnPacket(100, 1, low, 150, 3),    sacnPacket(200, 1, high, 100, 1),
        sacnPacket(200, 1, mixed, 100, 2),  sacnPacket(2700, 1, high, 100, 1),
        sacnPacket(2700, 1, mixed, 100, 2),
    };
    const QString path = write(pcap(Link::Ethernet, packets));
    QuorvelProject project(true);
    CaptureImport import(path, ImportOptions());
    QCOMPARE(import.run(project), ImportStatus::Imported);
    // The highest-value merge of high and mixed is max(200, 50) = 200 on the first channel,
    // max(10, 5) = 10 on the second and max(10, 50) = 50 on the rest.
    QByteArray merged(512, char(50));
    merged[0] = char(200);
    merged[1] = char(10);
    QCOMPARE(at(project, 0, 0), merged);
    QCOMPARE(at(project, 0, 100), low);
    // The priority-100 packets at 200 ms do not displace the higher-priority look, so it still
    // stands at 2699 ms.
    QCOMPARE(at(project, 0, 2699), low);
    // At 2700 ms, 2600 ms after source 3's only packet by the capture's time stamps, source 3 has
    // timed out and the two priority-100 sources merge again.
    QCOMPARE(at(project, 0, 2700), merged);
}

void TestCaptureImport::tooManyUniverses()
{
    std::vector<Packet> packets;
    // Seventeen sACN universes with one packet each: universe u is sent at u ms with a 16-channel
    // look seeded by u.
    for (quint16 u = 1; u <= 17; ++u)
        packets.push_back(sacnPacket(u, u, values(16, u)));
    const QString path = write(pcap(Link::Ethernet, packets));
    {
        QuorvelProject project(true);
        CaptureImport import(path, ImportOptions());
        // With no universes chosen, more than 16 universes is refused, and the message gives the
        // count and lists the universes.
        QCOMPARE(import.run(project), ImportStatus::TooManyUniverses);
        QVERIFY2(import.errorString().contains(QLatin1String("17 universes")),
                 qPrintable(import.errorString()));
        QVERIFY2(import.errorString().contains(QLatin1String("1, 2, 3")), qPrintable(import.errorString()));
        QVERIFY(import.errorString().contains(QLatin1String("16, 17")));
    }
    ImportOptions options;
    options.universes = bitvector(kUniverseCount);
    // Index 16 is sACN universe 17, whose look was seeded with 17; the other sixteen universes are
    // dropped.
    options.universes.set(16);
    QuorvelProject project(true);
    CaptureImport import(path, options);
    QCOMPARE(import.run(project), ImportStatus::Imported);
    QCOMPARE(at(project, 16, 0), padded(values(16, 17)));
    QCOMPARE(import.report().dropped[size_t(ImportDrop::UniverseNotChosen)], qint64(16));
}

void TestCaptureImport::interfaceAddress()
{
    // Given the recorder's address, Art-Net from another subnet and unicast to another host
    // are what a live recording would not have stored.
    const std::vector<Packet> packets = {
        artPacket(0, 0, values(512, 1), kDesk, kBroadcast),
        artPacket(10, 0, values(512, 2), 0x0A010101, kBroadcast),
        artPacket(20, 0, values(512, 3), kOtherDesk, 0xC6120009),
        artPacket(30, 0, values(512, 4), kOtherDesk, kRecorder),
    };
    const QString path = write(pcap(Link::Ethernet, packets));
    ImportOptions options;
    options.interfaceAddress = kRecorder;
    // With a 24-bit prefix, the recorder's subnet is every address that shares kRecorder's first
    // three bytes.
    options.prefixLength = 24;
    {
        QuorvelProject project(true);
        CaptureImport import(path, options);
        QCOMPARE(import.run(project), ImportStatus::Imported);
        // Only the packets at 0 and 30 ms are stored. The packet at 20 ms, unicast inside the
        // subnet to an address that is not the recorder, is the only OtherHost drop. The packet
        // from outside the subnet at 10 ms is therefore counted under another reason.
        QCOMPARE(import.report().framesStored, qint64(2));
        QCOMPARE(import.report().dropped[size_t(ImportDrop::OtherHost)], qint64(1));
        // Nothing between 0 and 30 ms was stored, so the first look lasts until 29 ms.
        QCOMPARE(at(project, 0, 29), values(512, 1));
        QCOMPARE(at(project, 0, 30), values(512, 4));
    }
    // Without an interface address, no packet is filtered by host.
    QuorvelProject project(true);
    CaptureImport import(path, ImportOptions());
    QCOMPARE(import.run(project), ImportStatus::Imported);
    QCOMPARE(import.report().framesStored, qint64(4));
}

void TestCaptureImport::unreadable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good =
        pcap(Link::Ethernet, {artPacket(0, 0, values(512, 1)), artPacket(5, 0, values(512, 2))});
    // The length is passed explicitly so the embedded NUL and the text after it are kept.
    QTest::newRow("not a capture") << QByteArray("Art-Net\0 is not a file format", 30);
    QTest::newRow("empty") << QByteArray();
    // Cutting the last 100 bytes leaves the second packet record incomplete.
    QTest::newRow("cut in a packet") << good.left(good.size() - 100);
    // A pcap file header is 24 bytes with the link type last. The first 20 bytes are kept and a
    // link type the importer refuses is appended.
    QTest::newRow("unsupported link") << pcap(Link::Ethernet, {}).left(20) + QByteArray::fromHex("69000000");
}

void TestCaptureImport::unreadable()
{
    QFETCH(QByteArray, bytes);
    const QString path = write(bytes, QStringLiteral("bad.pcap"));
    QuorvelProject project(true);
    CaptureImport import(path, ImportOptions());
    QCOMPARE(import.run(project), ImportStatus::CaptureError);
    QVERIFY(!import.errorString().isEmpty());
    QuorvelProject other(true);
    // A file that does not exist also yields CaptureError.
    CaptureImport missing(m_dir.filePath(QStringLiteral("missing.pcap")), ImportOptions());
    QCOMPARE(missing.run(other), ImportStatus::CaptureError);
}

QTEST_GUILESS_MAIN(TestCaptureImport)
#include "tst_captureimport.moc"
