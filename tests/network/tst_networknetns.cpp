/*
 * Runs the interface table, UdpSocket and ArtNetNode against real Linux network namespaces. Each
 * test gets a fresh NetnsPair from init and loses it in cleanup, and every test is skipped without
 * root. Code enters a namespace through a NetnsScope. A socket opened inside a scope stays in that
 * namespace afterwards, so a receiver in A and a sender in B can talk over the veth pair after
 * both scopes have closed. The tests check what the table reads from a namespace, that multicast
 * arrives only for the joined group and interface, that the node decodes DMX and answers a poll,
 * and that it warns when another socket holds its port.
 */
#include "artnetnode.h"
#include "netns.h"
#include "networkinterfaces.h"
#include "udpsocket.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>

namespace {

constexpr quint32 kAddressA = 0xC6120001; // 198.18.0.1
constexpr quint32 kAddressB = 0xC6120002; // 198.18.0.2
// Upper bound for each wait on the network, in milliseconds.
constexpr int kWaitMs = 10000;

// Looks an interface up by friendly name among the indexes the table knows, or returns nullopt.
std::optional<NetworkInterfaceInfo> findByName(NetworkInterfaceTable& table, const QString& name)
{
    for (int index : table.indexes()) {
        const auto info = table.info(index);
        if (info && info->friendlyName == name)
            return info;
    }
    return std::nullopt;
}

// The MAC that ip reports for an interface inside a namespace.
MacAddress macOf(const NetnsPair& pair, const QString& ns, const QString& name)
{
    QByteArray out;
    pair.exec(ns, {"ip", "-o", "link", "show", "dev", name}, &out);
    // Matches the 17-character colon form that follows link/ether in one-line ip output.
    const auto m =
        QRegularExpression(QStringLiteral("link/ether ([0-9a-f:]{17})")).match(QString::fromLatin1(out));
    MacAddress mac;
    // With no match the capture is empty, and at most the first byte is written, as 0.
    const QStringList parts = m.captured(1).split(QLatin1Char(':'));
    // At most six parts are read, each parsed as hexadecimal.
    for (int i = 0; i < parts.size() && i < 6; ++i)
        mac.bytes[size_t(i)] = quint8(parts[i].toUInt(nullptr, 16));
    return mac;
}

} // namespace

// Real sockets in two network namespaces joined by a veth pair: A = 198.18.0.1/24,
// B = 198.18.0.2/24.
class TestNetworkNetns : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void interfaceTableSeesTheNamespace();
    void multicastReachesTheJoinedInterfaceOnly();
    void artNetNodeReceivesAndAnswers();
    void artNetNodeWarnsOfASharedPort();

private:
    // Made fresh in init for each test function.
    std::unique_ptr<NetnsPair> m_pair;
};

void TestNetworkNetns::init()
{
    // Creating namespaces needs root; without it each test is skipped with the pair's reason.
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    m_pair = std::make_unique<NetnsPair>();
    // A failed create fails the test with the pair's error text.
    QVERIFY2(m_pair->create(), qPrintable(m_pair->error()));
}

void TestNetworkNetns::cleanup()
{
    m_pair.reset(); // removes the namespaces
}

void TestNetworkNetns::interfaceTableSeesTheNamespace()
{
    NetnsPair& pair = *m_pair;
    // In A besides its veth end: a second veth pair, down and without an address,
    // and a default route.
    const QString spare = pair.vethA() + QLatin1Char('s'), peer = pair.vethA() + QLatin1Char('p');
    QCOMPARE(pair.exec(pair.nameA(), {"ip", "link", "add", spare, "type", "veth", "peer", "name", peer}), 0);
    QCOMPARE(pair.exec(pair.nameA(), {"ip", "route", "add", "default", "via", "198.18.0.254"}), 0);

    NetworkInterfaceTable table;
    {
        NetnsScope in(pair.nameA());
        QVERIFY(in.ok());
        // The table is filled inside A and keeps those entries after the scope closes.
        QVERIFY(table.reload());
    }
    QCOMPARE(table.indexes().size(), 3); // no loopback, nothing from other namespaces

    const auto a = findByName(table, pair.vethA());
    QVERIFY(a);
    QCOMPARE(a->address, kAddressA);
    QCOMPARE(a->netmask, quint32(0xFFFFFF00));
    QCOMPARE(a->gateway, quint32(0xC61200FE));
    QVERIFY(a->connected);
    QCOMPARE(a->mac, macOf(pair, pair.nameA(), pair.vethA()));
    QCOMPARE(a->description, QStringLiteral("veth"));

    const auto s = findByName(table, spare);
    QVERIFY(s);
    // The spare end is down, so it is not connected.
    QVERIFY(!s->connected);
    {
        // The questions are asked inside A again, so any reread sees that namespace's interfaces.
        NetnsScope in(pair.nameA());
        QCOMPARE(table.label(s->index),
                 std::optional<QString>(QStringLiteral("[0.0.0.0] ") + spare + ", veth"));
        QCOMPARE(table.gateway(s->index), quint32(0));
        // Brought up, it reads as connected on the next question.
        QCOMPARE(pair.exec(pair.nameA(), {"ip", "link", "set", peer, "up"}), 0);
        QCOMPARE(pair.exec(pair.nameA(), {"ip", "link", "set", spare, "up"}), 0);
        // Polls isConnected until it turns true or kWaitMs passes.
        QTRY_VERIFY_WITH_TIMEOUT(table.isConnected(s->index), kWaitMs);
    }
}

void TestNetworkNetns::multicastReachesTheJoinedInterfaceOnly()
{
    NetnsPair& pair = *m_pair;
    const Ipv4Endpoint joined(0xEFFF0001, 5568), other(0xEFFF0002, 5568); // 239.255.0.1 and .2
    UdpSocket receiver, sender;
    int vethIndex = -1;
    {
        NetnsScope in(pair.nameA());
        NetworkInterfaceTable table;
        QVERIFY(table.reload());
        vethIndex = findByName(table, pair.vethA())->index;
        // NonBlocking makes receive and receiveMany return at once on an empty queue instead of
        // waiting.
        QVERIFY(receiver.open(false, SocketOption::ReuseAddress | SocketOption::NonBlocking));
        // PacketInfo lets receive report the index of the arrival interface.
        QVERIFY(receiver.setOptions(SocketOption::PacketInfo, 1));
        // With MulticastAll off, the socket gets only groups it joined itself, not every group
        // joined on the host.
        QVERIFY(receiver.setOptions(SocketOption::MulticastAll, 0));
        QVERIFY(receiver.bind(joined, vethIndex));
        QVERIFY(receiver.setMembership(joined, true, vethIndex));
    }
    QCOMPARE(receiver.localEndpoint(), Ipv4Endpoint(0, 5568)); // the wildcard address
    {
        NetnsScope in(pair.nameB());
        QVERIFY(sender.open(false, {}));
        // Multicast from the sender goes out by B's address, onto the veth.
        QVERIFY(sender.setMulticastInterface(kAddressB));
        QVERIFY(sender.setOptions(SocketOption::MulticastTtl, 20));
    }
    // The group not joined goes first; the first datagram to arrive must be the other.
    QCOMPARE(sender.send("other", 5, other), 5);
    QCOMPARE(sender.send("joined", 6, joined), 6);

    // Waits up to kWaitMs; a positive result means a datagram is queued.
    QVERIFY(receiver.waitReadable(kWaitMs) > 0);
    char buffer[64];
    Ipv4Endpoint from;
    int arrival = 0;
    // receive also fills the sender endpoint and the arrival interface.
    const int n = receiver.receive(buffer, sizeof buffer, &from, &arrival);
    // qMax keeps a negative return from becoming a negative size.
    QCOMPARE(QByteArray(buffer, qMax(n, 0)), QByteArray("joined"));
    QCOMPARE(from.address(), kAddressB);
    QCOMPARE(arrival, vethIndex);
    QCOMPARE(receiver.receive(buffer, sizeof buffer, &from), 0); // nothing else: would block

    // In batches: each datagram in its own slot with its sender and arrival interface, a
    // long one cut to its slot, an empty one kept; a short batch means the queue ran empty.
    for (const QByteArray& d : {QByteArray("first"), QByteArray(), QByteArray(100, 'x'), QByteArray("last")})
        QCOMPARE(sender.send(d.constData(), d.size(), joined), d.size());
    // Waits until the first of the four is queued.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.waitReadable(0) > 0, kWaitMs);
    QTest::qWait(50); // all four queued
    // Three slots of 16 bytes for four datagrams, so the first call fills every slot and the
    // second gets the rest.
    quint8 storage[3][16];
    ReceivedDatagram batch[3];
    for (int i = 0; i < 3; ++i)
        batch[i] = ReceivedDatagram{storage[i], 16, -1, Ipv4Endpoint(), 0};
    const auto text = [&batch](int i) {
        return QByteArray(reinterpret_cast<const char*>(batch[i].data), batch[i].length);
    };
    // A full batch: all three slots are used.
    QCOMPARE(receiver.receiveMany(batch, 3), 3);
    QCOMPARE(text(0), QByteArray("first"));
    QCOMPARE(text(1), QByteArray());
    // The 100-byte datagram is cut to the 16 bytes its slot holds.
    QCOMPARE(text(2), QByteArray(16, 'x'));
    QCOMPARE(batch[2].source.address(), kAddressB);
    QCOMPARE(batch[2].arrivalInterface, vethIndex);
    // Only one datagram is left, so the batch is short.
    QCOMPARE(receiver.receiveMany(batch, 3), 1);
    QCOMPARE(text(0), QByteArray("last"));
    QCOMPARE(receiver.receiveMany(batch, 3), 0);
    // An empty queue leaves EWOULDBLOCK in lastError.
    QCOMPARE(receiver.lastError(), EWOULDBLOCK);

    QVERIFY(receiver.setMembership(joined, false, vethIndex));
    // Leaving a group that is no longer joined fails and sets lastError.
    QVERIFY(!receiver.setMembership(joined, false, vethIndex));
    QVERIFY(receiver.lastError() != 0);
}

void TestNetworkNetns::artNetNodeReceivesAndAnswers()
{
    NetnsPair& pair = *m_pair;
    NetworkInterfaceTable table;
    // The node owns its socket and reads interfaces from this table, which is filled inside A
    // below.
    ArtNetNode node(std::make_unique<UdpSocket>(), &table);
    QByteArray received;
    // Only universe 0x0123 is handled; the handler copies the values it is given.
    node.setUniverseHandler(0x0123, [&received](quint16, const quint8* v, quint32 count) {
        received = QByteArray(reinterpret_cast<const char*>(v), int(count));
    });
    int vethIndex = -1;
    {
        NetnsScope in(pair.nameA());
        QVERIFY(table.reload());
        vethIndex = findByName(table, pair.vethA())->index;
        // Started inside A so its socket is created in that namespace.
        QVERIFY(node.start(vethIndex, ArtNet::kOemUnregistered, ArtNet::kEstaPrototype, "Quorvel"));
        QCOMPARE(node.startWarning(), QString()); // the port is ours alone in this namespace
    }
    // The controller in B listens on 6454 for the broadcast replies.
    UdpSocket controller;
    {
        NetnsScope in(pair.nameB());
        QVERIFY(controller.open(false, SocketOption::Broadcast | SocketOption::ReuseAddress));
        // Bound to address 0, so any local address of B receives.
        QVERIFY(controller.bind(Ipv4Endpoint(0, ArtNet::kPort), -1));
    }
    // The node is reached by unicast on A's address.
    const Ipv4Endpoint nodeEndpoint(kAddressA, ArtNet::kPort);

    // 18 header bytes, followed by the three values the handler must report unchanged.
    QByteArray dmx("Art-Net\0\x00\x50\x00\x0e\x01\x00\x23\x01\x00\x03", 18);
    dmx += QByteArray("\x0a\xff\x00", 3);
    QCOMPARE(controller.send(dmx.constData(), dmx.size(), nodeEndpoint), dmx.size());
    QElapsedTimer timer;
    timer.start();
    // Calls poll repeatedly, 1 ms apart, until the handler has run or kWaitMs passes.
    while (received.isEmpty() && timer.elapsed() < kWaitMs) {
        node.poll();
        QTest::qWait(1);
    }
    QCOMPARE(received, QByteArray("\x0a\xff\x00", 3));

    // A 14-byte poll sent to the node by unicast.
    const QByteArray poll("Art-Net\0\x00\x20\x00\x0e\x00\x00", 14);
    QCOMPARE(controller.send(poll.constData(), poll.size(), nodeEndpoint), poll.size());
    QByteArray reply;
    Ipv4Endpoint from;
    timer.restart();
    while (reply.isEmpty() && timer.elapsed() < kWaitMs) {
        node.poll();
        // Keeps polling the node while waiting up to 1 ms at a time on the controller's socket.
        if (controller.waitReadable(1) > 0) {
            char buffer[ArtNet::kReceiveBufferSize];
            const int n = controller.receive(buffer, sizeof buffer, &from);
            // n > 9 guards the read of byte 9; datagrams without 0x21 there are skipped.
            if (n > 9 && buffer[9] == 0x21)
                reply = QByteArray(buffer, n);
        }
    }
    QCOMPARE(reply.size(), ArtNet::kPollReplyLength);
    // The reply must come from the node's own unicast endpoint.
    QCOMPARE(from, nodeEndpoint);
    QCOMPARE(reply.mid(10, 4), QByteArray("\xc6\x12\x00\x01", 4)); // IP address
    // Universe 0x0123 splits into net 0x01, sub-net 0x2 and universe 0x3, the last shown in
    // SwOut[0] below.
    QCOMPARE(reply.mid(18, 2), QByteArray("\x01\x02", 2));         // NetSwitch, SubSwitch
    QCOMPARE(reply.mid(108, 10), QByteArray("#0001 [1] "));        // Node report
    QCOMPARE(reply.mid(172, 3), QByteArray("\x00\x01\x80", 3));    // NumPorts, PortTypes[0]
    QCOMPARE(reply.at(182), '\x80');                               // GoodOutput[0]
    QCOMPARE(reply.at(190), '\x03');                               // SwOut[0]
    // The reply carries the veth MAC as ip reports it.
    const MacAddress mac = macOf(pair, pair.nameA(), pair.vethA());
    QCOMPARE(reply.mid(201, 6), QByteArray(reinterpret_cast<const char*>(mac.bytes.data()), 6));
    node.stop();
}

// Another program's socket on 6454 (a second recorder, a player) takes unicast Art-Net
// away; the node, started on a thread of its own namespace, finds it.
void TestNetworkNetns::artNetNodeWarnsOfASharedPort()
{
    NetnsPair& pair = *m_pair;
    NetworkInterfaceTable table;
    ArtNetNode node(std::make_unique<UdpSocket>(), &table);
    UdpSocket other;
    // The scope is held for the whole test, so both sockets and the node's start are in A.
    NetnsScope in(pair.nameA());
    QVERIFY(table.reload());
    // Bound to the wildcard Art-Net port before the node starts, so the port is already held.
    QVERIFY(other.open(false, SocketOption::ReuseAddress));
    QVERIFY(other.bind(Ipv4Endpoint(0, ArtNet::kPort), -1));
    // The warning must be logged with exactly this text, or the test fails.
    QTest::ignoreMessage(QtWarningMsg, "Another socket on this machine holds UDP port 6454");
    QVERIFY(node.start(findByName(table, pair.vethA())->index, ArtNet::kOemUnregistered,
                       ArtNet::kEstaPrototype, "Quorvel"));
    // startWarning keeps a warning that names the port.
    QVERIFY(node.startWarning().contains(QLatin1String("6454")));
    node.stop();
}

QTEST_GUILESS_MAIN(TestNetworkNetns)
#include "tst_networknetns.moc"
