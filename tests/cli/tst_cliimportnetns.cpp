// The same show three ways: quorvel-cli play sends a recording from namespace B; in A,
// quorvel-cli record records it live while tcpdump captures it, and the capture is imported.
// The live recording and the import agree within 2 ms, and both with the played file.
#include "capturewriter.h"
#include "clitestsupport.h"
#include "netns.h"
#include "sacnpacket.h"

#include <QStandardPaths>

using namespace CaptureWriter;

class TestCliImportNetns : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void importMatchesLiveRecording();

private:
    QStringList in(const QString& ns) const { return {"ip", "netns", "exec", ns}; }
    std::unique_ptr<NetnsPair> m_pair;
    std::unique_ptr<CliRunner> m_cli;
};

void TestCliImportNetns::init()
{
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    if (QStandardPaths::findExecutable(QStringLiteral("tcpdump")).isEmpty())
        QSKIP("needs tcpdump (scripts/install-deps.sh installs it)");
    m_pair = std::make_unique<NetnsPair>();
    QVERIFY2(m_pair->create(), qPrintable(m_pair->error()));
    m_cli = std::make_unique<CliRunner>();
    QVERIFY(m_cli->isValid());
}

void TestCliImportNetns::cleanup()
{
    m_cli.reset();
    m_pair.reset();
}

void TestCliImportNetns::importMatchesLiveRecording()
{
    // The played show: two sACN universes whose values step every 40 ms for 2 s, made by
    // importing a capture written here.
    std::vector<Packet> show;
    for (int step = 0; step < 50; ++step) {
        for (quint16 u = 1; u <= 2; ++u) {
            QByteArray v(512, char(step * 5 + u));
            v[0] = char(step);
            Sacn::DataPacketHeader h;
            h.cid.fill(9);
            h.universe = u;
            const QByteArray packet =
                *Sacn::buildDataPacket(h, reinterpret_cast<const quint8*>(v.constData()), v.size());
            show.push_back(
                {1765650000LL * 1000000000 + step * 40000000LL + u * 100000,
                 frame(Link::RawIp, udpPacket(0xC6120002, Sacn::multicastGroup(u), 50000, 5568, packet))});
        }
    }
    QVERIFY(writeFile(m_cli->work(QStringLiteral("show.pcap")), pcap(Link::RawIp, show)));
    CliResult r = m_cli->run({"import", "show.pcap", "-o", "played.tvcap", "-q"});
    QVERIFY2(r.exitCode == 0, r.err.constData());

    auto tcpdump = std::make_unique<QProcess>();
    tcpdump->setWorkingDirectory(m_cli->work(QString()));
    tcpdump->start(QStringLiteral("ip"),
                   QStringList{"netns", "exec", m_pair->nameA(), "tcpdump", "-n", "-U", "--immediate-mode",
                               "-i", m_pair->vethA(), "-w", "capture.pcap", "udp", "port", "5568"});
    QByteArray dumpErr;
    QVERIFY2(CliRunner::waitForError(*tcpdump, "listening on", &dumpErr), dumpErr.constData());

    const auto recorder =
        m_cli->start({"record", "-p", "sacn", "-u", "1-2", "-i", m_pair->vethA(), "-o", "live.tvcap"},
                     in(m_pair->nameA()));
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*recorder, "Waiting for data", &err), err.constData());
    r = m_cli->run({"play", "played.tvcap", "-p", "sacn", "-i", m_pair->vethB()}, in(m_pair->nameB()), 60000);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QTest::qWait(300);
    recorder->terminate();
    r = CliRunner::finish(*recorder, 30000);
    QVERIFY2(r.exitCode == 0, QByteArray(err + r.err).constData());
    tcpdump->terminate();
    QVERIFY(tcpdump->waitForFinished(10000));

    r = m_cli->run(
        {"import", "capture.pcap", "-o", "imported.tvcap", "--interface-address", NetnsPair::addressA});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Each frame of the show, and play's three stream-terminated packets per universe.
    QVERIFY2(r.err.contains("sACN per universe: 1: 53, 2: 53."), r.err.constData());

    // Every change of every channel within 2 ms: the live recorder stamps a frame when its
    // protocol thread takes it, the capture when the kernel received it.
    r = m_cli->run({"diff", "live.tvcap", "imported.tvcap", "--tolerance", ".002"});
    QVERIFY2(r.exitCode == 0, r.out.constData());
    // The played file starts at its first frame, as both recordings do. Against it the
    // player's own schedule counts too, which slips by several milliseconds at times on a
    // loaded machine (bench_play measures it), so the bound is wider here.
    for (const char* file : {"live.tvcap", "imported.tvcap"}) {
        r = m_cli->run({"diff", "played.tvcap", file, "--tolerance", ".025"});
        QVERIFY2(r.exitCode == 0, QByteArray(file + QByteArray(": ") + r.out).constData());
    }
}

QTEST_GUILESS_MAIN(TestCliImportNetns)
#include "tst_cliimportnetns.moc"
