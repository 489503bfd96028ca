// The Art-Net and sACN senders: packets built, then read back by our own decoders and by
// their field offsets; sequences; where the frames go; the end of an sACN stream.
#include "artnetpackets.h"
#include "artnetsender.h"
#include "fakedatagramsocket.h"
#include "networkinterfaces.h"
#include "sacnpacket.h"
#include "sacnsender.h"

#include <QtTest>

namespace {
constexpr quint32 kAddress = 0xC6120001; // 198.18.0.1/24
constexpr quint32 kBroadcast = 0xC61200FF;
constexpr int kIndex = 7;

QByteArray ramp(int count)
{
    QByteArray a(count, '\0');
    for (int i = 0; i < count; ++i)
        a[i] = char(i * 7 + 1);
    return a;
}

const quint8* bytes(const QByteArray& a)
{
    return reinterpret_cast<const quint8*>(a.constData());
}

int be16(const QByteArray& p, int offset)
{
    return (quint8(p[offset]) << 8) | quint8(p[offset + 1]);
}

bool listOne(QList<NetworkInterfaceInfo>* out)
{
    NetworkInterfaceInfo info;
    info.index = kIndex;
    info.friendlyName = QStringLiteral("veth0");
    info.address = kAddress;
    info.netmask = 0xFFFFFF00;
    info.connected = true;
    *out = {info};
    return true;
}

// An ArtPollReply of a node at address with output ports for the Port-Addresses.
QByteArray pollReply(quint32 address, const std::vector<quint16>& ports)
{
    std::vector<ArtNet::ReplyPort> described;
    for (quint16 p : ports)
        described.push_back({p, true, false, false});
    ArtNet::ReplyNode node;
    node.address = address;
    return ArtNet::buildPollReplies(node, described).front();
}
} // namespace

class TestDmxSenders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void artDmxPacked_data();
    void artDmxPacked();
    void artDmxRefused();
    void artNetSequenceWraps();
    void artNetDestinations_data();
    void artNetDestinations();
    void sacnPacked_data();
    void sacnPacked();
    void sacnRefused_data();
    void sacnRefused();
    void sacnSequenceAndTermination();
    void senderOnDisconnectedInterface();
};

void TestDmxSenders::artDmxPacked_data()
{
    QTest::addColumn<int>("portAddress");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length"); // the Length field: even, at least 2
    QTest::newRow("512 values, Port-Address 0x0123") << 0x0123 << 512 << 512;
    QTest::newRow("odd count padded") << 5 << 25 << 26;
    QTest::newRow("one value") << 0 << 1 << 2;
    QTest::newRow("no values") << 32767 << 0 << 2;
}

void TestDmxSenders::artDmxPacked()
{
    QFETCH(int, portAddress);
    QFETCH(int, count);
    QFETCH(int, length);
    const QByteArray values = ramp(count);
    const std::optional<QByteArray> p = ArtNet::buildDmx(9, quint16(portAddress), bytes(values), count);
    QVERIFY(p);
    QCOMPARE(p->size(), 18 + length);
    QCOMPARE(p->left(8), QByteArray("Art-Net\0", 8));
    QCOMPARE(ArtNet::opCode(bytes(*p), p->size()), std::optional<quint16>(ArtNet::kOpDmx));
    QCOMPARE(be16(*p, 10), 14);                           // ProtVer
    QCOMPARE(int(quint8(p->at(12))), 9);                  // Sequence
    QCOMPARE(int(quint8(p->at(14))), portAddress & 0xFF); // SubUni
    QCOMPARE(int(quint8(p->at(15))), portAddress >> 8);   // Net
    QCOMPARE(be16(*p, 16), length);
    const std::optional<ArtNet::Dmx> d = ArtNet::decodeDmx(bytes(*p), p->size());
    QVERIFY(d);
    QCOMPARE(int(d->portAddress), portAddress);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(d->values), count), values);
    QVERIFY(p->mid(18 + count).count('\0') == length - count);
}

void TestDmxSenders::artDmxRefused()
{
    const QByteArray values(513, '\x01');
    QVERIFY(!ArtNet::buildDmx(1, 0, bytes(values), 513));
    QVERIFY(!ArtNet::buildDmx(1, 0, bytes(values), -1));
}

void TestDmxSenders::artNetSequenceWraps()
{
    auto* socket = new FakeDatagramSocket;
    NetworkInterfaceTable table(listOne);
    ArtNetSender sender(ArtNetSender::Destination::Broadcast, std::unique_ptr<DatagramSocket>(socket), &table,
                        [] { return qint64(0); });
    QVERIFY(sender.start(kIndex));
    const quint8 v[2] = {1, 2};
    for (int i = 0; i < 256; ++i) {
        QVERIFY(sender.sendDmx(3, v, 2));
        QVERIFY(sender.sendDmx(4, v, 2));
    }
    QList<int> seq3;
    for (const auto& d : socket->sent) {
        if (d.data.at(14) == 3)
            seq3 << quint8(d.data.at(12));
    }
    // 1 to 255, then 1 again: 0 would switch the receiver's ordering off.
    QCOMPARE(seq3.size(), 256);
    QCOMPARE(seq3.first(), 1);
    QCOMPARE(seq3.at(254), 255);
    QCOMPARE(seq3.at(255), 1);
}

void TestDmxSenders::artNetDestinations_data()
{
    QTest::addColumn<bool>("forceBroadcast");
    QTest::addColumn<qint64>("replyAgeMs"); // how long ago the nodes answered
    QTest::addColumn<QList<quint32>>("toUniverse1");
    QTest::addColumn<QList<quint32>>("toUniverse2");
    const quint32 n1 = 0xC6120002, n2 = 0xC6120003;
    QTest::newRow("unicast to the nodes that listed it")
        << false << qint64(0) << QList<quint32>{n1, n2} << QList<quint32>{kBroadcast};
    QTest::newRow("--broadcast") << true << qint64(0) << QList<quint32>{kBroadcast}
                                 << QList<quint32>{kBroadcast};
    QTest::newRow("silent nodes expire") << false << ArtNetSender::kNodeExpiryMs + 1
                                         << QList<quint32>{kBroadcast} << QList<quint32>{kBroadcast};
}

void TestDmxSenders::artNetDestinations()
{
    QFETCH(bool, forceBroadcast);
    QFETCH(qint64, replyAgeMs);
    QFETCH(QList<quint32>, toUniverse1);
    QFETCH(QList<quint32>, toUniverse2);
    auto* socket = new FakeDatagramSocket;
    NetworkInterfaceTable table(listOne);
    qint64 now = 1000;
    ArtNetSender sender(forceBroadcast ? ArtNetSender::Destination::Broadcast
                                       : ArtNetSender::Destination::PolledNodes,
                        std::unique_ptr<DatagramSocket>(socket), &table, [&now] { return now; });
    QVERIFY(sender.start(kIndex));
    QCOMPARE(socket->boundTo, Ipv4Endpoint(0, ArtNet::kPort));
    // An ArtPoll to the broadcast address at start, unless broadcasting anyway.
    QCOMPARE(socket->sent.size(), forceBroadcast ? 0 : 1);
    if (!forceBroadcast) {
        QCOMPARE(ArtNet::opCode(bytes(socket->sent[0].data), socket->sent[0].data.size()),
                 std::optional<quint16>(ArtNet::kOpPoll));
        QCOMPARE(socket->sent[0].peer, Ipv4Endpoint(kBroadcast, ArtNet::kPort));
    }
    socket->queue(pollReply(0xC6120002, {1, 5}), Ipv4Endpoint(0xC6120002, ArtNet::kPort));
    socket->queue(pollReply(0xC6120003, {1}), Ipv4Endpoint(0xC6120003, ArtNet::kPort));
    socket->queue(ArtNet::buildPoll(), Ipv4Endpoint(kAddress, ArtNet::kPort)); // our own poll
    sender.service();
    now += replyAgeMs;
    sender.service();

    socket->sent.clear();
    const quint8 v[2] = {};
    QVERIFY(sender.sendDmx(1, v, 2));
    QVERIFY(sender.sendDmx(2, v, 2));
    QList<quint32> got1, got2;
    for (const auto& d : socket->sent) {
        if (ArtNet::opCode(bytes(d.data), d.data.size()) != ArtNet::kOpDmx)
            continue;
        QCOMPARE(d.peer.port(), ArtNet::kPort);
        (d.data.at(14) == 1 ? got1 : got2) << d.peer.address();
    }
    QCOMPARE(got1, toUniverse1);
    QCOMPARE(got2, toUniverse2);
}

void TestDmxSenders::sacnPacked_data()
{
    QTest::addColumn<int>("universe");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("terminated");
    QTest::newRow("full universe") << 1 << 512 << 100 << false;
    QTest::newRow("24 values, last universe, top priority") << 63999 << 24 << 200 << false;
    QTest::newRow("stream terminated") << 7 << 3 << 0 << true;
}

void TestDmxSenders::sacnPacked()
{
    QFETCH(int, universe);
    QFETCH(int, count);
    QFETCH(int, priority);
    QFETCH(bool, terminated);
    Sacn::DataPacketHeader h;
    h.cid.fill(0xA5);
    h.sourceName = QByteArray("Quorvel");
    h.priority = quint8(priority);
    h.sequence = 77;
    h.universe = quint16(universe);
    h.terminated = terminated;
    const QByteArray values = ramp(count);
    const std::optional<QByteArray> p = Sacn::buildDataPacket(h, bytes(values), count);
    QVERIFY(p);
    const int length = 126 + count;
    QCOMPARE(p->size(), length);
    // Field offsets of the three layers.
    const struct
    {
        int offset;
        int value;
    } fields[] = {{0, 0x0010},
                  {16, 0x7000 | (length - 16)},
                  {20, 0x0004},
                  {38, 0x7000 | (length - 38)},
                  {42, 0x0002},
                  {113, universe},
                  {115, 0x7000 | (length - 115)},
                  {119, 0x0000},
                  {121, 0x0001},
                  {123, count + 1}};
    for (const auto& f : fields)
        QVERIFY2(be16(*p, f.offset) == f.value, qPrintable(QString::number(f.offset)));
    QCOMPARE(p->mid(4, 12), QByteArray("ASC-E1.17\0\0\0", 12));
    QCOMPARE(p->mid(44, 8), QByteArray("Quorvel\0", 8));
    QCOMPARE(int(quint8(p->at(108))), priority);
    QCOMPARE(int(quint8(p->at(111))), 77);
    QCOMPARE(int(quint8(p->at(112))), terminated ? 0x40 : 0);
    QCOMPARE(int(quint8(p->at(117))), 0x02);
    QCOMPARE(int(quint8(p->at(118))), 0xA1);
    QCOMPARE(int(quint8(p->at(125))), 0); // START code

    const std::optional<Sacn::Packet> d = Sacn::decodePacket(bytes(*p), p->size());
    QVERIFY(d);
    QCOMPARE(d->cid, h.cid);
    QCOMPARE(int(d->universe), universe);
    QCOMPARE(int(d->priority), priority);
    QCOMPARE(d->terminated, terminated);
    if (!terminated)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(d->values), int(d->count)), values);
}

void TestDmxSenders::sacnRefused_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("universe");
    QTest::newRow("513 values") << 513 << 100 << 1;
    QTest::newRow("priority 201") << 1 << 201 << 1;
    QTest::newRow("universe 0") << 1 << 100 << 0;
    QTest::newRow("universe 64000") << 1 << 100 << 64000;
}

void TestDmxSenders::sacnRefused()
{
    QFETCH(int, count);
    QFETCH(int, priority);
    QFETCH(int, universe);
    Sacn::DataPacketHeader h;
    h.priority = quint8(priority);
    h.universe = quint16(universe);
    const QByteArray values(513, '\0');
    QVERIFY(!Sacn::buildDataPacket(h, bytes(values), count));
}

void TestDmxSenders::sacnSequenceAndTermination()
{
    auto* socket = new FakeDatagramSocket;
    NetworkInterfaceTable table(listOne);
    Sacn::Cid cid{};
    cid.fill(0x11);
    SacnSender sender(cid, "Quorvel", 120, std::unique_ptr<DatagramSocket>(socket), &table);
    QVERIFY(sender.start(kIndex));
    QCOMPARE(socket->boundTo, Ipv4Endpoint(kAddress, 0));
    const QByteArray values = ramp(16);
    for (int i = 0; i < 257; ++i)
        QVERIFY(sender.sendDmx(5, bytes(values), 16));
    QVERIFY(sender.sendDmx(300, bytes(values), 4));
    QVERIFY(!sender.sendDmx(64000, bytes(values), 4));
    QCOMPARE(socket->sent.size(), 258);
    QCOMPARE(socket->sent[0].peer, Ipv4Endpoint(0xEFFF0005, Sacn::kPort));
    QCOMPARE(socket->sent[257].peer, Ipv4Endpoint(0xEFFF012C, Sacn::kPort)); // 239.255.1.44
    // Per universe from 0, wrapping after 255.
    QCOMPARE(int(quint8(socket->sent[255].data.at(111))), 255);
    QCOMPARE(int(quint8(socket->sent[256].data.at(111))), 0);
    QCOMPARE(int(quint8(socket->sent[257].data.at(111))), 0);

    socket->sent.clear();
    sender.stop();
    QVERIFY(!socket->isOpen());
    QCOMPARE(socket->sent.size(), 2 * SacnSender::kTerminationPackets);
    QList<int> sequences;
    for (const auto& d : socket->sent) {
        const std::optional<Sacn::Packet> p = Sacn::decodePacket(bytes(d.data), d.data.size());
        QVERIFY(p && p->terminated && p->cid == cid && p->priority == 120);
        if (p->universe == 5)
            sequences << quint8(d.data.at(111));
    }
    QCOMPARE(sequences, (QList<int>{1, 2, 3}));
}

void TestDmxSenders::senderOnDisconnectedInterface()
{
    NetworkInterfaceTable table(listOne);
    ArtNetSender artNet(ArtNetSender::Destination::PolledNodes, std::make_unique<FakeDatagramSocket>(),
                        &table, [] { return qint64(0); });
    SacnSender sacn(Sacn::Cid{}, "Quorvel", 100, std::make_unique<FakeDatagramSocket>(), &table);
    QVERIFY(!artNet.start(kIndex + 1));
    QVERIFY(!sacn.start(kIndex + 1));
    QVERIFY(!artNet.lastError().isEmpty());
    QVERIFY(!sacn.lastError().isEmpty());
}

QTEST_GUILESS_MAIN(TestDmxSenders)
#include "tst_dmxsenders.moc"
