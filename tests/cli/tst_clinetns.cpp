// quorvel-cli recording real Art-Net and sACN traffic: the program runs in network
// namespace A (ip netns exec), a sender in namespace B sends known values.
#include "artnetpackets.h"
#include "clitestsupport.h"
#include "netns.h"
#include "sacntestpackets.h"
#include "udpsocket.h"

#include <QJsonArray>

#include <csignal>
#include <functional>

namespace {
constexpr quint32 kAddressA = 0xC6120001; // 198.18.0.1
constexpr quint32 kAddressB = 0xC6120002; // 198.18.0.2

QByteArray sacnData(quint16 universe, const QByteArray& values, quint8 sequence)
{
    QByteArray p = SacnTest::packet(universe, values);
    p[111] = char(sequence);
    return p;
}

// Per universe of the recording: its record count, from info --json.
QMap<int, int> recordCounts(const QJsonObject& info)
{
    QMap<int, int> counts;
    for (const QJsonValue& v : info["universes"].toArray())
        counts.insert(v.toObject()["number"].toInt(), v.toObject()["records"].toInt());
    return counts;
}
} // namespace

class TestCliNetns : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void recordsWhatWasSent_data();
    void recordsWhatWasSent();
    void nothingReceivedWritesNothing();
    void sharedArtNetPortIsWarnedOf();
    void interfaceDown();
    void storeThatCannotOpen();

private:
    QStringList inA() const { return {"ip", "netns", "exec", m_pair->nameA()}; }

    std::unique_ptr<NetnsPair> m_pair;
    std::unique_ptr<CliRunner> m_cli;
};

void TestCliNetns::init()
{
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    m_pair = std::make_unique<NetnsPair>();
    QVERIFY2(m_pair->create(), qPrintable(m_pair->error()));
    m_cli = std::make_unique<CliRunner>();
    QVERIFY(m_cli->isValid());
}

void TestCliNetns::cleanup()
{
    m_cli.reset();
    m_pair.reset();
}

void TestCliNetns::recordsWhatWasSent_data()
{
    QTest::addColumn<bool>("sacn");
    QTest::addColumn<bool>("namedInterface"); // else the program picks the first connected one
    QTest::newRow("Art-Net") << false << true;
    QTest::newRow("sACN") << true << false;
}

void TestCliNetns::recordsWhatWasSent()
{
    QFETCH(bool, sacn);
    QFETCH(bool, namedInterface);
    // Art-Net universes 0 and 291 (Port-Address 0x123); sACN universes 1 and 7. The first
    // carries the trigger: channel 1 rises from 0 to start, past 40 to stop.
    const int first = sacn ? 1 : 0;
    const int second = sacn ? 7 : 291;
    const QString trigger = QString::number(first) + ":1";
    QStringList args{"record",
                     "-p",
                     sacn ? "sacn" : "artnet",
                     "-u",
                     QString("%1, %2").arg(first).arg(second),
                     "--start",
                     trigger + ">0",
                     "--stop",
                     trigger + ">40",
                     "-o",
                     "net.tvcap"};
    if (namedInterface)
        args << "--interface" << m_pair->vethA();
    const auto p = m_cli->start(args, inA());
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "Waiting for universe", &err), err.constData());
    QVERIFY2(err.contains("Network interface: ") && err.contains(m_pair->vethA().toUtf8()), err.constData());

    UdpSocket sender;
    {
        NetnsScope in(m_pair->nameB());
        QVERIFY(in.ok());
        QVERIFY(sender.open(false, SocketOptions()));
        if (sacn) {
            QVERIFY(sender.bind(Ipv4Endpoint(kAddressB, 0), -1));
            QVERIFY(sender.setMulticastInterface(kAddressB));
        }
    }
    quint8 sequence = 0;
    const auto send = [&](int universe, const QByteArray& values) {
        const QByteArray packet = sacn ? sacnData(quint16(universe), values, ++sequence)
                                       : *ArtNet::buildDmx(0, quint16(universe), values);
        const Ipv4Endpoint to = sacn ? Ipv4Endpoint(Sacn::multicastGroup(quint16(universe)), 5568)
                                     : Ipv4Endpoint(kAddressA, 6454);
        return sender.send(packet.constData(), packet.size(), to) == packet.size();
    };
    // Idle frames until the program reports the trigger value: then it surely receives.
    QElapsedTimer waited;
    waited.start();
    p->setReadChannel(QProcess::StandardError);
    while (!err.contains("trigger " + trigger.toUtf8() + " = 0")) {
        QVERIFY2(waited.elapsed() < 20000 && p->state() == QProcess::Running, err.constData());
        QVERIFY(send(first, QByteArray(512, '\0')));
        p->waitForReadyRead(10);
        err += p->readAllStandardError();
    }
    for (int i = 1; i <= 41; ++i) {
        QVERIFY(send(first, QByteArray(512, char(i))));
        if (i <= 40)
            QVERIFY(send(second, QByteArray(24, char(100 + i))));
        QTest::qWait(5);
    }
    const CliResult r = CliRunner::finish(*p, 30000);
    err += r.err;
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(err.contains("Recording started"), err.constData());
    const QString file = m_cli->work("net.tvcap");
    QCOMPARE(r.out.trimmed(), file.toUtf8());

    const QJsonObject info = m_cli->infoJson(file);
    QCOMPARE(info["protocol"].toString(), QString(sacn ? "sACN" : "Art-Net"));
    QCOMPARE(info["source"].toString(), QString(sacn ? "sACN 1, 7" : "Art-Net 0/0/0, 1/2/3"));
    // Every sent frame is one record: the one that met the start condition, through the
    // one that met the stop condition.
    const QMap<int, int> counts = recordCounts(info);
    QCOMPARE(counts.value(first), 41);
    QCOMPARE(counts.value(second), 40);
    // The network statistics name the one sender. Its sACN sequence runs across both
    // universes, so the second sees every other number: 39 skipped over its 40 packets.
    // Art-Net numbers 0: not numbered, nothing skipped.
    const QJsonObject heard = info["network"]
                                  .toObject()["universes"]
                                  .toArray()
                                  .at(1)
                                  .toObject()["sources"]
                                  .toArray()
                                  .at(0)
                                  .toObject();
    QCOMPARE(heard["ip"].toString(), QString("198.18.0.2"));
    QCOMPARE(heard["packets"].toInt(), 40);
    QCOMPARE(heard["sequence_errors"].toInt(), 0);
    QCOMPARE(heard["skipped"].toInt(), sacn ? 39 : 0);
    QCOMPARE(heard["name"].toString(), QString(sacn ? "Test desk" : ""));
    QCOMPARE(heard["priority"].toInt(-1), sacn ? 100 : -1);
    // The end as seconds with three decimals, which the hour-minute-second form reads exactly.
    const int duration = info["duration_ms"].toInt();
    const QString end = QString("%1.%2s").arg(duration / 1000).arg(duration % 1000, 3, 10, QChar('0'));
    const QString firstNumber = QString::number(first);
    const QString secondNumber = QString::number(second);

    const CliResult atStart = m_cli->run({"values", file, "-u", firstNumber});
    QCOMPARE(atStart.exitCode, 0);
    QCOMPARE(CliRunner::numbers(atStart.out), QVector<int>(512, 1).toList());
    // The duration is the last record's time cut to whole milliseconds, so the stop frame
    // itself may lie just after the last readable time.
    const CliResult lastFirst = m_cli->run({"values", file, "-u", firstNumber, "--at", end});
    const QList<int> last = CliRunner::numbers(lastFirst.out);
    QVERIFY2(last == QVector<int>(512, 41).toList() || last == QVector<int>(512, 40).toList(),
             lastFirst.out.constData());
    const CliResult lastSecond = m_cli->run({"values", file, "-u", secondNumber, "--at", end});
    QList<int> expected = QVector<int>(512, 0).toList();
    for (int c = 0; c < 24; ++c)
        expected[c] = 140;
    QCOMPARE(CliRunner::numbers(lastSecond.out), expected);
}

void TestCliNetns::nothingReceivedWritesNothing()
{
    const auto p =
        m_cli->start({"record", "-p", "artnet", "-u", "0", "-i", m_pair->vethA(), "-o", "none.tvcap"}, inA());
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "Waiting for data", &err), err.constData());
    QTest::qWait(200);
    ::kill(pid_t(p->processId()), SIGINT);
    const CliResult r = CliRunner::finish(*p, 30000);
    err += r.err;
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(err.contains("Nothing was recorded"), err.constData());
    QCOMPARE(r.out, QByteArray());
    QVERIFY(!QFile::exists(m_cli->work("none.tvcap")));
}

// Another socket on 6454 takes unicast Art-Net away: the recorder says so while it waits.
void TestCliNetns::sharedArtNetPortIsWarnedOf()
{
    UdpSocket other;
    {
        NetnsScope in(m_pair->nameA());
        QVERIFY(in.ok());
        QVERIFY(other.open(false, SocketOption::ReuseAddress));
        QVERIFY(other.bind(Ipv4Endpoint(0, 6454), -1));
    }
    const auto p = m_cli->start(
        {"record", "-p", "artnet", "-u", "0", "-i", m_pair->vethA(), "-o", "shared.tvcap"}, inA());
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "warning: Another program on this computer also uses UDP port 6454",
                                     &err),
             err.constData());
    ::kill(pid_t(p->processId()), SIGINT);
    CliRunner::finish(*p, 30000);
}

void TestCliNetns::interfaceDown()
{
    QCOMPARE(m_pair->exec(m_pair->nameA(), {"ip", "link", "set", m_pair->vethA(), "down"}), 0);
    const CliResult r = m_cli->run(
        {"record", "-p", "sacn", "-u", "1", "-i", m_pair->vethA(), "-o", "down.tvcap"}, inA(), 30000);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Failed to start the recording: Unable to create a socket to receive data on the "
                            "selected network. Please check your network settings."),
             r.err.constData());
    QVERIFY2(r.err.contains("is not connected"), r.err.constData());
    QVERIFY(!QFile::exists(m_cli->work("down.tvcap")));
}

void TestCliNetns::storeThatCannotOpen()
{
    const auto p = m_cli->start(
        {"record", "-p", "artnet", "-u", "0", "-i", m_pair->vethA(), "--start", "0:1>0", "-o", "x.tvcap"},
        inA());
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "Waiting for universe", &err), err.constData());
    // The store's folder goes away before the start condition is met.
    const QString projects = m_cli->dataHome() + "/Tavrin/Quorvel/projects";
    const QStringList folders = QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    QVERIFY(QDir(projects + "/" + folders.constFirst() + "/recording").removeRecursively());
    UdpSocket sender;
    {
        NetnsScope in(m_pair->nameB());
        QVERIFY(in.ok());
        QVERIFY(sender.open(false, SocketOptions()));
    }
    const QByteArray frame = *ArtNet::buildDmx(0, 0, QByteArray(512, '\x01'));
    QElapsedTimer waited;
    waited.start();
    while (p->state() == QProcess::Running && waited.elapsed() < 20000) {
        sender.send(frame.constData(), frame.size(), Ipv4Endpoint(kAddressA, 6454));
        p->waitForFinished(50);
    }
    const CliResult r = CliRunner::finish(*p, 30000);
    err += r.err;
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(err.contains("Open File: Unable to open Quorvel file"), err.constData());
    QVERIFY(!QFile::exists(m_cli->work("x.tvcap")));
}

QTEST_GUILESS_MAIN(TestCliNetns)
#include "tst_clinetns.moc"
