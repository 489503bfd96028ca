#include "netns.h"
#include "networkinterfaces.h"
#include "sacnreceiver.h"
#include "sacntestpackets.h"
#include "udpsocket.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace SacnTest;

namespace {

constexpr quint32 kAddressB = 0xC6120002; // 198.18.0.2
constexpr int kWaitMs = 10000;
// A recording listens to 16 universes and two trigger universes at most, which fits
// Linux's default of 20 memberships per socket.
constexpr int kUniverses = 18;

} // namespace

// A receiver in namespace A on real sockets; the sender multicasts from namespace B
// over the veth pair (A = 198.18.0.1/24, B = 198.18.0.2/24).
class TestSacnNetns : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void multicastReachesRegisteredUniversesOnly();

private:
    std::unique_ptr<NetnsPair> m_pair;
};

void TestSacnNetns::init()
{
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    m_pair = std::make_unique<NetnsPair>();
    QVERIFY2(m_pair->create(), qPrintable(m_pair->error()));
}

void TestSacnNetns::cleanup()
{
    m_pair.reset(); // removes the namespaces
}

void TestSacnNetns::multicastReachesRegisteredUniversesOnly()
{
    NetnsPair& pair = *m_pair;
    NetworkInterfaceTable table;
    SacnReceiver receiver(std::make_unique<UdpSocket>(), &table);
    QStringList received;
    UdpSocket neighbour;
    for (quint16 u = 1; u <= kUniverses; ++u) {
        QVERIFY(receiver.setUniverseHandler(u, [&received](quint32 universe, const quint8* v, quint32 count) {
            received << QString::number(universe) + QLatin1Char(' ') +
                            QString::fromLatin1(
                                QByteArray(reinterpret_cast<const char*>(v), int(count)).toHex(' '));
        }));
    }
    {
        NetnsScope in(pair.nameA());
        QVERIFY(in.ok());
        QVERIFY(table.reload());
        int vethIndex = -1;
        for (int index : table.indexes()) {
            if (table.info(index)->friendlyName == pair.vethA())
                vethIndex = index;
        }
        QVERIFY(vethIndex > 0);
        QVERIFY(receiver.start(vethIndex, Sacn::Cid{}, "Quorvel"));
        // Another listener on the machine shares the port and joins group 19.
        QVERIFY(neighbour.open(false, SocketOption::ReuseAddress));
        QVERIFY(neighbour.bind(Ipv4Endpoint(0, Sacn::kPort), vethIndex));
        QVERIFY(
            neighbour.setMembership(Ipv4Endpoint(Sacn::multicastGroup(19), Sacn::kPort), true, vethIndex));
    }

    UdpSocket sender;
    {
        NetnsScope in(pair.nameB());
        QVERIFY(in.ok());
        QVERIFY(sender.open(false, {}));
        QVERIFY(sender.bind(Ipv4Endpoint(kAddressB, 0), -1));
        QVERIFY(sender.setMulticastInterface(kAddressB));
        QVERIFY(sender.setOptions(SocketOption::MulticastTtl, 20));
    }
    const auto sendTo = [&sender](quint16 group, const QByteArray& datagram) {
        return sender.send(datagram.constData(), datagram.size(),
                           Ipv4Endpoint(Sacn::multicastGroup(group), Sacn::kPort)) == datagram.size();
    };
    // Unregistered universe 19, to its group (joined by the neighbour only) and to a
    // group the receiver joined; universe 1 to the neighbour's group. None may arrive.
    // Then the first and the last registered universes.
    QVERIFY(sendTo(19, packet(19, QByteArray("\x19", 1))));
    QVERIFY(sendTo(1, packet(19, QByteArray("\x19", 1))));
    QVERIFY(sendTo(19, packet(1, QByteArray("\x77", 1))));
    QVERIFY(sendTo(kUniverses, packet(kUniverses, QByteArray("\x12\x34", 2))));
    QVERIFY(sendTo(1, packet(1, QByteArray("\x01", 1))));

    QElapsedTimer timer;
    timer.start();
    while (received.size() < 2 && timer.elapsed() < kWaitMs) {
        receiver.poll();
        QTest::qWait(1);
    }
    // Anything further would have arrived by now.
    for (int i = 0; i < 50; ++i) {
        receiver.poll();
        QTest::qWait(2);
    }
    QCOMPARE(received, (QStringList{"18 12 34", "1 01"}));
    receiver.stop();
}

QTEST_GUILESS_MAIN(TestSacnNetns)
#include "tst_sacnnetns.moc"
