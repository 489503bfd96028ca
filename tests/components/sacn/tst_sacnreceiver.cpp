#include "fakedatagramsocket.h"
#include "networkinterfaces.h"
#include "sacnreceiver.h"
#include "sacntestpackets.h"

#include <QProcess>
#include <QtTest>

#include <cstring>

using namespace SacnTest;

namespace {

constexpr int kIndex = 7;
constexpr int kOtherIndex = 9;
constexpr quint32 kAddress = 0xC6120001; // 198.18.0.1
constexpr quint32 kPeer = 0xC6120002;    // 198.18.0.2

// The fake socket, also noting every membership change with its interface and every
// option set.
class RecordingSocket : public FakeDatagramSocket
{
public:
    QStringList calls; // "join 239.255.0.1 on 7", "option 0x400=0"
    bool failJoin = false;

    bool setMembership(const Ipv4Endpoint& group, bool join, int interfaceIndex) override
    {
        FakeDatagramSocket::setMembership(group, join, interfaceIndex);
        calls << QStringLiteral("%1 %2 on %3")
                     .arg(QLatin1String(join ? "join" : "leave"), group.toString())
                     .arg(interfaceIndex);
        return !failJoin;
    }
    bool setOptions(SocketOptions flags, int value) override
    {
        calls << QStringLiteral("option 0x%1=%2").arg(uint(flags), 0, 16).arg(value);
        return FakeDatagramSocket::setOptions(flags, value);
    }
    bool setMulticastInterface(quint32 address) override
    {
        calls << QStringLiteral("multicast interface ") + ipv4ToString(address);
        return true;
    }
    QStringList memberships() const
    {
        QStringList list;
        for (const QString& c : calls)
            if (c.startsWith(QLatin1String("join")) || c.startsWith(QLatin1String("leave")))
                list << c;
        return list;
    }
};

// "count:hex", trailing zero values left out: "512:80 10" is a merge of 512 values
// starting 0x80, 0x10.
QString render(const QByteArray& values)
{
    int end = values.size();
    while (end > 0 && values[end - 1] == 0)
        --end;
    return QString::number(values.size()) + QLatin1Char(':') +
           QString::fromLatin1(values.left(end).toHex(' '));
}

struct Delivery
{
    quint32 universe;
    QByteArray values;
};

// A receiver on a fake socket, a one-interface table and a clock the test sets.
struct ReceiverFixture
{
    QList<NetworkInterfaceInfo> interfaces;
    NetworkInterfaceTable table{[this](QList<NetworkInterfaceInfo>* out) {
        *out = interfaces;
        return true;
    }};
    RecordingSocket* receiveSocket = new RecordingSocket;
    qint64 now = 0;
    SacnReceiver receiver{std::unique_ptr<DatagramSocket>(receiveSocket), &table, [this] { return now; }};
    QList<Delivery> deliveries;

    ReceiverFixture()
    {
        NetworkInterfaceInfo info;
        info.index = kIndex;
        info.friendlyName = QStringLiteral("veth0");
        info.address = kAddress;
        info.netmask = 0xFFFFFF00;
        info.connected = true;
        interfaces = {info};
        table.enumerate();
    }
    bool listen(quint16 universe)
    {
        return receiver.setUniverseHandler(universe, [this](quint32 u, const quint8* v, quint32 count) {
            deliveries.append({u, QByteArray(reinterpret_cast<const char*>(v), int(count))});
        });
    }
    bool start(const QByteArray& name = "Quorvel") { return receiver.start(kIndex, Sacn::Cid{}, name); }
    // Queues one datagram, polls once and renders what the poll delivered.
    QString feed(const QByteArray& datagram, int arrivalInterface = kIndex)
    {
        deliveries.clear();
        receiveSocket->queue(datagram, Ipv4Endpoint(kPeer, Sacn::kPort), arrivalInterface);
        receiver.poll();
        QStringList list;
        for (const Delivery& d : deliveries)
            list << render(d.values);
        return list.join(QLatin1String("; "));
    }
};

QByteArray with(QByteArray d, int offset, int value)
{
    d[offset] = char(value);
    return d;
}

QByteArray with16(QByteArray d, int offset, int value)
{
    put16(d, offset, value);
    return d;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray a;
    for (int v : values)
        a.append(char(v));
    return a;
}

// One step of a scenario on universe 1: at a time, a sender's packet (or its
// Stream_Terminated), and what that poll must deliver.
struct Step
{
    qint64 atMs;
    char sender;
    int priority; // -1: Stream_Terminated
    QByteArray values;
    QString delivered;
};

Step send(qint64 atMs, char sender, int priority, std::initializer_list<int> values, const char* delivered)
{
    return {atMs, sender, priority, bytes(values), QString::fromLatin1(delivered)};
}

Step leave(qint64 atMs, char sender, const char* delivered = "")
{
    return {atMs, sender, -1, QByteArray(), QString::fromLatin1(delivered)};
}

// One packet a sender sends, for the statistics.
struct Heard
{
    enum Kind
    {
        Levels,
        Leave,
        PerAddressPriority,
        Preview
    };
    qint64 atMs;
    char sender;
    int priority;
    int sequence;
    Kind kind = Levels;
};

QByteArray datagramOf(const Heard& h)
{
    QByteArray d = h.kind == Heard::Leave ? terminated(1, cid(h.sender))
                                          : packet(1, bytes({0x40}), h.priority, cid(h.sender),
                                                   h.kind == Heard::Preview ? 0x80 : 0);
    d[108] = char(h.priority);
    d[111] = char(h.sequence);
    if (h.kind == Heard::PerAddressPriority)
        d[125] = char(0xDD);
    return d;
}

// "A p100 n3 e1 s2 dd preview gone": a sender by the last byte of its CID, with its
// priority, packets, sequence errors, numbers skipped and flags.
QString renderSenders(const NetworkStatistics::Universe& u)
{
    QStringList list;
    for (const NetworkStatistics::Sender& s : u.senders) {
        QString text =
            QStringLiteral("%1 p%2 n%3").arg(QLatin1Char(char(s.cid[15]))).arg(s.priority).arg(s.packets);
        if (s.sequenceErrors)
            text += QStringLiteral(" e%1").arg(s.sequenceErrors);
        if (s.skipped)
            text += QStringLiteral(" s%1").arg(s.skipped);
        if (s.perAddressPriority)
            text += QStringLiteral(" dd");
        if (s.preview)
            text += QStringLiteral(" preview");
        if (!s.active)
            text += QStringLiteral(" gone");
        list << text;
    }
    return list.join(QStringLiteral("; "));
}

// "0 joined A; 30 terminated B": the events in ms.
QString renderEvents(const NetworkStatistics::Universe& u)
{
    static const char* const kinds[] = {"joined", "terminated", "timed_out"};
    QStringList list;
    for (const NetworkStatistics::Event& e : u.events)
        list << QStringLiteral("%1 %2 %3")
                    .arg(e.ns / 1000000)
                    .arg(QLatin1String(kinds[int(e.kind)]))
                    .arg(QLatin1Char(char(u.senders[size_t(e.sender)].cid[15])));
    return list.join(QStringLiteral("; "));
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Heard>)

class TestSacnReceiver : public QObject
{
    Q_OBJECT
private slots:
    void validation_data();
    void validation();
    void selectionAndMerge_data();
    void selectionAndMerge();
    void senderStatistics_data();
    void senderStatistics();
    void fullSenderTable();
    void pollTakesAtMostItsBudget();
    void socketsAndMemberships();
    void startFailures_data();
    void startFailures();
    void failedRegistrationWhileStarted();
    void startingTwiceIsFatal();
};

void TestSacnReceiver::validation_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("arrivalInterface");
    QTest::addColumn<int>("universe"); // -1: nothing delivered
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("dropped"); // the reason counted for what is not recorded

    const QByteArray good = packet(1, ramp(3));
    const int L = good.size();
    QTest::newRow("good packet for universe 1") << good << kIndex << 1 << 3 << QStringLiteral("");
    QTest::newRow("universe 3 reaches its own handler")
        << packet(3, ramp(3)) << kIndex << 3 << 3 << QStringLiteral("");
    QTest::newRow("universe 2 not registered")
        << packet(2, ramp(3)) << kIndex << -1 << 0 << QStringLiteral("unlisted_universe");
    QTest::newRow("arrived on another interface")
        << good << kOtherIndex << -1 << 0 << QStringLiteral("wrong_interface");

    QTest::newRow("empty datagram") << QByteArray() << kIndex << -1 << 0 << QStringLiteral("too_short");
    QTest::newRow("cut inside the framing layer")
        << good.left(114) << kIndex << -1 << 0 << QStringLiteral("too_short");
    QTest::newRow("cut after the universe")
        << good.left(115) << kIndex << -1 << 0 << QStringLiteral("bad_length");
    QTest::newRow("cut inside the values")
        << good.left(L - 1) << kIndex << -1 << 0 << QStringLiteral("bad_length");
    QTest::newRow("longer than the receive buffer")
        << packet(1, ramp(600)) << kIndex << -1 << 0 << QStringLiteral("bad_length");

    QTest::newRow("preamble size") << with(good, 1, 0x11) << kIndex << -1 << 0
                                   << QStringLiteral("not_this_protocol");
    QTest::newRow("post-amble size") << with(good, 3, 0x01) << kIndex << -1 << 0
                                     << QStringLiteral("not_this_protocol");
    QTest::newRow("packet identifier")
        << with(good, 4, 'a') << kIndex << -1 << 0 << QStringLiteral("not_this_protocol");
    QTest::newRow("root flags") << with16(good, 16, 0x6000 | (L - 16)) << kIndex << -1 << 0
                                << QStringLiteral("bad_length");
    QTest::newRow("root length not L - 16")
        << with16(good, 16, 0x7000 | (L - 17)) << kIndex << -1 << 0 << QStringLiteral("bad_length");
    QTest::newRow("root vector") << with(good, 21, 0x08) << kIndex << -1 << 0 << QStringLiteral("bad_vector");
    QTest::newRow("framing length") << with16(good, 38, 0x7000 | (L - 37)) << kIndex << -1 << 0
                                    << QStringLiteral("bad_length");
    QTest::newRow("framing vector") << with(good, 43, 0x01) << kIndex << -1 << 0
                                    << QStringLiteral("bad_vector");
    QTest::newRow("priority 200") << with(good, 108, 200) << kIndex << 1 << 3 << QStringLiteral("");
    QTest::newRow("priority 201") << with(good, 108, 201) << kIndex << -1 << 0
                                  << QStringLiteral("bad_priority");
    QTest::newRow("preview data") << with(good, 112, 0x80) << kIndex << -1 << 0 << QStringLiteral("preview");
    QTest::newRow("option bit 5 not examined")
        << with(good, 112, 0x20) << kIndex << 1 << 3 << QStringLiteral("");
    QTest::newRow("Stream_Terminated delivers nothing")
        << terminated(1, cid('X')) << kIndex << -1 << 0 << QStringLiteral("");
    QTest::newRow("DMP flags") << with16(good, 115, 0x3000 | (L - 115)) << kIndex << -1 << 0
                               << QStringLiteral("bad_length");
    QTest::newRow("DMP length") << with16(good, 115, 0x7000 | (L - 114)) << kIndex << -1 << 0
                                << QStringLiteral("bad_length");
    QTest::newRow("DMP vector") << with(good, 117, 0x01) << kIndex << -1 << 0 << QStringLiteral("bad_vector");
    QTest::newRow("address and data type")
        << with(good, 118, 0xA0) << kIndex << -1 << 0 << QStringLiteral("bad_vector");
    QTest::newRow("first property address")
        << with16(good, 119, 1) << kIndex << -1 << 0 << QStringLiteral("bad_vector");
    QTest::newRow("address increment")
        << with16(good, 121, 2) << kIndex << -1 << 0 << QStringLiteral("bad_vector");
    QTest::newRow("START code 0x17 (text)")
        << with(good, 125, 0x17) << kIndex << -1 << 0 << QStringLiteral("other_start_code");
    // Per-address priorities are noted for their sender, not dropped as invalid.
    QTest::newRow("alternate START code") << with(good, 125, 0xDD) << kIndex << -1 << 0 << QStringLiteral("");

    QTest::newRow("count 0") << packet(1, ramp(3), 100, cid('X'), 0, 0) << kIndex << -1 << 0
                             << QStringLiteral("bad_length");
    QTest::newRow("count 1: START code only")
        << packet(1, QByteArray()) << kIndex << 1 << 0 << QStringLiteral("");
    QTest::newRow("count 25 delivers 24")
        << packet(1, ramp(30), 100, cid('X'), 0, 25) << kIndex << 1 << 24 << QStringLiteral("");
    QTest::newRow("count 513 with all 512 values")
        << packet(1, ramp(512)) << kIndex << 1 << 512 << QStringLiteral("");
    // Counts beyond the values carried would record the missing channels as zeros.
    QTest::newRow("count 600 with 512 values present")
        << packet(1, ramp(512), 100, cid('X'), 0, 600) << kIndex << -1 << 0 << QStringLiteral("bad_length");
    QTest::newRow("count 513 with 24 values present")
        << packet(1, ramp(24), 100, cid('X'), 0, 513) << kIndex << -1 << 0 << QStringLiteral("bad_length");
    QTest::newRow("count 26 with 24 values present")
        << packet(1, ramp(24), 100, cid('X'), 0, 26) << kIndex << -1 << 0 << QStringLiteral("bad_length");
    QTest::newRow("count 25 with 24 values present")
        << packet(1, ramp(24), 100, cid('X'), 0, 25) << kIndex << 1 << 24 << QStringLiteral("");
    QTest::newRow("count 0xFFFF with 512 values present")
        << packet(1, ramp(512), 100, cid('X'), 0, 0xFFFF) << kIndex << -1 << 0
        << QStringLiteral("bad_length");
}

void TestSacnReceiver::validation()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, arrivalInterface);
    QFETCH(int, universe);
    QFETCH(int, count);
    QFETCH(QString, dropped);

    ReceiverFixture f;
    NetworkStatistics statistics;
    statistics.reset({0, 2});
    f.receiver.setStatistics(&statistics);
    QVERIFY(f.listen(1));
    QVERIFY(f.listen(3));
    QVERIFY(f.start());
    f.feed(datagram, arrivalInterface);
    QStringList reasons;
    const NetworkStatistics::Snapshot counted = statistics.snapshot();
    for (int r = 0; r < int(DropReason::Count); ++r) {
        if (counted.dropped[size_t(r)] != 0)
            reasons << QString::fromLatin1(dropReasonKey(DropReason(r)));
    }
    QCOMPARE(reasons.join(QLatin1Char(',')), dropped);

    if (universe < 0) {
        QCOMPARE(f.deliveries.size(), 0);
    } else {
        QCOMPARE(f.deliveries.size(), 1);
        QCOMPARE(f.deliveries[0].universe, quint32(universe));
        QCOMPARE(f.deliveries[0].values, datagram.mid(Sacn::kDataHeaderLength, count));
    }
    QVERIFY(f.receiveSocket->incoming.isEmpty());
}

void TestSacnReceiver::selectionAndMerge_data()
{
    QTest::addColumn<QList<Step>>("steps");

    QTest::newRow("two at 100 merge by highest value; unmerged once one times out") << QList<Step>{
        send(0, 'X', 100, {0x40, 0x10}, "2:40 10"), send(0, 'Y', 100, {0x80}, "512:80 10"),
        send(1000, 'X', 100, {0x40, 0x10}, "512:80 10"), send(2000, 'X', 100, {0x40, 0x10}, "512:80 10"),
        // Y's last packet is 2500 ms old: still a sender
        send(2500, 'X', 100, {0x40, 0x10}, "512:80 10"), send(2501, 'X', 100, {0x40, 0x10}, "2:40 10")};

    QTest::newRow("120 beside 100 takes over at once, until it times out")
        << QList<Step>{send(0, 'X', 100, {0x40}, "1:40"), send(10, 'Z', 120, {0x20}, "1:20"),
                       send(1000, 'X', 100, {0x40}, ""),  send(2000, 'X', 100, {0x40}, ""),
                       send(2510, 'X', 100, {0x40}, ""),  send(2511, 'X', 100, {0x40}, "1:40")};

    QTest::newRow("a sender lowering its priority hands over at once")
        << QList<Step>{send(0, 'Z', 120, {0x20}, "1:20"), send(0, 'X', 100, {0x40}, ""),
                       send(10, 'Z', 90, {0x20}, ""), send(20, 'X', 100, {0x40}, "1:40")};

    // Every sender at the shared top counts, each with its latest values; one that
    // leaves stops counting at once.
    QTest::newRow("three senders at the shared top merge by highest value") << QList<Step>{
        send(0, 'X', 100, {0x40, 0x00, 0x01}, "3:40 00 01"), send(0, 'Y', 100, {0x80}, "512:80 00 01"),
        send(0, 'W', 100, {0x10, 0x90}, "512:80 90 01"), send(10, 'X', 100, {0x40}, "512:80 90"),
        send(20, 'Y', 100, {0x30}, "512:40 90"), leave(30, 'W'), send(40, 'X', 100, {0x40}, "512:40"),
        send(50, 'Z', 120, {0x05}, "1:05"), leave(60, 'Z'),
        // Y's values from before Z no longer count.
        send(70, 'X', 100, {0x02}, "512:02")};

    QTest::newRow("Stream_Terminated removes its sender at once; its next packet adds it again")
        << QList<Step>{send(0, 'X', 100, {0x40, 0x10}, "2:40 10"),
                       send(0, 'Y', 100, {0x80}, "512:80 10"),
                       leave(10, 'Y'),
                       send(20, 'X', 100, {0x40, 0x10}, "2:40 10"),
                       send(30, 'Y', 100, {0x80}, "512:80 10"),
                       leave(40, 'Q'), // never heard: changes nothing
                       send(50, 'X', 100, {0x40, 0x10}, "512:80 10")};

    // Q's 0xFF on channel 5 stops counting when Q times out; P's slot is given up
    // while Z is on top, so when P and W share the top, only P's values are merged.
    QTest::newRow("a timed-out sender's values never return in a merge")
        << QList<Step>{send(0, 'P', 100, {0x10}, "1:10"),
                       send(0, 'Q', 100, {0, 0, 0, 0, 0xFF}, "512:10 00 00 00 ff"),
                       send(1000, 'P', 100, {0x10}, "512:10 00 00 00 ff"),
                       send(2000, 'P', 100, {0x10}, "512:10 00 00 00 ff"),
                       send(2600, 'P', 100, {0x10}, "1:10"),
                       send(2700, 'Z', 120, {0x01}, "1:01"),
                       send(2800, 'W', 100, {0x02}, ""),
                       leave(2900, 'Z'),
                       send(3000, 'P', 100, {0x10}, "512:10"),
                       send(3100, 'W', 100, {0x02}, "512:10")};

    // Q leaves the top (priority 50) and gives up its slot; W takes a slot, P times
    // out; when Q comes back to the top it must not share W's slot nor read P's.
    QTest::newRow("a sender that left the top never shares a slot")
        << QList<Step>{send(0, 'P', 100, {0x00, 0xEE}, "2:00 ee"),
                       send(0, 'Q', 100, {0x05}, "512:05 ee"),
                       send(100, 'Q', 50, {0x05}, ""),
                       send(200, 'W', 100, {0x20}, "512:20 ee"),
                       send(1000, 'W', 100, {0x20}, "512:20 ee"),
                       send(1000, 'Q', 50, {0x05}, ""),
                       send(2000, 'W', 100, {0x20}, "512:20 ee"),
                       send(2000, 'Q', 50, {0x05}, ""),
                       send(2600, 'W', 100, {0x20}, "1:20"),
                       send(2700, 'Q', 100, {0x01}, "512:20"),
                       send(2800, 'W', 100, {0x03}, "512:03")};
}

void TestSacnReceiver::selectionAndMerge()
{
    QFETCH(QList<Step>, steps);

    ReceiverFixture f;
    QVERIFY(f.listen(1));
    QVERIFY(f.start());
    for (int i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        f.now = s.atMs;
        const QByteArray datagram =
            s.priority < 0 ? terminated(1, cid(s.sender)) : packet(1, s.values, s.priority, cid(s.sender));
        const QString delivered = f.feed(datagram);
        QVERIFY2(delivered == s.delivered,
                 qPrintable(QStringLiteral("step %1 (%2 at %3 ms): delivered \"%4\"")
                                .arg(i)
                                .arg(QLatin1Char(s.sender))
                                .arg(s.atMs)
                                .arg(delivered)));
        QCOMPARE(f.deliveries.isEmpty() || f.deliveries[0].universe == 1, true);
    }
}

// A flood of made-up CIDs fills the universe's sender table. A console above the
// flood's priority takes the place of the lowest-priority, longest-silent sender and is
// heard at once; newcomers not above the lowest are ignored until some time out.
void TestSacnReceiver::senderStatistics_data()
{
    QTest::addColumn<QList<Heard>>("heard");
    QTest::addColumn<int>("delivered");
    QTest::addColumn<QString>("senders");
    QTest::addColumn<QString>("events");

    QTest::newRow("150 beside 100 leaves by Stream_Terminated")
        << QList<Heard>{{0, 'A', 100, 1},
                        {10, 'B', 150, 1},
                        {20, 'B', 150, 2},
                        {30, 'B', 150, 3, Heard::Leave},
                        {40, 'A', 100, 2}}
        << 4 << "A p100 n2; B p150 n2 gone"
        << "0 joined A; 10 joined B; 30 terminated B";
    QTest::newRow("150 beside 100 falls silent") << QList<Heard>{{0, 'A', 100, 1},
                                                                 {10, 'B', 150, 1},
                                                                 {1000, 'A', 100, 2},
                                                                 {2000, 'A', 100, 3},
                                                                 {2600, 'A', 100, 4}}
                                                 << 3 << "A p100 n4; B p150 n1 gone"
                                                 << "0 joined A; 10 joined B; 2600 timed_out B";
    QTest::newRow("a sender that comes back after leaving joins again")
        << QList<Heard>{{0, 'A', 100, 1}, {10, 'A', 100, 2, Heard::Leave}, {20, 'A', 100, 200}} << 2
        << "A p100 n2"
        << "0 joined A; 10 terminated A; 20 joined A";
    // 255 wraps to 0; back by 1 and 19 are errors, by 20 a new start; jumps of 1 and 10
    // lose 11. Late packets are still delivered: only counted.
    QTest::newRow("sequence errors and jumps")
        << QList<Heard>{{0, 'A', 100, 254}, {1, 'A', 100, 255}, {2, 'A', 100, 0},   {3, 'A', 100, 1},
                        {4, 'A', 100, 0},   {5, 'A', 100, 2},   {6, 'A', 100, 239}, {7, 'A', 100, 238},
                        {8, 'A', 100, 239}, {9, 'A', 100, 241}, {10, 'A', 100, 252}}
        << 11 << "A p100 n11 e2 s11"
        << "0 joined A";
    QTest::newRow("per-address priority beside levels is noted, never delivered")
        << QList<Heard>{{0, 'A', 100, 1}, {1, 'A', 100, 2, Heard::PerAddressPriority}, {2, 'A', 100, 3}} << 2
        << "A p100 n3 dd"
        << "0 joined A";
    QTest::newRow("a preview sender is noted, never delivered")
        << QList<Heard>{{0, 'P', 100, 1, Heard::Preview}, {1, 'P', 100, 2, Heard::Preview}} << 0
        << "P p100 n2 preview"
        << "0 joined P";
}

void TestSacnReceiver::senderStatistics()
{
    QFETCH(QList<Heard>, heard);
    QFETCH(int, delivered);
    QFETCH(QString, senders);
    QFETCH(QString, events);

    ReceiverFixture f;
    NetworkStatistics statistics;
    statistics.reset({0});
    f.receiver.setStatistics(&statistics);
    QVERIFY(f.listen(1));
    QVERIFY(f.start());
    int frames = 0;
    for (const Heard& h : heard) {
        f.now = h.atMs;
        statistics.setTime(h.atMs * 1000000);
        f.feed(datagramOf(h));
        frames += f.deliveries.size();
    }
    const NetworkStatistics::Snapshot counted = statistics.snapshot();
    QCOMPARE(counted.universes.size(), size_t(1));
    QCOMPARE(frames, delivered);
    QCOMPARE(renderSenders(counted.universes[0]), senders);
    QCOMPARE(renderEvents(counted.universes[0]), events);
}

void TestSacnReceiver::fullSenderTable()
{
    ReceiverFixture f;
    QVERIFY(f.listen(1));
    QVERIFY(f.start());
    const int junk = SacnReceiver::kMaxSourcesPerUniverse - 1;
    for (int i = 0; i < junk; ++i) {
        f.now = i;
        f.feed(packet(1, bytes({0x01}), 1, cid(char(i))));
    }
    f.now = 100;
    f.feed(packet(1, bytes({0x01}), 5, cid('B')));     // a backup desk above the flood
    f.feed(packet(1, bytes({0x01}), 1, cid(char(0)))); // the oldest junk speaks again
    QCOMPARE(int(f.receiver.senders(1).size()), SacnReceiver::kMaxSourcesPerUniverse);
    QCOMPARE(f.receiver.fullSenderTableCount(), quint64(0));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Universe 1 has 64 senders.*priority 100.*priority 1"));
    f.now = 200;
    QCOMPARE(f.feed(packet(1, bytes({0x77}), 100, cid('C'))), QStringLiteral("1:77"));
    QCOMPARE(f.receiver.fullSenderTableCount(), quint64(1));
    QStringList heard;
    for (const SacnReceiver::SenderInfo& s : f.receiver.senders(1))
        heard << QString::number(s.cid[15]);
    QCOMPARE(heard.size(), SacnReceiver::kMaxSourcesPerUniverse);
    QVERIFY(heard.contains(QString::number('C')));
    QVERIFY(heard.contains(QString::number('B')));
    QVERIFY(heard.contains(QStringLiteral("0")));  // spoke at 100
    QVERIFY(!heard.contains(QStringLiteral("1"))); // silent since 1 ms: replaced

    // A newcomer at the lowest priority is ignored, and not logged again.
    f.now = 300;
    QCOMPARE(f.feed(packet(1, bytes({0x66}), 1, cid('N'))), QString());
    QCOMPARE(f.feed(packet(1, bytes({0x77}), 100, cid('C'))), QStringLiteral("1:77"));
    QCOMPARE(f.receiver.fullSenderTableCount(), quint64(2));
    QCOMPARE(int(f.receiver.senders(1).size()), SacnReceiver::kMaxSourcesPerUniverse);

    // Once the flood has timed out there is room again.
    f.now = 2700;
    QCOMPARE(f.feed(packet(1, bytes({0x66}), 1, cid('N'))), QString());
    QCOMPARE(f.feed(packet(1, bytes({0x77}), 100, cid('C'))), QStringLiteral("1:77"));
    QCOMPARE(int(f.receiver.senders(1).size()), 2);
}

// A caller with little room left in its queue takes no more frames than it asked for,
// and is told whether the socket still holds datagrams. Junk between the frames does not
// use up that room: a flood of it must not leave valid frames waiting in the socket.
void TestSacnReceiver::pollTakesAtMostItsBudget()
{
    ReceiverFixture f;
    QVERIFY(f.listen(1));
    QVERIFY(f.start());
    const auto queue = [&f](const QByteArray& d) {
        f.receiveSocket->queue(d, Ipv4Endpoint(kPeer, Sacn::kPort), kIndex);
    };
    for (int v : {1, 2, 3}) {
        for (int junk = 0; junk < 200; ++junk)
            queue(junk % 2 ? with(packet(1, bytes({0xEE})), 108, 201) : packet(2, bytes({0xEE})));
        queue(packet(1, bytes({v}), 100, cid('X')));
    }
    QCOMPARE(f.receiver.poll(2), false);
    QCOMPARE(f.deliveries.size(), 2);
    QCOMPARE(f.receiver.poll(2), true);
    QCOMPARE(f.deliveries.size(), 3);
    QCOMPARE(f.deliveries.last().values, QByteArray(1, char(3)));
    QCOMPARE(f.receiver.poll(), true);
    QCOMPARE(f.deliveries.size(), 3);

    // A merge counts as the one frame it delivers.
    queue(packet(1, bytes({0x10}), 100, cid('Y')));
    queue(packet(1, bytes({0x20}), 100, cid('X')));
    queue(packet(1, bytes({0x30}), 100, cid('Y')));
    for (int v : {0x10, 0x20, 0x30}) {
        const int before = f.deliveries.size();
        QCOMPARE(f.receiver.poll(1), false);
        QCOMPARE(f.deliveries.size(), before + 1);
        QCOMPARE(f.deliveries.last().values.left(1), QByteArray(1, char(v)));
    }
    QCOMPARE(f.receiver.poll(1), true);
}

void TestSacnReceiver::socketsAndMemberships()
{
    ReceiverFixture f;
    QVERIFY(f.listen(1));
    QVERIFY(f.listen(258));
    QVERIFY(!f.receiveSocket->isOpen()); // stopped: registration touches no socket
    // A name cut to 63 bytes loses the whole two-byte character that straddles the cut.
    QVERIFY(f.start(QByteArray(62, 'n') + "\xc3\xa9"));
    QCOMPARE(f.receiver.sourceName(), QByteArray(62, 'n'));

    // Receive socket: wildcard address, port 5568, shared port, other sockets' groups
    // and other interfaces' datagrams kept out; groups joined in ascending order.
    QVERIFY(f.receiveSocket->isOpen());
    QCOMPARE(f.receiveSocket->boundTo, Ipv4Endpoint(0, Sacn::kPort));
    QVERIFY(f.receiveSocket->openOptions.testFlag(SocketOption::ReuseAddress));
    QVERIFY(f.receiveSocket->openOptions.testFlag(SocketOption::NonBlocking));
    QCOMPARE(f.receiveSocket->calls, (QStringList{"option 0x400=0", "option 0x800=1", "option 0x200=4194304",
                                                  "join 239.255.0.1 on 7", "join 239.255.1.2 on 7"}));
    f.receiveSocket->calls.clear();

    // While started: a new universe joins, a replaced handler does not join twice, a
    // removed universe leaves, and the last one closes the socket.
    QVERIFY(f.listen(3));
    QVERIFY(f.listen(3));
    QVERIFY(f.receiver.setUniverseHandler(1, {}));
    QVERIFY(f.receiver.setUniverseHandler(99, {})); // never registered
    QVERIFY(f.receiver.setUniverseHandler(258, {}));
    QCOMPARE(f.receiveSocket->memberships(),
             (QStringList{"join 239.255.0.3 on 7", "leave 239.255.0.1 on 7", "leave 239.255.1.2 on 7"}));
    QVERIFY(f.receiveSocket->isOpen());
    QVERIFY(f.receiver.setUniverseHandler(3, {}));
    QVERIFY(!f.receiveSocket->isOpen());
    QCOMPARE(f.receiveSocket->memberships().size(), 3);

    // The first universe opens it again; a failed join is no failure to register.
    f.receiveSocket->calls.clear();
    f.receiveSocket->failJoin = true;
    QVERIFY(f.listen(5));
    QVERIFY(f.receiveSocket->isOpen());
    QCOMPARE(f.receiveSocket->memberships(), QStringList{"join 239.255.0.5 on 7"});
    QCOMPARE(f.feed(packet(5, bytes({0x09}))), QStringLiteral("1:09"));

    // Registering again forgets the senders: a second sender no longer merges.
    QCOMPARE(f.feed(packet(5, bytes({0x0A}), 100, cid('Y'))), QStringLiteral("512:0a"));
    QVERIFY(f.listen(5));
    QCOMPARE(f.feed(packet(5, bytes({0x09}))), QStringLiteral("1:09"));

    // Stopped: the socket closed, nothing polled; removal touches no socket.
    f.receiveSocket->calls.clear();
    f.receiver.stop();
    QVERIFY(!f.receiver.isStarted());
    QVERIFY(!f.receiveSocket->isOpen());
    f.receiveSocket->queue(packet(5, bytes({0x09})), Ipv4Endpoint(kPeer, Sacn::kPort), kIndex);
    f.deliveries.clear();
    f.receiver.poll();
    QVERIFY(f.deliveries.isEmpty());
    QVERIFY(f.receiver.setUniverseHandler(5, {}));
    QVERIFY(f.receiveSocket->calls.isEmpty());
    QVERIFY(f.receiveSocket->sent.isEmpty()); // it never sends
}

void TestSacnReceiver::startFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("interface down") << "down";
    QTest::newRow("unknown interface") << "unknown";
    QTest::newRow("receive socket cannot be created") << "receive open";
    QTest::newRow("receive socket options refused") << "receive options";
    QTest::newRow("port 5568 cannot be bound") << "receive bind";
}

// A failed start leaves the receiver stopped with its socket closed, and a later
// start on a good interface works (no fatal "already started").
void TestSacnReceiver::startFailures()
{
    QFETCH(QString, fault);

    ReceiverFixture f;
    QVERIFY(f.listen(1));
    if (fault == QLatin1String("down"))
        f.interfaces[0].connected = false;
    f.receiveSocket->failOpen = fault == QLatin1String("receive open");
    f.receiveSocket->failOptions = fault == QLatin1String("receive options");
    f.receiveSocket->failBind = fault == QLatin1String("receive bind");
    const int index = fault == QLatin1String("unknown") ? 42 : kIndex;

    QVERIFY(!f.receiver.start(index, Sacn::Cid{}, "Quorvel"));
    QVERIFY(!f.receiver.isStarted());
    QVERIFY(!f.receiveSocket->isOpen());

    f.interfaces[0].connected = true;
    f.receiveSocket->failOpen = f.receiveSocket->failOptions = f.receiveSocket->failBind = false;
    QVERIFY(f.start());
    QCOMPARE(f.feed(packet(1, bytes({0x09}))), QStringLiteral("1:09"));
}

// While started with no universe, a registration whose socket cannot be opened fails
// and registers nothing; the next one opens the socket.
void TestSacnReceiver::failedRegistrationWhileStarted()
{
    ReceiverFixture f;
    QVERIFY(f.start());
    f.receiveSocket->failBind = true;
    QVERIFY(!f.listen(1));
    QVERIFY(!f.receiveSocket->isOpen());
    QVERIFY(f.receiveSocket->memberships().isEmpty());

    f.receiveSocket->failBind = false;
    QVERIFY(f.listen(2));
    QCOMPARE(f.receiveSocket->memberships(), QStringList{"join 239.255.0.2 on 7"});
    QCOMPARE(f.feed(packet(1, bytes({0x09}))), QString());
    QCOMPARE(f.feed(packet(2, bytes({0x09}))), QStringLiteral("1:09"));
}

void TestSacnReceiver::startingTwiceIsFatal()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-twice")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString text = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(text.contains(QLatin1String("sACN")) &&
                 text.contains(QLatin1String("components/sacn/sacnreceiver")),
             qPrintable(text));
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start-twice") == 0) {
        ReceiverFixture f;
        f.start();
        f.start();
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestSacnReceiver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sacnreceiver.moc"
