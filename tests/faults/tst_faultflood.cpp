// Recording across a namespace pair while the sender mixes malformed datagrams with
// the valid frames: the receivers drop the junk and every valid frame is stored.
#include "artnetpackets.h"
#include "eventcatcher.h"
#include "interfacelookup.h"
#include "netns.h"
#include "networkinterfaces.h"
#include "recordingsession.h"
#include "recordingstore.h"
#include "sacntestpackets.h"
#include "udpsocket.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr quint32 kAddressA = 0xC6120001; // 198.18.0.1
constexpr quint32 kAddressB = 0xC6120002; // 198.18.0.2
constexpr int kValidFrames = 60;
constexpr int kJunkPerFrame = 6;
constexpr char kJunkValue = char(0xEE); // never a valid frame's value

QByteArray randomBytes(QRandomGenerator& random, int size)
{
    QByteArray b(size, '\0');
    for (char& c : b)
        c = char(random.bounded(256));
    return b;
}

// An ArtDmx of universe 0 whose Length field claims length values.
QByteArray lyingDmx(const QByteArray& values, int length)
{
    QByteArray p = *ArtNet::buildDmx(0, 0, values);
    p[16] = char((length >> 8) & 0xFF);
    p[17] = char(length & 0xFF);
    return p;
}

// A malformed datagram aimed at the recorded universe: random bytes, a header cut short,
// a length field that claims more than was sent, or fields no receiver may accept.
QByteArray artNetJunk(QRandomGenerator& random, int kind)
{
    const QByteArray full = *ArtNet::buildDmx(0, 0, QByteArray(512, kJunkValue));
    switch (kind % kJunkPerFrame) {
    case 0:
        return randomBytes(random, random.bounded(1, 600));
    case 1: // the ID, then noise
        return QByteArray("Art-Net\0", 8) + randomBytes(random, random.bounded(0, 40));
    case 2: // cut anywhere inside the packet
        return full.left(random.bounded(1, full.size()));
    case 3: // Length says more than follows
        return lyingDmx(QByteArray(random.bounded(0, 200), kJunkValue), random.bounded(201, 65536));
    case 4: // a poll cut before its flags
        return QByteArray("Art-Net\0\x00\x20\x00", 11);
    default: // Length beyond a whole universe, with too few bytes for it
        return lyingDmx(QByteArray(300, kJunkValue), 0xFFFF);
    }
}

QByteArray sacnJunk(QRandomGenerator& random, int kind, quint16 universe)
{
    QByteArray full = SacnTest::packet(universe, QByteArray(512, kJunkValue));
    switch (kind % kJunkPerFrame) {
    case 0:
        return randomBytes(random, random.bounded(1, 700));
    case 1: // cut anywhere inside the packet
        return full.left(random.bounded(1, full.size()));
    case 2: { // root layer length claims more than was sent
        QByteArray p = full.left(300);
        SacnTest::put16(p, 16, 0x7000 | (full.size() - 16));
        return p;
    }
    case 3: { // framing layer length claims less than was sent
        SacnTest::put16(full, 38, 0x7000 | 40);
        return full;
    }
    case 4: // preview data and an out-of-range priority are refused
        return (kind / kJunkPerFrame) % 2
                   ? SacnTest::packet(universe, QByteArray(512, kJunkValue), 100, SacnTest::cid('X'), 0x80)
                   : SacnTest::packet(universe, QByteArray(512, kJunkValue), 201);
    default: { // DMP layer: a START code other than 0, then noise in its header
        full[125] = char(0xDD);
        full[118] = char(random.bounded(256) | 1);
        return full;
    }
    }
}

// Datagrams the kernel dropped for want of receive buffer in a namespace: such a loss
// says nothing about the recorder.
qint64 receiveBufferDrops(const QString& ns)
{
    return udpCounters(ns).value("RcvbufErrors", 0);
}
} // namespace

class TestFaultFlood : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void junkAmongFrames_data();
    void junkAmongFrames();

private:
    std::unique_ptr<NetnsPair> m_pair;
};

void TestFaultFlood::init()
{
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    m_pair = std::make_unique<NetnsPair>();
    QVERIFY2(m_pair->create(), qPrintable(m_pair->error()));
}

void TestFaultFlood::cleanup()
{
    m_pair.reset();
}

void TestFaultFlood::junkAmongFrames_data()
{
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::newRow("Art-Net") << DmxProtocol::ArtNet;
    QTest::newRow("sACN") << DmxProtocol::Sacn;
}

void TestFaultFlood::junkAmongFrames()
{
    QFETCH(DmxProtocol, protocol);
    const bool artNet = protocol == DmxProtocol::ArtNet;
    QTemporaryDir dir;
    EventCatcher events;
    bitvector universes(kUniverseCount);
    universes.set(0); // Port-Address 0, or sACN universe 1
    RecordingStore store(dir.path(), universes, 0);
    RecordingSettings settings;
    settings.protocol = protocol;
    settings.universes = universes;
    std::unique_ptr<RecordingSession> session;
    {
        NetnsScope in(m_pair->nameA());
        QVERIFY(in.ok());
        settings.interfaceIndex = interfaceIndexOf(m_pair->vethA());
        QVERIFY(settings.interfaceIndex > 0);
        session = std::make_unique<RecordingSession>(settings);
        session->start(&store);
    }
    UdpSocket sender;
    {
        NetnsScope in(m_pair->nameB());
        QVERIFY(sender.open(false, SocketOptions()));
        QVERIFY(sender.bind(Ipv4Endpoint(kAddressB, 0), -1));
        QVERIFY(sender.setMulticastInterface(kAddressB));
    }
    QTest::qWait(200); // the protocol thread opens its socket and joins its group
    const qint64 dropsBefore = receiveBufferDrops(m_pair->nameA());

    const Ipv4Endpoint to =
        artNet ? Ipv4Endpoint(kAddressA, 6454) : Ipv4Endpoint(Sacn::multicastGroup(1), 5568);
    QRandomGenerator random(12);
    int junkSent = 0;
    const auto send = [&](const QByteArray& d) {
        return sender.send(d.constData(), d.size(), to) == d.size();
    };
    for (int i = 0; i < kValidFrames; ++i) {
        // Each valid frame differs from the one before, so each becomes a record.
        const QByteArray values(i % 2 ? 512 : 24 + i, char(i + 1));
        QVERIFY(send(artNet ? *ArtNet::buildDmx(0, 0, values) : SacnTest::packet(1, values)));
        for (int j = 0; j < kJunkPerFrame; ++j) {
            const int kind = i * kJunkPerFrame + j;
            junkSent += send(artNet ? artNetJunk(random, kind) : sacnJunk(random, kind, kind % 3 ? 1 : 2));
        }
        QTest::qWait(15);
    }
    QTest::qWait(300);
    session->stop();
    QTRY_COMPARE(events.count(StoppedRecordingEvent::eventType()), 1);
    QCOMPARE(events.count(FailedToStartProtocol::eventType()), 0);
    QVERIFY(junkSent > kValidFrames * kJunkPerFrame / 2);

    const qint64 drops = receiveBufferDrops(m_pair->nameA()) - dropsBefore;
    if (drops > 0 && store.recordCount(0) < kValidFrames)
        QSKIP(qPrintable(QStringLiteral("the kernel dropped %1 datagrams for want of buffer").arg(drops)));
    QCOMPARE(store.recordCount(0), kValidFrames);

    // The records are the valid frames, in order, and no junk value got in.
    QVERIFY(store.open(false));
    const UniverseStream* stream = store.stream(0);
    QVERIFY(stream);
    QCOMPARE(int(stream->index.size()), kValidFrames);
    QFile file(store.filePath(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("ee"));
    const StreamFormat::Index index = StreamFormat::rebuildIndex(content.constData(), content.size());
    QCOMPARE(int(index.size()), kValidFrames);
    for (int i = 0; i < kValidFrames; ++i) {
        const qint64 pos = index[size_t(i)].second;
        const QByteArray line = content.mid(int(pos), content.indexOf('\n', int(pos)) - int(pos));
        const QByteArray expected = QByteArray(i % 2 ? 512 : 24 + i, char(i + 1)).toHex();
        QVERIFY2(line == expected, qPrintable(QStringLiteral("record %1 differs").arg(i)));
    }
}

QTEST_GUILESS_MAIN(TestFaultFlood)
#include "tst_faultflood.moc"
