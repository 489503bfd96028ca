// A recorder killed with SIGKILL in mid-recording leaves its working folder behind with
// the recording in it. The next start must run normally and leave that folder alone, and
// `recover` brings the recording back. The folder of a recorder still running stays
// untouched.
#include "clitestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardPaths>

#include <algorithm>

#include <csignal>

class TestFaultSigkill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void killedRecordingsAreRecoverable_data();
    void killedRecordingsAreRecoverable();
    void liveRecorderKeepsItsFolder();

private:
    QStringList workingFolders(const CliRunner& cli) const;
    // Starts an endless random-source recording and waits until it records.
    std::unique_ptr<QProcess> startRecording(const CliRunner& cli, const QString& output) const;
};

void TestFaultSigkill::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

QStringList TestFaultSigkill::workingFolders(const CliRunner& cli) const
{
    QStringList folders = QDir(cli.dataHome() + QStringLiteral("/Tavrin/Quorvel/projects"))
                              .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.sort();
    return folders;
}

std::unique_ptr<QProcess> TestFaultSigkill::startRecording(const CliRunner& cli, const QString& output) const
{
    auto p = cli.start({"record", "-p", "random", "-u", "0-3", "-d", "Show", "-o", output});
    QByteArray err;
    if (!CliRunner::waitForError(*p, "Recording started", &err)) {
        qWarning() << "the recorder did not start:" << err;
        return nullptr;
    }
    return p;
}

void TestFaultSigkill::killedRecordingsAreRecoverable_data()
{
    QTest::addColumn<int>("kills");
    QTest::newRow("one killed recorder") << 1;
    QTest::newRow("three killed recorders") << 3;
}

void TestFaultSigkill::killedRecordingsAreRecoverable()
{
    QFETCH(int, kills);
    CliRunner cli;
    QVERIFY(cli.isValid());

    QList<qint64> recordedMs; // how long each recorded before its kill
    for (int k = 0; k < kills; ++k) {
        const QString output = QStringLiteral("killed%1.tvcap").arg(k);
        QElapsedTimer recording;
        const auto p = startRecording(cli, output);
        recording.start();
        QVERIFY(p);
        QTest::qWait(2500);
        // The next start pruned none of the folders killed before it.
        QCOMPARE(workingFolders(cli).size(), k + 1);
        ::kill(pid_t(p->processId()), SIGKILL);
        recordedMs.append(recording.elapsed());
        const CliResult r = CliRunner::finish(*p);
        QVERIFY(r.crashed);
        QVERIFY(!QFile::exists(cli.work(output)));
    }
    const QStringList stale = workingFolders(cli);
    QCOMPARE(stale.size(), kills);

    // A recorder that runs and saves meanwhile leaves them all alone.
    const auto next = startRecording(cli, "next.tvcap");
    QVERIFY(next);
    QCOMPARE(workingFolders(cli).size(), kills + 1);
    QTest::qWait(300);
    ::kill(pid_t(next->processId()), SIGINT);
    const CliResult saved = CliRunner::finish(*next);
    QCOMPARE(saved.exitCode, 0);
    QCOMPARE(workingFolders(cli), stale);

    const CliResult list = cli.run({"recover", "--list", "--json"});
    QCOMPARE(list.exitCode, 0);
    const QJsonArray found = QJsonDocument::fromJson(list.out).array();
    QCOMPARE(found.size(), kills);
    for (const QJsonValue& v : found) {
        const QJsonObject o = v.toObject();
        QCOMPARE(o["description"].toString(), QString("Show"));
        QCOMPARE(o["source"].toString(), QString("Random 0-3"));
        QVERIFY(o["start"].isString());
    }

    // Recovered: every frame stored up to a second before the kill is in the file, and the
    // folder is gone.
    const QString id = found.at(0).toObject()["id"].toString();
    const CliResult rescued = cli.run({"recover", id.mid(1, 8), "-o", "rescued.tvcap"});
    QVERIFY2(rescued.exitCode == 0, rescued.err.constData());
    const QJsonObject info = cli.infoJson(cli.work("rescued.tvcap"));
    const qint64 shortest = *std::min_element(recordedMs.begin(), recordedMs.end());
    QVERIFY2(info["duration_ms"].toInt() >= shortest - 1000 - 300,
             qPrintable(QStringLiteral("%1 ms of %2").arg(info["duration_ms"].toInt()).arg(shortest)));
    QCOMPARE(info["description"].toString(), QString("Show"));
    QCOMPARE(workingFolders(cli).size(), kills - 1);
    const CliResult again = cli.run({"recover", id.mid(1, 8), "-o", "again.tvcap"});
    QCOMPARE(again.exitCode, 2);
}

void TestFaultSigkill::liveRecorderKeepsItsFolder()
{
    CliRunner cli;
    QVERIFY(cli.isValid());
    const auto killed = startRecording(cli, "killed.tvcap");
    QVERIFY(killed);
    ::kill(pid_t(killed->processId()), SIGKILL);
    QVERIFY(CliRunner::finish(*killed).crashed);
    // Kept when it had written records, pruned when not: either is right here.
    const QStringList stale = workingFolders(cli);

    const auto live = startRecording(cli, "live.tvcap");
    QVERIFY(live);
    QStringList liveFolders = workingFolders(cli);
    for (const QString& folder : stale)
        liveFolders.removeAll(folder);
    QCOMPARE(liveFolders.size(), 1);
    const QString liveFolder = liveFolders.constFirst();

    // A second recorder beside the live one: it prunes nothing the live one holds.
    const CliResult beside =
        cli.run({"record", "-p", "random", "-u", "7", "--stop", "after:0.5s", "-o", "beside.tvcap"});
    QCOMPARE(beside.exitCode, 0);
    QVERIFY(workingFolders(cli).contains(liveFolder));

    ::kill(pid_t(live->processId()), SIGINT);
    const CliResult r = CliRunner::finish(*live);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(cli.infoJson(cli.work("live.tvcap"))["duration_ms"].toInt() > 0);
    QVERIFY(cli.infoJson(cli.work("beside.tvcap"))["duration_ms"].toInt() > 0);
    QVERIFY(!workingFolders(cli).contains(liveFolder));
}

QTEST_GUILESS_MAIN(TestFaultSigkill)
#include "tst_faultsigkill.moc"
