// quorvel-cli import and diff end to end: captures written here, the program's output and
// exit codes read back.
#include "capturewriter.h"
#include "clitestsupport.h"
#include "sacnpacket.h"

using namespace CaptureWriter;

namespace {
// A fixed absolute start time in nanoseconds. Every packet offset is added to it, so the captures
// carry real timestamps.
constexpr qint64 kEpochNs = 1765650000LL * 1000000000;
constexpr qint64 kMs = 1000000;

Packet sacn(qint64 atNs, quint16 universe, int channel5)
{
    // All 512 channels hold 3, except index 4, which is channel 5 and holds the given value.
    QByteArray v(512, char(3));
    v[4] = char(channel5);
    Sacn::DataPacketHeader h;
    h.cid.fill(1);
    h.universe = universe;
    const QByteArray packet =
        *Sacn::buildDataPacket(h, reinterpret_cast<const quint8*>(v.constData()), v.size());
    // The sACN packet goes over UDP from port 50000 to 5568, addressed to the universe's multicast
    // group, in a Linux cooked frame.
    return {kEpochNs + atNs, frame(Link::LinuxCooked, udpPacket(0xC6120002, Sacn::multicastGroup(universe),
                                                                50000, 5568, packet))};
}

// Universes 1 and 2 for a second; channel 5 of universe 1 rises at 500 ms plus lateNs.
std::vector<Packet> show(qint64 lateNs, int universes = 2)
{
    std::vector<Packet> packets;
    // 25 ms steps from 0 to 1000 inclusive give 41 frames per universe. That is 82 packets for two
    // universes, which matches the import report checked below.
    for (qint64 ms = 0; ms <= 1000; ms += 25) {
        for (int u = 1; u <= universes; ++u)
            packets.push_back(sacn(ms * kMs + u * 1000, quint16(u), ms >= 500 && u == 1 ? 200 : 0));
        // show(0) never adds this extra frame. A positive lateNs inserts one more universe-1 frame
        // with 200 after the 475 ms frames.
        if (ms == 475 && lateNs > 0)
            packets.push_back(sacn(500 * kMs + 1000 + lateNs, 1, 200));
    }
    return packets;
}
} // namespace

class TestCliImportDiff : public QObject
{
    Q_OBJECT
private slots:
    void importAndDiff();
    void importRefusals_data();
    void importRefusals();
    void diffRefusals();

private:
    QString capture(const QString& name, const std::vector<Packet>& packets, bool ng = true)
    {
        const QString path = m_cli.work(name);
        // Writes pcapng unless ng is false. A write failure aborts the whole test run through
        // qFatal, not just this test.
        if (!writeFile(path, ng ? pcapng(Link::LinuxCooked, packets) : pcap(Link::LinuxCooked, packets)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    CliRunner m_cli;
};

void TestCliImportDiff::importAndDiff()
{
    const QString exact = capture(QStringLiteral("exact.pcapng"), show(0));
    // In "late", the rise comes 1 ms after the 500 ms frame (which still has 0): a late change.
    std::vector<Packet> late = show(0);
    for (Packet& p : late) {
        // The exact timestamp picks out only universe 1's frame at 500 ms. Its replacement carries
        // 200 at 501 ms, so in B channel 5 stays 0 for one millisecond longer.
        if (p.timeNs == kEpochNs + 500 * kMs + 1000)
            p = sacn(501 * kMs + 1000, 1, 200);
    }
    const QString lateCapture = capture(QStringLiteral("late.pcap"), late, false);

    CliResult r = m_cli.run({QStringLiteral("import"), exact, QStringLiteral("-o"), QStringLiteral("a.tvcap"),
                             QStringLiteral("-d"), QStringLiteral("Exact")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Standard output holds the path of the written file, the same path work() gives for the
    // relative name passed to -o.
    QCOMPARE(r.out.trimmed(), m_cli.work(QStringLiteral("a.tvcap")).toUtf8());
    QVERIFY2(r.err.contains("82 sACN data packets"), r.err.constData());
    QVERIFY2(r.err.contains("sACN per universe: 1: 41, 2: 41."), r.err.constData());
    const QJsonObject info = m_cli.infoJson(QStringLiteral("a.tvcap"));
    QCOMPARE(info.value(QStringLiteral("protocol")).toString(), QStringLiteral("sACN"));
    QCOMPARE(info.value(QStringLiteral("description")).toString(), QStringLiteral("Exact"));
    // The duration runs from the first frame at 0 ms to the last at 1000 ms.
    QCOMPARE(info.value(QStringLiteral("duration_ms")).toInt(), 1000);
    r = m_cli.run({QStringLiteral("import"), lateCapture, QStringLiteral("-o"), QStringLiteral("b.tvcap"),
                   QStringLiteral("-p"), QStringLiteral("sacn"), QStringLiteral("-u"), QStringLiteral("1-2"),
                   QStringLiteral("--quiet")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // With --quiet the import writes nothing to standard error.
    QVERIFY(r.err.isEmpty());

    // A file compared with itself prints "identical" and exits with 0.
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("a.tvcap"), QStringLiteral("a.tvcap")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("identical\n"));
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("a.tvcap"), QStringLiteral("b.tvcap")});
    // Exit code 1 means the recordings differ. A has 200 from 500 ms and B only from 501 ms, which
    // gives one span of 0.001 s.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(
        r.out.contains("universe 1 channel 5: first difference at 0.500 (200 in A, 0 in B), 1 span, 0.001 s"),
        r.out.constData());
    QVERIFY2(r.out.contains("1 channel differs, for 0.001 s in all"), r.out.constData());
    // A tolerance of .001 s absorbs the 1 ms span, so the files count as equal.
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("a.tvcap"), QStringLiteral("b.tvcap"),
                   QStringLiteral("--tolerance"), QStringLiteral(".001")});
    QVERIFY2(r.exitCode == 0, r.out.constData());
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("a.tvcap"), QStringLiteral("b.tvcap"),
                   QStringLiteral("--json"), QStringLiteral("-u"), QStringLiteral("1")});
    QCOMPARE(r.exitCode, 1);
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(json.value(QStringLiteral("identical")).toBool(true), false);
    const QJsonObject channel = json.value(QStringLiteral("channels")).toArray().at(0).toObject();
    QCOMPARE(channel.value(QStringLiteral("universe")).toInt(), 1);
    QCOMPARE(channel.value(QStringLiteral("channel")).toInt(), 5);
    // The JSON gives the same difference in milliseconds: first at 500, lasting 1.0.
    QCOMPARE(channel.value(QStringLiteral("first_ms")).toDouble(), 500.0);
    QCOMPARE(channel.value(QStringLiteral("differing_ms")).toDouble(), 1.0);
    // Universe 2 is only in B when A is imported with universe 1 alone.
    r = m_cli.run({QStringLiteral("import"), exact, QStringLiteral("-o"), QStringLiteral("one.tvcap"),
                   QStringLiteral("-p"), QStringLiteral("sacn"), QStringLiteral("-u"), QStringLiteral("1")});
    QCOMPARE(r.exitCode, 0);
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("one.tvcap"), QStringLiteral("a.tvcap")});
    QCOMPARE(r.exitCode, 1);
    // The report names the file the universe is found in, as it was given on the command line.
    QVERIFY2(r.out.contains("universe 2: only in a.tvcap"), r.out.constData());
}

void TestCliImportDiff::importRefusals_data()
{
    QTest::addColumn<QByteArray>("captureBytes");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    const QByteArray good = pcapng(Link::LinuxCooked, show(0));
    // With 17 universes and no -u, the import is refused with exit code 2, and the message starts
    // listing them.
    QTest::newRow("17 universes") << pcapng(Link::LinuxCooked, show(0, 17)) << QStringList() << 2
                                  << QByteArray("17 universes of sACN (1, 2, 3, 4, 5");
    QTest::newRow("universes without protocol")
        << good << QStringList{QStringLiteral("-u"), QStringLiteral("1")} << 2
        << QByteArray("--universes needs --protocol");
    // A /33 prefix is longer than the 32 bits of an IPv4 address.
    QTest::newRow("bad interface address")
        << good << QStringList{QStringLiteral("--interface-address"), QStringLiteral("198.18.0.1/33")} << 2
        << QByteArray("--interface-address");
    // Input that parses as neither format exits with 1.
    QTest::newRow("not a capture") << QByteArray("hello") << QStringList() << 1
                                   << QByteArray("cannot be read as a pcap or pcapng capture");
    // A raw IP UDP packet with the payload "x" holds no DMX, so the import exits with 3.
    QTest::newRow("no dmx") << pcap(Link::RawIp, {{kEpochNs, udpPacket(1, 2, 3, 4, "x")}}) << QStringList()
                            << 3 << QByteArray("no Art-Net or sACN data");
    // The capture holds only sACN, so asking for Art-Net imports nothing and exits with 3.
    QTest::newRow("nothing of the universe")
        << good << QStringList{QStringLiteral("-p"), QStringLiteral("artnet")} << 3
        << QByteArray("Nothing was imported");
}

void TestCliImportDiff::importRefusals()
{
    QFETCH(QByteArray, captureBytes);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    const QString path = m_cli.work(QStringLiteral("refused.pcap"));
    QVERIFY(writeFile(path, captureBytes));
    const CliResult r = m_cli.run(
        QStringList{QStringLiteral("import"), path, QStringLiteral("-o"), QStringLiteral("r.tvcap")} + extra);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // A refused import must leave no output file behind.
    QVERIFY(!QFile::exists(m_cli.work(QStringLiteral("r.tvcap"))));
}

void TestCliImportDiff::diffRefusals()
{
    // An existing output is kept without --force.
    const QString path = capture(QStringLiteral("keep.pcapng"), show(0));
    // A 4-byte file stands in as an existing output. Its size afterwards shows whether it was
    // overwritten.
    QVERIFY(writeFile(m_cli.work(QStringLiteral("kept.tvcap")), "keep"));
    CliResult r =
        m_cli.run({QStringLiteral("import"), path, QStringLiteral("-o"), QStringLiteral("kept.tvcap")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QFile(m_cli.work(QStringLiteral("kept.tvcap"))).size(), qint64(4));
    r = m_cli.run({QStringLiteral("import"), path, QStringLiteral("-o"), QStringLiteral("kept.tvcap"),
                   QStringLiteral("--force"), QStringLiteral("-q")});
    QCOMPARE(r.exitCode, 0);
    // A missing second file, a single file and an unknown --align value are each usage errors with
    // exit code 2.
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("kept.tvcap"), QStringLiteral("missing.tvcap")});
    QCOMPARE(r.exitCode, 2);
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("kept.tvcap")});
    QCOMPARE(r.exitCode, 2);
    r = m_cli.run({QStringLiteral("diff"), QStringLiteral("kept.tvcap"), QStringLiteral("kept.tvcap"),
                   QStringLiteral("--align"), QStringLiteral("middle")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains("--align"));
}

QTEST_GUILESS_MAIN(TestCliImportDiff)
#include "tst_cliimportdiff.moc"
