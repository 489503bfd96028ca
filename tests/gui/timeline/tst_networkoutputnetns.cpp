// "Play to network" with the real senders in network namespace B and quorvel-cli record in
// namespace A: the frames under the cursor arrive while scrubbing and while playing, in
// order, in both protocols.
#include "clitestsupport.h"
#include "netns.h"
#include "networkinterfaces.h"
#include "networkoutput.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "timescalemodel.h"
#include "trimstate.h"

#include <QAction>

#include <net/if.h>

using std::chrono::milliseconds;

namespace {

// Universes 0 and 1 change every tenth of a second: channel 1 holds the time in tenths,
// channel 2 the universe.
class TenthsSource : public RecordSource
{
public:
    bool rewind(qint64 fromNs, qint64 toNs) override
    {
        m_tenth = fromNs / kTenthNs;
        m_from = fromNs;
        m_to = toNs;
        m_universe = 0;
        return true;
    }
    bool next(StoredRecord* r) override
    {
        const qint64 time = std::max(m_tenth * kTenthNs, m_from);
        if (time > m_to)
            return false;
        r->timeNs = time;
        r->universe = m_universe;
        r->values.fill(0);
        r->values[0] = quint8(m_tenth);
        r->values[1] = quint8(m_universe);
        r->count = 512;
        if (++m_universe == 2) {
            m_universe = 0;
            ++m_tenth;
        }
        return true;
    }

private:
    static constexpr qint64 kTenthNs = 100000000;
    qint64 m_tenth = 0, m_from = 0, m_to = 0;
    UniverseIndex m_universe = 0;
};

// Channel 1 of each frame of the wide csv export, per universe number, repeats (the
// keep-alives) removed.
QMap<QByteArray, QList<int>> firstChannels(const QByteArray& csv)
{
    QMap<QByteArray, QList<int>> values;
    const QList<QByteArray> lines = csv.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() < 3)
            continue;
        QList<int>& list = values[fields[1]];
        const int value = fields[2].toInt();
        if (list.isEmpty() || list.last() != value)
            list << value;
    }
    return values;
}

} // namespace

class TestNetworkOutputNetns : public QObject
{
    Q_OBJECT

private slots:
    void scrubbedAndPlayedFramesArrive_data();
    void scrubbedAndPlayedFramesArrive();
};

void TestNetworkOutputNetns::scrubbedAndPlayedFramesArrive_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("recordAs");
    QTest::addColumn<QString>("protocolName");
    QTest::addColumn<QList<QByteArray>>("numbers");
    QTest::newRow("sACN") << int(DmxProtocol::Sacn) << "1-2"
                          << "sacn" << QList<QByteArray>{"1", "2"};
    QTest::newRow("Art-Net") << int(DmxProtocol::ArtNet) << "0-1"
                             << "artnet" << QList<QByteArray>{"0", "1"};
}

void TestNetworkOutputNetns::scrubbedAndPlayedFramesArrive()
{
    QFETCH(int, protocol);
    QFETCH(QString, recordAs);
    QFETCH(QString, protocolName);
    QFETCH(QList<QByteArray>, numbers);
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    NetnsPair pair;
    QVERIFY2(pair.create(), qPrintable(pair.error()));
    CliRunner cli;
    QVERIFY(cli.isValid());
    const auto recorder =
        cli.start({"record", "-p", protocolName, "-u", recordAs, "-i", pair.vethA(), "-o", "received.tvcap"},
                  {"ip", "netns", "exec", pair.nameA()});
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*recorder, "Waiting for data", &err), err.constData());

    {
        // The senders' sockets and the interface list are made in B.
        NetnsScope inB(pair.nameB());
        QVERIFY(inB.ok());
        // Each row's pair is new: list its interfaces, not an earlier row's.
        QVERIFY(NetworkInterfaceTable::instance().reload());
        TimeCursor cursor;
        TimescaleModel timescale;
        timescale.setLength(milliseconds(10000));
        timescale.setRange(milliseconds(0), milliseconds(10000));
        TrimState trim(&cursor, &timescale);
        trim.reset();
        TimelinePlayer player(&cursor, &trim);
        bitvector universes(kUniverseCount);
        universes.set(0);
        universes.set(1);
        NetworkOutput output(&cursor, &player);
        output.setRecording([] { return std::make_unique<TenthsSource>(); }, universes,
                            DmxProtocol(protocol));
        NetworkOutput::Settings settings;
        settings.protocol = DmxProtocol(protocol);
        settings.interfaceIndex = int(if_nametoindex(qPrintable(pair.vethB())));
        QVERIFY(settings.interfaceIndex > 0);
        output.setSettings(settings);
        output.playToNetworkAction()->trigger();
        QVERIFY2(output.isOn(), qPrintable(output.lastError()));

        // Art-Net goes to the nodes that answer its poll: give the recorder's node time
        // to answer, as a console's operator would.
        QTest::qWait(protocol == int(DmxProtocol::ArtNet) ? 1200 : 200);
        for (qint64 t : {300, 700, 1200}) {
            cursor.setTime(milliseconds(t));
            QTest::qWait(50);
        }
        cursor.setTime(milliseconds(2000));
        player.togglePlayback();
        QTest::qWait(1000);
        player.pause();
        output.playToNetworkAction()->trigger();
        QVERIFY(!output.isOn());
    }
    QTest::qWait(300);
    recorder->terminate(); // SIGTERM: stop and save
    const CliResult received = CliRunner::finish(*recorder, 30000);
    QVERIFY2(received.exitCode == 0, QByteArray(err + received.err).constData());
    const CliResult exported =
        cli.run({"export", "received.tvcap", "--format", "csv", "--wide", "-o", "received.csv"});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    QFile csv(cli.work("received.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QMap<QByteArray, QList<int>> got = firstChannels(csv.readAll());

    QCOMPARE(got.keys(), numbers);
    for (const QByteArray& number : numbers) {
        const QList<int>& values = got[number];
        const QString text = QStringLiteral("universe %1: %2").arg(QString::fromLatin1(number)).arg([&] {
            QStringList list;
            for (int v : values)
                list << QString::number(v);
            return list.join(QLatin1Char(' '));
        }());
        // The rest position 0, the three scrubbed positions, then every record played
        // from 2 s onwards, one tenth at a time at 1x.
        QVERIFY2(values.size() >= 10, qPrintable(text));
        QVERIFY2(values.mid(0, 5) == (QList<int>{0, 3, 7, 12, 20}), qPrintable(text));
        for (int i = 5; i < values.size(); ++i)
            QVERIFY2(values[i] == values[i - 1] + 1, qPrintable(text));
    }
}

QTEST_MAIN(TestNetworkOutputNetns)
#include "tst_networkoutputnetns.moc"
