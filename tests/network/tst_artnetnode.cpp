/*
 * Tests ArtNetNode over a FakeDatagramSocket and a one-interface NetworkInterfaceTable, building
 * Art-Net datagrams byte by byte so that each field's position is visible. NodeFixture owns both
 * fakes and the node: feed() queues a datagram and calls poll() at once, and listen() records each
 * call of a universe handler in deliveries. The tests cover which ArtDmx frames are delivered or
 * dropped, how ArtPollReplies group the registered Port-Addresses, and the reply's exact byte
 * layout. They also cover start and stop rules, the poll budget, counting holders of UDP port 6454
 * from /proc/net/udp text, and per-sender statistics.
 */
#include "artnetnode.h"
#include "fakedatagramsocket.h"
#include "networkinterfaces.h"
#include "udpsocketusers.h"

#include <QtTest>

namespace {

constexpr int kIndex = 7;
constexpr quint32 kAddress = 0xC6120001;   // 198.18.0.1
constexpr quint32 kNetmask = 0xFFFFFF00;   // /24
constexpr quint32 kBroadcast = 0xC61200FF; // 198.18.0.255
constexpr quint32 kPeer = 0xC6120002;      // 198.18.0.2
const MacAddress kMac{{0x02, 0x00, 0x5E, 0x10, 0x20, 0x30}};

// char() keeps only the low 8 bits of each value.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray a;
    for (int v : values)
        a.append(char(v));
    return a;
}

// An ArtDmx with `valueCount` values 1, 2, 3, ... and the given Length field.
QByteArray artDmx(quint16 portAddress, int length, int valueCount)
{
    // Bytes 14 and 15 hold the Port-Address low byte first (SubUni, then Net), and bytes 16 and 17
    // hold Length high byte first; Sequence and Physical are 0. For example, artDmx(291, 2, 2)
    // ends 0x23, 0x01, 0x00, 0x02, 1, 2. Values past 255 wrap, since char keeps the low byte.
    QByteArray d = bytes({'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14, 0, 0, portAddress & 0xFF,
                          portAddress >> 8, (length >> 8) & 0xFF, length & 0xFF});
    for (int i = 0; i < valueCount; ++i)
        d.append(char(i + 1));
    return d;
}

QByteArray values(int count)
{
    // The value bytes of such a frame without its header, so values(3) is 1, 2, 3.
    return artDmx(0, 0, count).mid(ArtNet::kDmxHeaderLength);
}

// An ArtPoll; a targeted one names Top and Bottom.
QByteArray artPoll(int flags = 0, int top = 0, int bottom = 0)
{
    return bytes({'A', 'r', 't', '-', 'N', 'e', 't', 0, // ID
                  0x00, 0x20,                           // OpCode ArtPoll, little-endian
                  0, 14,                                // ProtVer 14
                  flags,                                // Flags
                  0,                                    // DiagPriority
                  top >> 8, top & 0xFF,                 // TargetPortAddressTop, big-endian
                  bottom >> 8, bottom & 0xFF});         // TargetPortAddressBottom, big-endian
}

// "bind 1 ports 2 net 0 sub 1 out 0 1": the fields that tell replies apart.
QString summary(const QByteArray& r)
{
    // Offsets follow the layout asserted in pollReplyLayout: 211 is BindIndex, 173 is the low byte
    // of NumPorts, 18 and 19 are NetSwitch and SubSwitch, and SwOut starts at 190.
    QString s = QStringLiteral("bind %1 ports %2 net %3 sub %4 out")
                    .arg(quint8(r[211]))
                    .arg(quint8(r[173]))
                    .arg(quint8(r[18]))
                    .arg(quint8(r[19]));
    // Lists one SwOut byte for each port the reply declares.
    for (int i = 0; i < quint8(r[173]); ++i)
        s += QStringLiteral(" %1").arg(quint8(r[190 + i]));
    return s;
}

// /proc/net/udp as the kernel writes it: our node on 6454 (0x1936) and a resolver.
const QByteArray kUdpTable = "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   "
                             "uid  timeout inode ref pointer drops\n"
                             "  188: 00000000:1936 00000000:0000 07 00000000:00000000 00:00000000 00000000   "
                             "  0        0 41213 2 0000000000000000 0\n"
                             "  911: 3500007F:0035 00000000:0000 07 00000000:00000000 00:00000000 00000000   "
                             "101        0 18123 2 0000000000000000 0\n";
// Another program on 6454 of one address, one on 16454 (0x4046), and a socket whose
// remote end (not its own) is 6454.
const QByteArray kUdpOthers = "  189: 0100A8C0:1936 00000000:0000 07 00000000:00000000 00:00000000 00000000  "
                              "1000        0 51213 2 0000000000000000 0\n"
                              "  190: 00000000:4046 00000000:0000 07 00000000:00000000 00:00000000 00000000  "
                              "1000        0 51214 2 0000000000000000 0\n"
                              "  191: 00000000:D431 0200A8C0:1936 01 00000000:00000000 00:00000000 00000000  "
                              "1000        0 51215 2 0000000000000000 0\n";
// /proc/net/udp6: a dual-stack socket on 6454 also takes IPv4 datagrams.
const QByteArray kUdp6Other =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue "
    "tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
    "  502: 00000000000000000000000000000000:1936 00000000000000000000000000000000:0000 07 00000000:00000000 "
    "00:00000000 00000000  1000        0 61213 2 0000000000000000 0\n";

// One call of a universe handler: its Port-Address and a copy of the values it was given.
struct Delivery
{
    quint16 portAddress;
    QByteArray values;
};

// A node on a fake socket and a one-interface table.
struct NodeFixture
{
    // What the table's enumerator returns; a test edits it and calls table.enumerate() before the
    // table sees the change.
    QList<NetworkInterfaceInfo> interfaces;
    NetworkInterfaceTable table{[this](QList<NetworkInterfaceInfo>* out) {
        *out = interfaces;
        return true;
    }};
    // Kept as a plain pointer after node takes ownership; it stays valid as long as node does.
    FakeDatagramSocket* socket = new FakeDatagramSocket;
    QByteArray udpTable = kUdpTable;
    // Declared after table, socket and udpTable, so all three exist when node is built. The lambda
    // returns udpTable's current value on each call, so a test can change it between starts.
    ArtNetNode node{std::unique_ptr<DatagramSocket>(socket), &table, [this] { return udpTable; }};
    QList<Delivery> deliveries;

    // One connected interface at kIndex with kAddress, a /24 mask and kMac; enumerate() loads it
    // into the table before any start.
    NodeFixture()
    {
        NetworkInterfaceInfo info;
        info.index = kIndex;
        info.friendlyName = QStringLiteral("veth0");
        info.address = kAddress;
        info.netmask = kNetmask;
        info.mac = kMac;
        info.connected = true;
        interfaces = {info};
        table.enumerate();
    }
    bool start(const QByteArray& name = "Quorvel")
    {
        return node.start(kIndex, ArtNet::kOemUnregistered, ArtNet::kEstaPrototype, name);
    }
    void listen(quint16 portAddress)
    {
        node.setUniverseHandler(portAddress, [this](quint16 pa, const quint8* v, quint32 count) {
            deliveries.append({pa, QByteArray(reinterpret_cast<const char*>(v), int(count))});
        });
    }
    // Each feed is processed at once, so a test sees its effects before the next feed.
    void feed(const QByteArray& datagram, quint32 sender = kPeer, quint16 port = ArtNet::kPort)
    {
        socket->queue(datagram, Ipv4Endpoint(sender, port));
        node.poll();
    }
    QStringList replySummaries() const
    {
        QStringList list;
        for (const auto& d : socket->sent)
            list << summary(d.data);
        return list;
    }
};

} // namespace

class TestArtNetNode : public QObject
{
    Q_OBJECT
private slots:
    void dmxDelivery_data();
    void dmxDelivery();
    void pollReplies_data();
    void pollReplies();
    void pollReplyLayout();
    void goodOutputFollowsRecentData();
    void startAndStop();
    void removedHandlerIsNeitherCalledNorAnnounced();
    void pollTakesAtMostItsBudget();
    void socketsBoundToAPort_data();
    void socketsBoundToAPort();
    void warnsOfAnotherHolderOfThePort();
    void countsSendersAndDrops();
};

void TestArtNetNode::dmxDelivery_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint32>("sender");
    QTest::addColumn<int>("portAddress"); // -1: nothing delivered
    QTest::addColumn<QByteArray>("values");

    const QByteArray to291 = bytes({'A',  'r',  't', '-', 'N', 'e', 't', 0, // ID
                                    0x00, 0x50,                             // OpCode ArtDmx, little-endian
                                    0,    14,                               // ProtVer 14
                                    9,                                      // Sequence
                                    0,                                      // Physical
                                    0x23,                                   // SubUni: Sub-Net 2, Universe 3
                                    0x01,                                   // Net 1
                                    0x00, 0x03,                             // Length 3, big-endian
                                    0x11, 0x22, 0x33});                     // values
    QTest::newRow("Port-Address 0x0123 reaches 291") << to291 << kPeer << 291 << bytes({0x11, 0x22, 0x33});
    // This sender lies outside kAddress masked by kNetmask.
    QTest::newRow("sender off the subnet") << to291 << quint32(0xC6130002) << -1 << QByteArray();
    QTest::newRow("10-byte datagram") << to291.left(10) << kPeer << -1 << QByteArray();
    // Seventeen bytes keep Length's high byte but not its low one.
    QTest::newRow("header cut before Length's low byte") << to291.left(17) << kPeer << -1 << QByteArray();
    QByteArray wrongId = to291;
    wrongId[6] = 'X';
    QTest::newRow("wrong ID") << wrongId << kPeer << -1 << QByteArray();
    QByteArray otherOp = to291;
    // Byte 9 is the OpCode's high byte, so the OpCode becomes 0x5100.
    otherOp[9] = 0x51;
    QTest::newRow("other OpCode") << otherOp << kPeer << -1 << QByteArray();
    // The fixture listens to 0x0123 and 0x0125, so 0x0124 between them checks for an exact match.
    QTest::newRow("no handler for 0x0124") << artDmx(0x0124, 3, 3) << kPeer << -1 << QByteArray();
    // A Length larger than the values present drops the frame, while a smaller one delivers only
    // the first Length values.
    QTest::newRow("Length 4 with 3 values present") << artDmx(291, 4, 3) << kPeer << -1 << QByteArray();
    QTest::newRow("Length 2 with 3 values present") << artDmx(291, 2, 3) << kPeer << 291 << bytes({1, 2});
    QTest::newRow("Length 0 is no blackout") << artDmx(291, 0, 0) << kPeer << -1 << QByteArray();
    QTest::newRow("Length 0 with values present") << artDmx(291, 0, 3) << kPeer << -1 << QByteArray();
    QTest::newRow("Length 1") << artDmx(291, 1, 1) << kPeer << 291 << bytes({1});
    QTest::newRow("Length 600 delivers 512") << artDmx(291, 600, 600) << kPeer << 291 << values(512);
    // The header plus 1454 values make a 1472-byte datagram, still far fewer values than 0xFFFF.
    QTest::newRow("Length 0xFFFF in a full datagram")
        << artDmx(291, 0xFFFF, 1472 - 18) << kPeer << -1 << QByteArray();
}

void TestArtNetNode::dmxDelivery()
{
    QFETCH(QByteArray, datagram);
    QFETCH(quint32, sender);
    QFETCH(int, portAddress);
    QFETCH(QByteArray, values);

    NodeFixture f;
    // The neighbouring 0x0125 handler makes sure delivery picks the exact Port-Address.
    f.listen(291);
    f.listen(0x0125);
    QVERIFY(f.start());
    f.feed(datagram, sender);

    if (portAddress < 0) {
        QCOMPARE(f.deliveries.size(), 0);
    } else {
        QCOMPARE(f.deliveries.size(), 1);
        QCOMPARE(int(f.deliveries[0].portAddress), portAddress);
        QCOMPARE(f.deliveries[0].values, values);
    }
    // Every datagram is consumed, including the dropped ones.
    QVERIFY(f.socket->incoming.isEmpty());
}

void TestArtNetNode::pollReplies_data()
{
    QTest::addColumn<QList<int>>("registered");
    QTest::addColumn<QByteArray>("poll");
    QTest::addColumn<QStringList>("replies");

    const QList<int> zeroToFive{0, 1, 2, 3, 4, 5};
    QTest::newRow("no universe registered") << QList<int>() << artPoll() << QStringList();
    // A reply holds at most four ports, so six give 4 + 2, and BindIndex counts the replies from
    // 1.
    QTest::newRow("six Port-Addresses, two replies")
        << zeroToFive << artPoll()
        << QStringList{"bind 1 ports 4 net 0 sub 0 out 0 1 2 3", "bind 2 ports 2 net 0 sub 0 out 4 5"};
    // 15 is Sub-Net 0, Universe 15, while 16 is Sub-Net 1, Universe 0; a reply carries one Net and
    // Sub-Net, so they split although both would fit in one.
    QTest::newRow("Sub-Net change starts a reply")
        << QList<int>{15, 16} << artPoll()
        << QStringList{"bind 1 ports 1 net 0 sub 0 out 15", "bind 2 ports 1 net 0 sub 1 out 0"};
    QTest::newRow("Net change starts a reply")
        << QList<int>{0x0105, 0x0205} << artPoll()
        << QStringList{"bind 1 ports 1 net 1 sub 0 out 5", "bind 2 ports 1 net 2 sub 0 out 5"};
    // 0x7FF0 splits into Net 127, Sub-Net 15 and Universe 0.
    QTest::newRow("eight in one Sub-Net, two full replies")
        << QList<int>{0x7FF0, 0x7FF1, 0x7FF2, 0x7FF3, 0x7FF4, 0x7FF5, 0x7FF6, 0x7FF7} << artPoll()
        << QStringList{"bind 1 ports 4 net 127 sub 15 out 0 1 2 3",
                       "bind 2 ports 4 net 127 sub 15 out 4 5 6 7"};
    // Flag 0x20 marks a targeted poll, with Top 4 and Bottom 2, so only 2 to 4 are answered.
    QTest::newRow("targeted 2 to 4") << zeroToFive << artPoll(0x20, 4, 2)
                                     << QStringList{"bind 1 ports 3 net 0 sub 0 out 2 3 4"};
    // No registered Port-Address lies in the range, so no reply is sent at all.
    QTest::newRow("targeted outside the table") << zeroToFive << artPoll(0x20, 200, 100) << QStringList();
    QTest::newRow("range ignored without the targeted flag")
        << zeroToFive << artPoll(0x02, 4, 2)
        << QStringList{"bind 1 ports 4 net 0 sub 0 out 0 1 2 3", "bind 2 ports 2 net 0 sub 0 out 4 5"};
    // The artPoll datagram is 18 bytes long; cutting it to 16 keeps Top but loses Bottom, so the
    // poll is answered as untargeted.
    QTest::newRow("targeted but too short for the range")
        << zeroToFive << artPoll(0x20, 4, 2).left(16)
        << QStringList{"bind 1 ports 4 net 0 sub 0 out 0 1 2 3", "bind 2 ports 2 net 0 sub 0 out 4 5"};
    // Twelve bytes stop before Flags, and such a poll is still answered.
    QTest::newRow("12-byte poll without Flags")
        << QList<int>{7} << artPoll().left(12) << QStringList{"bind 1 ports 1 net 0 sub 0 out 7"};
}

void TestArtNetNode::pollReplies()
{
    QFETCH(QList<int>, registered);
    QFETCH(QByteArray, poll);
    QFETCH(QStringList, replies);

    NodeFixture f;
    for (int pa : registered)
        f.listen(quint16(pa));
    QVERIFY(f.start());
    f.feed(poll);
    QCOMPARE(f.replySummaries(), replies);
    // Every reply has the fixed length and goes to the interface's broadcast address on the
    // Art-Net port.
    for (const auto& sent : qAsConst(f.socket->sent)) {
        QCOMPARE(sent.data.size(), ArtNet::kPollReplyLength);
        QCOMPARE(sent.peer, Ipv4Endpoint(kBroadcast, 6454));
    }
}

void TestArtNetNode::pollReplyLayout()
{
    NodeFixture f;
    f.listen(0x0123);
    // 18 bytes of UTF-8; the 17-byte limit would cut the "ü" in half.
    QVERIFY(f.start("Quorvel Recorder\xC3\xBC"));
    // The frame marks 0x0123 as having received data, which sets GoodOutput in the reply.
    f.feed(artDmx(0x0123, 2, 2));
    f.feed(artPoll());
    QCOMPARE(f.socket->sent.size(), 1);

    // Starts from 239 zero bytes, so every field not written below must be zero.
    QByteArray expected(239, '\0');
    auto put = [&expected](int offset, const QByteArray& b) { expected.replace(offset, b.size(), b); };
    put(0, QByteArray("Art-Net\0", 8));                    // ID
    put(8, bytes({0x00, 0x21}));                           // OpCode ArtPollReply, little-endian
    put(10, bytes({198, 18, 0, 1}));                       // IP address
    put(14, bytes({0x36, 0x19}));                          // Port 6454, little-endian
    // Port-Address 0x0123 gives Net 1, Sub-Net 2 and SwOut 3.
    put(18, bytes({1, 2}));                                // NetSwitch, SubSwitch
    put(20, bytes({0x00, 0xFF}));                          // OEM, high byte first
    put(24, bytes({0xF0, 0x7F}));                          // ESTA, low byte first
    put(26, QByteArray("Quorvel Recorder"));               // Short name
    put(44, QByteArray("Quorvel Recorder"));               // Long name
    put(108, QByteArray("#0001 [1] "));                    // Node report
    put(172, bytes({0, 1}));                               // NumPorts
    put(174, bytes({0x80}));                               // PortTypes: output
    put(182, bytes({0x80}));                               // GoodOutput: data arrived
    put(190, bytes({3}));                                  // SwOut
    put(201, bytes({0x02, 0x00, 0x5E, 0x10, 0x20, 0x30})); // MAC
    put(207, bytes({198, 18, 0, 1}));                      // BindIp
    put(211, bytes({1}));                                  // BindIndex
    put(212, bytes({0x08}));                               // Status2: 15-bit Port-Addresses
    // Comparing hex text gives a readable difference when a byte is wrong.
    QCOMPARE(f.socket->sent[0].data.toHex(' '), expected.toHex(' '));

    // The counter counts answers; a poll from the node's own endpoint is answered
    // to that endpoint.
    f.feed(artPoll(), kAddress, ArtNet::kPort);
    QCOMPARE(f.socket->sent.size(), 2);
    // The counter reads 2 after the second answer, followed by a zero byte.
    QCOMPARE(f.socket->sent[1].data.mid(108, 11), QByteArray("#0001 [2] \0", 11));
    QCOMPARE(f.socket->sent[1].peer, Ipv4Endpoint(kAddress, ArtNet::kPort));
}

void TestArtNetNode::goodOutputFollowsRecentData()
{
    NodeFixture f;
    f.listen(1);
    f.listen(2);
    QVERIFY(f.start());
    f.feed(artDmx(2, 2, 2));
    // Port 1 never had data; port 2 shows it for 50 replies.
    for (int i = 0; i < 51; ++i)
        f.feed(artPoll());
    QCOMPARE(f.socket->sent.size(), 51);
    // Bytes 182 and 183 are the GoodOutput flags of ports 1 and 2, in the order they were
    // registered.
    QCOMPARE(f.socket->sent[0].data.mid(182, 2), bytes({0x00, 0x80}));
    QCOMPARE(f.socket->sent[49].data.mid(182, 2), bytes({0x00, 0x80}));
    // Replies 0 to 49, fifty in all, show the data, and the fifty-first no longer does.
    QCOMPARE(f.socket->sent[50].data.mid(182, 2), bytes({0x00, 0x00}));
}

void TestArtNetNode::startAndStop()
{
    NodeFixture f;
    f.listen(5);

    // A disconnected interface refuses the start before the socket is opened.
    f.interfaces[0].connected = false;
    QVERIFY(!f.start());
    QVERIFY(!f.socket->opened);
    f.interfaces[0].connected = true;

    // Without an IPv4 address the subnet check would have a zero mask and accept anyone.
    f.interfaces[0].address = 0;
    f.interfaces[0].netmask = 0;
    // The table keeps its old copy until enumerate() reloads it.
    f.table.enumerate();
    QVERIFY(!f.start());
    QVERIFY(!f.socket->opened);
    QVERIFY(f.node.startError().contains("IPv4"));
    f.interfaces[0].address = kAddress;
    f.interfaces[0].netmask = kNetmask;
    f.table.enumerate();

    // The socket was opened before bind failed, and a failed start must close it again.
    f.socket->failBind = true;
    QVERIFY(!f.start());
    QVERIFY(!f.node.isStarted());
    QVERIFY(!f.socket->opened);
    f.socket->failBind = false;

    QVERIFY(f.start());
    QCOMPARE(f.node.interfaceIndex(), kIndex);
    QVERIFY(f.socket->openOptions.testFlag(SocketOption::Broadcast));
    QVERIFY(f.socket->openOptions.testFlag(SocketOption::ReuseAddress));
    // The node binds to any address on port 6454.
    QCOMPARE(f.socket->boundTo, Ipv4Endpoint(0, 6454));
    QVERIFY(!f.start()); // already started

    f.node.stop();
    QVERIFY(!f.node.isStarted());
    QVERIFY(!f.socket->opened);
    f.socket->queue(artDmx(5, 1, 1), Ipv4Endpoint(kPeer, 6454));
    f.node.poll(); // stopped: nothing is read
    QCOMPARE(f.socket->incoming.size(), 1);

    // Handlers outlive a stop; the counter starts again.
    QVERIFY(f.start());
    // The frame queued while stopped is read after the restart, so the handler registered before
    // the stop still receives it.
    f.node.poll();
    QCOMPARE(f.deliveries.size(), 1);
    f.feed(artPoll());
    // The reply counter starts again at 1.
    QCOMPARE(f.node.pollReplyCount(), 1u);
}

void TestArtNetNode::removedHandlerIsNeitherCalledNorAnnounced()
{
    NodeFixture f;
    f.listen(5);
    f.listen(6);
    QVERIFY(f.start());
    // A null handler removes the registration; removing one never registered is harmless.
    f.node.setUniverseHandler(5, nullptr);
    f.node.setUniverseHandler(9, nullptr); // never registered
    f.feed(artDmx(5, 1, 1));
    f.feed(artPoll());
    QCOMPARE(f.deliveries.size(), 0);
    // Only 6 is announced, so the removed 5 is also gone from replies.
    QCOMPARE(f.replySummaries(), QStringList{"bind 1 ports 1 net 0 sub 0 out 6"});
}

// A caller with little room left takes no more frames than it asked for; junk, polls and
// frames of other universes between them do not use up that room, so a flood of them
// cannot leave valid frames waiting in the socket until it overflows.
void TestArtNetNode::pollTakesAtMostItsBudget()
{
    NodeFixture f;
    f.listen(291);
    QVERIFY(f.start());
    // Three rounds of 300 junk datagrams, each round followed by one valid frame carrying v
    // values. The junk cycles through an over-long Length for 291, a frame for unlistened universe
    // 7, and a targeted poll for 5 to 5.
    for (int v : {1, 2, 3}) {
        for (int junk = 0; junk < 300; ++junk) {
            const QByteArray d = junk % 3 == 0   ? artDmx(291, 4, 3)
                                 : junk % 3 == 1 ? artDmx(7, 1, 1)
                                                 : artPoll(0x20, 5, 5);
            f.socket->queue(d, Ipv4Endpoint(kPeer, ArtNet::kPort));
        }
        f.socket->queue(artDmx(291, v, v), Ipv4Endpoint(kPeer, ArtNet::kPort));
    }
    // The first call stops after two deliveries and returns false; the second delivers the third
    // frame, empties the socket and returns true.
    QCOMPARE(f.node.poll(2), false);
    QCOMPARE(f.deliveries.size(), 2);
    QCOMPARE(f.node.poll(2), true);
    QCOMPARE(f.deliveries.size(), 3);
    QCOMPARE(f.deliveries.last().values, values(3));
    QVERIFY(f.socket->incoming.isEmpty());
    QVERIFY(f.socket->sent.isEmpty()); // no registered Port-Address in the polls' range
}

void TestArtNetNode::socketsBoundToAPort_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("count");
    // Our own socket counts too, so a lone node gives 1.
    QTest::newRow("ours alone") << kUdpTable << 6454 << 1;
    QTest::newRow("another on one address; not 16454, not a remote 6454")
        << kUdpTable + kUdpOthers << 6454 << 2;
    QTest::newRow("16454") << kUdpTable + kUdpOthers << 16454 << 1;
    // The extra newline leaves a blank line between the two tables, which the parser must
    // tolerate.
    QTest::newRow("udp and udp6 joined") << kUdpTable + '\n' + kUdp6Other << 6454 << 2;
    QTest::newRow("headers only") << kUdpTable.left(kUdpTable.indexOf('\n')) << 6454 << 0;
    QTest::newRow("nothing readable") << QByteArray() << 6454 << 0;
    // Each line is malformed in a different way, and none may count.
    QTest::newRow("garbage") << QByteArray("1: :1936 x\nx: 1936 y\n2: 00000000:zz36 x\n3: 00000000:1936")
                             << 6454 << 0;
}

void TestArtNetNode::socketsBoundToAPort()
{
    QFETCH(QByteArray, table);
    QFETCH(int, port);
    QFETCH(int, count);
    // countBound only parses text, so no node is needed.
    QCOMPARE(UdpSocketUsers::countBound(table, quint16(port)), count);
}

// Linux hands a unicast datagram to only one socket of a shared port, so a second holder
// of 6454 silently takes frames away: the start says so.
void TestArtNetNode::warnsOfAnotherHolderOfThePort()
{
    NodeFixture f;
    QVERIFY(f.start());
    // The table holds only our own socket, so no warning is given.
    QCOMPARE(f.node.startWarning(), QString());
    f.node.stop();

    f.udpTable = kUdpTable + kUdpOthers;
    // Makes the logged warning expected, and the test fails if it is not emitted.
    QTest::ignoreMessage(QtWarningMsg, "Another socket on this machine holds UDP port 6454");
    QVERIFY(f.start());
    QVERIFY(f.node.startWarning().contains(QLatin1String("6454")));
    f.node.stop();

    f.udpTable = kUdpTable;
    QVERIFY(f.start());
    // The warning clears once the other holder is gone from the table.
    QCOMPARE(f.node.startWarning(), QString());
}

void TestArtNetNode::countsSendersAndDrops()
{
    NodeFixture f;
    NetworkStatistics statistics;
    // Sets up counting for universe 291 only.
    statistics.reset({291});
    f.node.setStatistics(&statistics);
    f.listen(291);
    QVERIFY(f.start());
    // 254, 255, then the wrap to 1; a jump of 1; 0 switches numbering off and the next
    // number starts afresh; 4 after 5 is late.
    for (int sequence : {254, 255, 1, 3, 0, 5, 4}) {
        QByteArray dmx = artDmx(291, 2, 2);
        // Byte 12 is the Sequence field.
        dmx[12] = char(sequence);
        f.feed(dmx);
    }
    ArtNet::ReplyNode other;
    other.address = kPeer;
    other.name = "Desk 1";
    ArtNet::ReplyPort port;
    port.portAddress = 291;
    port.transmitting = true;
    // A poll reply from kPeer that transmits 291 gives that sender its name.
    f.feed(ArtNet::buildPollReplies(other, {port}).front());
    // Our own reply, come back by broadcast, names nobody.
    ArtNet::ReplyNode own = other;
    own.address = kAddress;
    own.name = "Not a sender";
    f.feed(ArtNet::buildPollReplies(own, {port}).front(), kAddress);
    // Each of these four frames is dropped for a different reason.
    f.feed(artDmx(291, 2, 2), 0xC6130002); // another subnet
    f.feed(artDmx(292, 2, 2));             // not listened to
    f.feed(artDmx(291, 2, 2).left(10));
    f.feed(artDmx(291, 3, 2)); // Length beyond the datagram

    // Only the seven numbered frames are delivered.
    QCOMPARE(f.deliveries.size(), 7);
    const NetworkStatistics::Snapshot counted = statistics.snapshot();
    const NetworkStatistics::Universe* u = counted.find(291);
    QVERIFY(u);
    QCOMPARE(u->senders.size(), size_t(1));
    const NetworkStatistics::Sender& s = u->senders[0];
    QCOMPARE(s.address, kPeer);
    QCOMPARE(QByteArray(s.name.data()), QByteArray("Desk 1"));
    QCOMPARE(s.packets, quint64(7));
    QCOMPARE(s.sequenceErrors, quint64(1));
    // The jump from 1 to 3 counts as one skipped frame, and the 4 after 5 as one sequence error.
    QCOMPARE(s.skipped, quint64(1));
    QStringList reasons;
    for (int r = 0; r < int(DropReason::Count); ++r) {
        if (counted.dropped[size_t(r)] != 0)
            reasons << QStringLiteral("%1 %2")
                           .arg(QLatin1String(dropReasonKey(DropReason(r))))
                           .arg(counted.dropped[size_t(r)]);
    }
    // One drop per reason, listed in DropReason's order.
    QCOMPARE(reasons.join(QStringLiteral(", ")),
             QStringLiteral("too_short 1, bad_length 1, unlisted_universe 1, foreign_subnet 1"));
}

QTEST_GUILESS_MAIN(TestArtNetNode)
#include "tst_artnetnode.moc"
