// A recorder killed with SIGKILL in mid-recording leaves its locked working folder behind.
// The next start must run normally, and that stale folder goes when the next recorder
// creates its own (it is undated, so pruning always removes it): repeated kills leave one
// folder, never a growing heap. The folder of a recorder still running stays untouched.
#include "clitestsupport.h"

#include <QDir>
#include <QStandardPaths>

#include <csignal>

class TestFaultSigkill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void killedRecordersArePrunedAtNextStart_data();
    void killedRecordersArePrunedAtNextStart();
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
    auto p = cli.start({"record", "-p", "random", "-u", "0-3", "-o", output});
    QByteArray err;
    if (!CliRunner::waitForError(*p, "Recording started", &err)) {
        qWarning() << "the recorder did not start:" << err;
        return nullptr;
    }
    return p;
}

void TestFaultSigkill::killedRecordersArePrunedAtNextStart_data()
{
    QTest::addColumn<int>("kills");
    QTest::newRow("one killed recorder") << 1;
    QTest::newRow("three killed recorders") << 3;
}

void TestFaultSigkill::killedRecordersArePrunedAtNextStart()
{
    QFETCH(int, kills);
    CliRunner cli;
    QVERIFY(cli.isValid());

    QStringList previous;
    for (int k = 0; k < kills; ++k) {
        const QString output = QStringLiteral("killed%1.tvcap").arg(k);
        const auto p = startRecording(cli, output);
        QVERIFY(p);
        QTest::qWait(300); // frames in the stream files
        // Its start pruned the folder of the recorder killed before it.
        const QStringList before = workingFolders(cli);
        QCOMPARE(before.size(), 1);
        QVERIFY(before != previous);
        ::kill(pid_t(p->processId()), SIGKILL);
        const CliResult r = CliRunner::finish(*p);
        QVERIFY(r.crashed);
        // Nothing cleans up after SIGKILL: the folder with its lock and streams stays.
        QCOMPARE(workingFolders(cli), before);
        QVERIFY(!QFile::exists(cli.work(output)));
        previous = before;
    }
    const QStringList stale = workingFolders(cli);
    for (const QString& folder : std::as_const(stale)) {
        const QString path = cli.dataHome() + QStringLiteral("/Tavrin/Quorvel/projects/") + folder;
        QVERIFY2(QFile::exists(path + QStringLiteral("/.lock")), qPrintable(path));
        QVERIFY2(QFileInfo(path + QStringLiteral("/recording/0")).size() > 0, qPrintable(path));
    }

    // The next recorder takes no notice of the dead locks: it records and saves.
    const auto next = cli.start({"record", "-p", "random", "-u", "0-3", "-o", "next.tvcap"});
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*next, "Recording started", &err), err.constData());
    // Its own folder is the only one left.
    const QStringList during = workingFolders(cli);
    QCOMPARE(during.size(), 1);
    QVERIFY(!stale.contains(during.constFirst()));
    QTest::qWait(300);
    ::kill(pid_t(next->processId()), SIGINT);
    const CliResult r = CliRunner::finish(*next);
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), cli.work("next.tvcap").toUtf8());
    const QJsonObject info = cli.infoJson(cli.work("next.tvcap"));
    QVERIFY(info["duration_ms"].toInt() > 0);
    QCOMPARE(workingFolders(cli), QStringList());
}

void TestFaultSigkill::liveRecorderKeepsItsFolder()
{
    CliRunner cli;
    QVERIFY(cli.isValid());
    const auto killed = startRecording(cli, "killed.tvcap");
    QVERIFY(killed);
    ::kill(pid_t(killed->processId()), SIGKILL);
    QVERIFY(CliRunner::finish(*killed).crashed);
    const QStringList stale = workingFolders(cli);
    QCOMPARE(stale.size(), 1);

    const auto live = startRecording(cli, "live.tvcap");
    QVERIFY(live);
    const QStringList liveFolders = workingFolders(cli);
    QCOMPARE(liveFolders.size(), 1);
    QVERIFY(liveFolders != stale);

    // A second recorder beside the live one: it prunes nothing the live one holds.
    const CliResult beside =
        cli.run({"record", "-p", "random", "-u", "7", "--stop", "after:0.5s", "-o", "beside.tvcap"});
    QCOMPARE(beside.exitCode, 0);
    QCOMPARE(workingFolders(cli), liveFolders);

    ::kill(pid_t(live->processId()), SIGINT);
    const CliResult r = CliRunner::finish(*live);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(cli.infoJson(cli.work("live.tvcap"))["duration_ms"].toInt() > 0);
    QVERIFY(cli.infoJson(cli.work("beside.tvcap"))["duration_ms"].toInt() > 0);
    QCOMPARE(workingFolders(cli), QStringList());
}

QTEST_GUILESS_MAIN(TestFaultSigkill)
#include "tst_faultsigkill.moc"
