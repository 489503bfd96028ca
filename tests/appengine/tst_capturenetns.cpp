// Captures over the real receive path: a sender in one network namespace, the
// recording session in the other.
#include "artnetpackets.h"
#include "eventcatcher.h"
#include "interfacelookup.h"
#include "netns.h"
#include "networkinterfaces.h"
#include "recordingsession.h"
#include "recordingstore.h"
#include "sacntestpackets.h"
#include "udpsocket.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr quint32 kAddressA = 0xC6120001; // 198.18.0.1

} // namespace

class TestCaptureNetns : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void artNetFramesBecomeRecords();
    void sacnFramesBecomeRecords();

private:
    // Starts a session recording the universes into the store, its capture threads in A.
    std::unique_ptr<RecordingSession> startInA(DmxProtocol protocol, const bitvector& universes,
                                               RecordingStore* store);
    std::unique_ptr<NetnsPair> m_pair;
};

std::unique_ptr<RecordingSession> TestCaptureNetns::startInA(DmxProtocol protocol, const bitvector& universes,
                                                             RecordingStore* store)
{
    // The capture threads inherit the namespace, so the receiver's sockets live there.
    NetnsScope in(m_pair->nameA());
    RecordingSettings settings;
    settings.protocol = protocol;
    settings.universes = universes;
    settings.interfaceIndex = interfaceIndexOf(m_pair->vethA());
    if (!in.ok() || settings.interfaceIndex <= 0)
        return nullptr;
    auto session = std::make_unique<RecordingSession>(settings);
    session->start(store);
    return session;
}

void TestCaptureNetns::init()
{
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    m_pair = std::make_unique<NetnsPair>();
    QVERIFY2(m_pair->create(), qPrintable(m_pair->error()));
}

void TestCaptureNetns::cleanup()
{
    m_pair.reset();
}

void TestCaptureNetns::artNetFramesBecomeRecords()
{
    QTemporaryDir dir;
    EventCatcher events;
    bitvector universes(kUniverseCount);
    universes.set(0);
    universes.set(0x0123);
    RecordingStore store(dir.path(), universes, 0);
    const auto session = startInA(DmxProtocol::ArtNet, universes, &store);
    QVERIFY(session);
    UdpSocket sender;
    {
        NetnsScope in(m_pair->nameB());
        QVERIFY(sender.open(false, SocketOptions()));
    }
    QTest::qWait(100); // the protocol thread opens its socket
    const Ipv4Endpoint node(kAddressA, 6454);
    for (int i = 0; i < 50; ++i) {
        const QByteArray a = *ArtNet::buildDmx(0, 0, QByteArray(512, char(i)));
        const QByteArray b = *ArtNet::buildDmx(0, 0x0123, QByteArray(24, char(100 + i)));
        QCOMPARE(sender.send(a.constData(), a.size(), node), a.size());
        QCOMPARE(sender.send(b.constData(), b.size(), node), b.size());
        QTest::qWait(5);
    }
    QTest::qWait(200);
    session->stop();
    QTRY_COMPARE(events.count(StoppedRecordingEvent::eventType()), 1);
    QCOMPARE(events.count(FailedToStartProtocol::eventType()), 0);
    QCOMPARE(store.recordCount(0), 50); // Port-Address 0 arrives as index 0
    QCOMPARE(store.recordCount(0x0123), 50);
    QVERIFY(store.open(false));
    quint8 out[512];
    QVERIFY(store.readFrame(0x0123, store.duration(), out));
    QVERIFY(int(out[0]) >= 100);
    QCOMPARE(int(out[24]), 0);
}

void TestCaptureNetns::sacnFramesBecomeRecords()
{
    QTemporaryDir dir;
    EventCatcher events;
    bitvector universes(kUniverseCount);
    universes.set(0); // sACN universe 1
    universes.set(6); // sACN universe 7
    RecordingStore store(dir.path(), universes, 0);
    const auto session = startInA(DmxProtocol::Sacn, universes, &store);
    QVERIFY(session);
    UdpSocket sender;
    {
        NetnsScope in(m_pair->nameB());
        QVERIFY(sender.open(false, SocketOptions()));
        QVERIFY(sender.bind(Ipv4Endpoint(0xC6120002, 0), -1));
        QVERIFY(sender.setMulticastInterface(0xC6120002));
    }
    QTest::qWait(200); // the protocol thread joins its groups
    for (int i = 0; i < 40; ++i) {
        const QByteArray one = SacnTest::packet(1, QByteArray(512, char(i)));
        const QByteArray seven = SacnTest::packet(7, QByteArray(100, char(50 + i)));
        const QByteArray other = SacnTest::packet(2, QByteArray(512, char(i)));
        QCOMPARE(sender.send(one.constData(), one.size(), Ipv4Endpoint(Sacn::multicastGroup(1), 5568)),
                 one.size());
        QCOMPARE(sender.send(seven.constData(), seven.size(), Ipv4Endpoint(Sacn::multicastGroup(7), 5568)),
                 seven.size());
        sender.send(other.constData(), other.size(), Ipv4Endpoint(Sacn::multicastGroup(2), 5568));
        QTest::qWait(5);
    }
    QTest::qWait(200);
    session->stop();
    QTRY_COMPARE(events.count(StoppedRecordingEvent::eventType()), 1);
    QCOMPARE(events.count(FailedToStartProtocol::eventType()), 0);
    QCOMPARE(store.recordCount(0), 40); // universe 1 arrives as index 0
    QCOMPARE(store.recordCount(6), 40);
    QVERIFY(!QFile::exists(dir.filePath("1")));
    QVERIFY(store.open(false));
    quint8 out[512];
    // Two frames taken in one late poll can share the first millisecond, so the frame
    // read at 0 is one of the sent ones, its 100 values followed by zeros.
    QVERIFY(store.readFrame(6, 0, out));
    QVERIFY2(out[0] >= 50 && out[0] < 90, qPrintable(QString::number(out[0])));
    QCOMPARE(int(out[99]), int(out[0]));
    QCOMPARE(int(out[100]), 0);
}

QTEST_GUILESS_MAIN(TestCaptureNetns)
#include "tst_capturenetns.moc"
