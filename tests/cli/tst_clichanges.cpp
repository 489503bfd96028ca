// quorvel-cli changes over a recording written record by record.
#include "clitestsupport.h"
#include "quorvelproject.h"
#include "recordingstore.h"

#include <QJsonArray>

namespace {
// One millisecond in the nanosecond units of the store's timestamps, so 2000 * kMs is printed by
// the command as 2000.000.
constexpr qint64 kMs = 1000000;
}

class TestCliChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void output_data();
    void output();
    void json();

private:
    CliRunner m_cli;
    // Path of the recording saved once in initTestCase and shared by every row of output() and by
    // json().
    QString m_file;
};

void TestCliChanges::initTestCase()
{
    // Universe 0: zeros at 0, channel 1 to 255 at 2 s and channel 3 to 9 half a millisecond
    // later, channel 1 back to 0 at 3.5 s. Universe 5: channel 1 at 7 from the first record.
    QuorvelProject project(true);
    RecordingSettings settings;
    settings.protocol = DmxProtocol::None; // a chain without a source: the test writes
    // Only universes 0 and 5 are recorded, which is why the "universe not recorded" row with -u 3
    // is refused.
    settings.universes = bitvector(kUniverseCount);
    settings.universes.set(0);
    settings.universes.set(5);
    project.startRecording(settings);
    RecordingStore* store = project.store();
    QVERIFY(store && store->open(true));
    // The same 512 values are rewritten each time and only one entry changes between writes, so
    // each write adds exactly one change. Index 0 is channel 1 and index 2 is channel 3.
    quint8 v[512] = {};
    store->writeFrame(0, v, 512, 0);
    v[0] = 7;
    store->writeFrame(5, v, 512, 0);
    v[0] = 255;
    // Universe 0 gets channel 1 at 255. Universe 5's record above already took the 7, so universe
    // 0 never sees it.
    store->writeFrame(0, v, 512, 2000 * kMs);
    v[2] = 9;
    store->writeFrame(0, v, 512, 2000 * kMs + kMs / 2);
    v[0] = 0;
    store->writeFrame(0, v, 512, 3500 * kMs);
    // The recording ends at 5 s. The "from after the end" row with --from 9 lies past this end.
    QVERIFY(store->finish(5000 * kMs));
    project.stopRecording();
    m_file = m_cli.work(QStringLiteral("changes.tvcap"));
    QVERIFY2(project.save(m_file), qPrintable(project.lastError()));
}

void TestCliChanges::output_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err"); // contained in standard error
    // Each line is time in ms, universe, channel and value. Lines come in time order even though
    // -c lists 3 before 1. Universe 0's zeros at 0 ms are not printed.
    QTest::newRow("two channels") << QStringList{"-u", "0", "-c", "3,1"} << 0
                                  << QByteArray("2000.000 0 1 255\n2000.500 0 3 9\n3500.000 0 1 0\n")
                                  << QByteArray();
    // --from is in seconds: 3 s drops both changes at 2 s and keeps the one at 3500 ms.
    QTest::newRow("from") << QStringList{"-u", "0", "-c", "1,3", "--from", "3"} << 0
                          << QByteArray("3500.000 0 1 0\n") << QByteArray();
    // --to 3 keeps the two changes at 2 s and drops the one at 3.5 s.
    QTest::newRow("to") << QStringList{"-u", "0", "-c", "1,3", "--to", "3"} << 0
                        << QByteArray("2000.000 0 1 255\n2000.500 0 3 9\n") << QByteArray();
    // Universe 5's first record already holds 7, so that value is reported at 0.000 even though
    // nothing came before it.
    QTest::newRow("first record not zero")
        << QStringList{"-u", "5", "-c", "1"} << 0 << QByteArray("0.000 5 1 7\n") << QByteArray();
    // Channels 2 and 512 stay 0 all the time, so the output is empty and the exit code is still 0.
    QTest::newRow("no change") << QStringList{"-u", "0", "-c", "2,512"} << 0 << QByteArray() << QByteArray();
    // Usage errors exit with 2. The last column only has to appear somewhere in standard error.
    QTest::newRow("universe not recorded")
        << QStringList{"-u", "3", "-c", "1"} << 2 << QByteArray() << QByteArray("--universe");
    QTest::newRow("channel 0") << QStringList{"-u", "0", "-c", "0"} << 2 << QByteArray()
                               << QByteArray("--channel");
    QTest::newRow("channel 513") << QStringList{"-u", "0", "-c", "1,513"} << 2 << QByteArray()
                                 << QByteArray("--channel");
    QTest::newRow("channel not a number")
        << QStringList{"-u", "0", "-c", "one"} << 2 << QByteArray() << QByteArray("--channel");
    QTest::newRow("no channel") << QStringList{"-u", "0"} << 2 << QByteArray() << QByteArray("--channel");
    QTest::newRow("from after the end")
        << QStringList{"-u", "0", "-c", "1", "--from", "9"} << 2 << QByteArray() << QByteArray("--from");
}

void TestCliChanges::output()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const CliResult r = m_cli.run(QStringList{"changes", m_file} + args);
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
    // An empty err is contained in any output, so rows with an empty last column check standard
    // error for nothing.
    QVERIFY2(r.err.contains(err), r.err.constData());
}

void TestCliChanges::json()
{
    // --from 2.0 still keeps the change at exactly 2000 ms, so three changes remain: 2000, 2000.5
    // and 3500 ms.
    const CliResult r = m_cli.run({"changes", m_file, "-u", "0", "-c", "1,3", "--from", "2.0", "--json"});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    const QJsonArray changes = QJsonDocument::fromJson(r.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(changes.size(), 3);
    const QJsonObject second = changes.at(1).toObject();
    // The second entry is channel 3 going to 9, half a millisecond after 2 s, given as a
    // fractional time_ms.
    QCOMPARE(second.value("time_ms").toDouble(), 2000.5);
    QCOMPARE(second.value("universe").toInt(), 0);
    QCOMPARE(second.value("channel").toInt(), 3);
    QCOMPARE(second.value("value").toInt(), 9);
    // With no changes, --json still prints an array, an empty one, and exits with 0.
    const CliResult none = m_cli.run({"changes", m_file, "-u", "0", "-c", "2", "--json"});
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(none.out).array().size(), 0);
}

QTEST_GUILESS_MAIN(TestCliChanges)
#include "tst_clichanges.moc"
