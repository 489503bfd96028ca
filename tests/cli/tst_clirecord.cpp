// quorvel-cli end to end with the random source, which needs no network: the program runs
// as its own process, and its files are checked against the recording engine in-process.
#include "clitestsupport.h"
#include "filearchive.h"
#include "quorvelproject.h"
#include "recordingstore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <csignal>

using namespace std::chrono_literals;

namespace {
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QList<int> frameValues(QuorvelProject& project, int universe, qint64 ms)
{
    quint8 values[512] = {};
    project.store()->readFrame(static_cast<UniverseIndex>(universe), ms, values);
    QList<int> list;
    for (quint8 v : values)
        list << v;
    return list;
}

// sACN universe 1 with one record; universe 2 recorded without any.
bool writeSilentUniverseFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QuorvelProjectHeader().write(f);
    FileArchive archive;
    if (!archive.open(FileArchive::Write, &f, ArchiveFormat::TarGz))
        return false;
    archive.addData("0\n05\n", QStringLiteral("recording/0"));
    archive.addData(QByteArray(), QStringLiteral("recording/1"));
    archive.addData(R"({"protocol":"sACN","duration":10,"universes":[{"number":0},{"number":1}]})",
                    QStringLiteral("metadata"));
    return archive.close();
}

// A recording file of the given metadata and one stream, "recording/0".
bool writeRecording(const QString& path, const QByteArray& metadata, const QByteArray& stream)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !QuorvelProjectHeader().write(f))
        return false;
    FileArchive archive;
    if (!archive.open(FileArchive::Write, &f, ArchiveFormat::TarGz))
        return false;
    archive.addData(stream, QStringLiteral("recording/0"));
    archive.addData(metadata, QStringLiteral("metadata"));
    return archive.close();
}

QStringList sortedKeys(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}
} // namespace

class TestCliRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void recordThenInfoValuesTrim();
    void existingFilesNeedForce();
    void errors_data();
    void errors();
    void help_data();
    void help();
    void interruptSaves();
    void failedSaveKeepsTheRecording_data();
    void failedSaveKeepsTheRecording();
    void takesSaveEveryTake();
    void crashRecoveryLossIsSaid();
    void oddFiles_data();
    void oddFiles();
    void recoverWithoutMetadata();

private:
    // Records the random source's universes 0 to 2 for about 2 s into work/take.tvcap once.
    QString take();

    std::unique_ptr<CliRunner> m_cli;
    CliRunner m_shared; // holds the recording that several tests read
    QString m_take;
    QByteArray m_takeErr;
};

void TestCliRecord::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("QuorvelCliTest"));
    QVERIFY(m_shared.isValid());
}

void TestCliRecord::init()
{
    m_cli = std::make_unique<CliRunner>();
    QVERIFY(m_cli->isValid());
}

QString TestCliRecord::take()
{
    if (m_take.isEmpty()) {
        const CliResult r = m_shared.run({"record", "--protocol", "random", "--universes", "0-2", "--stop",
                                          "after:2s", "--description", "Take 1", "--output", "take.tvcap"});
        if (r.exitCode == 0 && !r.crashed) {
            m_take = m_shared.work("take.tvcap");
            m_takeErr = r.err;
        } else
            qWarning() << "record failed:" << r.exitCode << r.err;
    }
    return m_take;
}

void TestCliRecord::recordThenInfoValuesTrim()
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString file = take();
    QVERIFY(!file.isEmpty());

    // info --json: exactly the documented keys, and the engine's own view of the file.
    const QJsonObject info = m_shared.infoJson(file);
    QCOMPARE(sortedKeys(info), (QStringList{"description", "duration_ms", "network", "protocol", "source",
                                            "start", "timecode", "universes"}));
    QCOMPARE(info["timecode"], QJsonValue(QJsonArray()));
    QCOMPARE(info["description"].toString(), QString("Take 1"));
    QCOMPARE(info["protocol"].toString(), QString("Random"));
    QCOMPARE(info["source"].toString(), QString("Random 0-2"));
    const QDateTime start = QDateTime::fromString(info["start"].toString(), Qt::ISODate);
    QVERIFY2(start >= before.addSecs(-1) && start <= QDateTime::currentDateTime(),
             qPrintable(info["start"].toString()));
    const auto duration = qint64(info["duration_ms"].toDouble());
    // The frame that passes the deadline is still recorded, so a loaded machine may add a few ms.
    QVERIFY2(duration > 1000 && duration < 3000, qPrintable(QString::number(duration)));

    // Standard error is no terminal here: a status line at most once a second, and the
    // save's progress in a few lines.
    const QList<QByteArray> lines = m_takeErr.split('\n');
    const auto statusLines =
        std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains("data: "); });
    QVERIFY2(statusLines >= 1 && statusLines <= 4, m_takeErr.constData());
    QVERIFY2(m_takeErr.contains("take.tvcap: 100%"), m_takeErr.constData());

    QuorvelProject project(false, nullptr);
    QVERIFY2(project.open(file), qPrintable(project.lastError()));
    QCOMPARE(project.metadata().duration, duration);
    const QJsonArray universes = info["universes"].toArray();
    QCOMPARE(universes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject u = universes[i].toObject();
        QCOMPARE(sortedKeys(u), (QStringList{"frame_rate", "index", "number", "records"}));
        QCOMPARE(u["index"].toInt(), i);
        QCOMPARE(u["number"].toInt(), i);
        QVERIFY(u["records"].toInt() > 10);
        QCOMPARE(u["records"].toInt(), project.store()->recordCount(UniverseIndex(i)));
        QCOMPARE(u["frame_rate"].toDouble(), project.metadata().frameRates.value(UniverseIndex(i)));
    }

    // What the capture counted: frames of every universe, no network senders.
    const QJsonArray counted = info["network"].toObject()["universes"].toArray();
    QCOMPARE(counted.size(), 3);
    for (const QJsonValue& v : counted) {
        QVERIFY(v.toObject()["frames"].toDouble() > 10);
        QVERIFY(v.toObject()["mean_rate"].toDouble() > 10);
        QVERIFY(v.toObject()["sources"].toArray().isEmpty());
    }

    // The text form names the same facts.
    const CliResult text = m_shared.run({"info", file});
    QCOMPARE(text.exitCode, 0);
    QVERIFY(text.out.contains("Take 1"));
    QVERIFY(text.out.contains("Random 0-2"));
    QVERIFY(text.out.contains(QByteArray::number(duration) + " ms"));
    QVERIFY(!text.out.contains("Network"));
    const CliResult stats = m_shared.run({"info", file, "--stats"});
    QCOMPARE(stats.exitCode, 0);
    QVERIFY2(stats.out.contains("Network (") && stats.out.contains("Mean fps"), stats.out.constData());
    const QByteArray row2 =
        "         2  " +
        QByteArray::number(qint64(counted[2].toObject()["frames"].toDouble())).rightJustified(6);
    QVERIFY2(stats.out.contains(row2), stats.out.constData());

    // values: the 512 numbers the engine reads, at 0 by default and at a given time.
    const CliResult at0 = m_shared.run({"values", file, "--universe", "1"});
    QCOMPARE(at0.exitCode, 0);
    QVERIFY(at0.out.endsWith("\n") && !at0.out.contains("  "));
    QCOMPARE(CliRunner::numbers(at0.out), frameValues(project, 1, 0));
    const CliResult at1s = m_shared.run({"values", file, "-u", "2", "--at", "1.25s"});
    QCOMPARE(at1s.exitCode, 0);
    const QList<int> values = CliRunner::numbers(at1s.out);
    QCOMPARE(values.size(), 512);
    QCOMPARE(values, frameValues(project, 2, 1250));
    QVERIFY(values != frameValues(project, 2, 0)); // random data changes every frame

    const CliResult notRecorded = m_shared.run({"values", file, "-u", "9"});
    QCOMPARE(notRecorded.exitCode, 2);
    QVERIFY(notRecorded.err.contains("Random 0-2"));
    const CliResult tooLate = m_shared.run({"values", file, "-u", "1", "--at", "5s"});
    QCOMPARE(tooLate.exitCode, 2);
    QVERIFY(tooLate.err.contains("after the end"));

    // trim: the same bytes as the recorder's trimmed save of the same range.
    const CliResult cut = m_shared.run({"trim", file, "--from", "0.5", "--to", "1.5", "-o", "cut.tvcap"});
    QCOMPARE(cut.exitCode, 0);
    QCOMPARE(cut.out.trimmed(), m_shared.work("cut.tvcap").toUtf8());
    {
        QuorvelProject reference(false);
        // A copy: the file itself is open above, and a document is opened only once.
        QVERIFY(QFile::copy(file, m_shared.work("copy.tvcap")));
        QVERIFY(reference.open(m_shared.work("copy.tvcap")));
        reference.trimChanged(1000ms);
        QVERIFY(reference.save(m_shared.work("reference.tvcap"), RecordingRange{500, 1500}));
    }
    QuorvelProject trimmed(false, nullptr);
    QuorvelProject reference(false, nullptr);
    QVERIFY(trimmed.open(m_shared.work("cut.tvcap")));
    QVERIFY(reference.open(m_shared.work("reference.tvcap")));
    QCOMPARE(trimmed.metadata().duration, reference.metadata().duration);
    QVERIFY(trimmed.metadata().duration <= 1000);
    QCOMPARE(trimmed.metadata().description, QString("Take 1"));
    QVERIFY(trimmed.header().identity != project.header().identity);
    QVERIFY(m_shared.run({"info", m_shared.work("cut.tvcap"), "-s"}).out.contains("before it was trimmed"));
    for (int u = 0; u < 3; ++u) {
        const QByteArray bytes = fileBytes(trimmed.recordingFolderPath() + QString::number(u));
        QVERIFY(bytes.startsWith("0\n"));
        QCOMPARE(bytes, fileBytes(reference.recordingFolderPath() + QString::number(u)));
    }
}

void TestCliRecord::existingFilesNeedForce()
{
    const QString file = take();
    QVERIFY(!file.isEmpty());
    const QString taken = m_cli->work("taken.tvcap");
    {
        QFile f(taken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const CliResult record =
        m_cli->run({"record", "-p", "random", "-u", "1", "--stop", "after:0.2", "-o", "taken.tvcap"});
    QCOMPARE(record.exitCode, 1);
    QVERIFY2(record.err.startsWith("taken.tvcap: File exists"), record.err.constData());
    const CliResult trim = m_cli->run({"trim", file, "--from", "0", "--to", "1", "-o", taken});
    QCOMPARE(trim.exitCode, 1);
    QVERIFY(trim.err.startsWith(taken.toUtf8() + ": File exists"));
    QCOMPARE(fileBytes(taken), QByteArray("keep me"));

    const CliResult forced = m_cli->run({"trim", file, "--from", "0", "--to", "1", "-o", taken, "--force"});
    QCOMPARE(forced.exitCode, 0);
    QCOMPARE(m_cli->infoJson(taken)["duration_ms"].toInt(), 1000);
    const CliResult recorded = m_cli->run(
        {"record", "-p", "random", "-u", "4", "--stop", "after:0.3", "-o", "taken.tvcap", "-f", "-q"});
    QCOMPARE(recorded.exitCode, 0);
    QCOMPARE(recorded.err, QByteArray()); // quiet
    QCOMPARE(m_cli->infoJson(taken)["source"].toString(), QString("Random 4"));
    // No temporary files are left beside the output.
    QCOMPARE(QDir(m_cli->path("work")).entryList(QDir::Files), QStringList{"taken.tvcap"});
}

void TestCliRecord::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QStringList sacn{"record", "-p", "sacn", "-u"};

    QTest::newRow("bad LIST") << sacn + QStringList{"1-4,,8"} << 2 << "--universes: '1-4,,8' is not a list";
    QTest::newRow("17 universes") << sacn + QStringList{"1-17"} << 2 << "17 universes";
    QTest::newRow("channel 600") << sacn + QStringList{"1", "--start", "1:600>3"} << 2
                                 << "channel must be 1 to 512";
    QTest::newRow("above 255") << sacn + QStringList{"1", "--stop", "1:5>255"} << 2 << "greater than 255";
    QTest::newRow("after 31m") << sacn + QStringList{"1", "--stop", "after:31m"} << 2 << "at most 30 minutes";
    QTest::newRow("takes with a stop time") << sacn + QStringList{"1", "--stop", "after:5m", "--takes"} << 2
                                            << "--takes goes on past the 30-minute limit";
    QTest::newRow("unknown interface") << sacn + QStringList{"1", "-i", "no-such-interface0"} << 2
                                       << "no network interface 'no-such-interface0'";
    QTest::newRow("no command") << QStringList{} << 2 << "No command given";
    QTest::newRow("unknown command") << QStringList{"dance"} << 2 << "Unknown command 'dance'";
    QTest::newRow("missing file") << QStringList{"info", "missing.tvcap"} << 1
                                  << "missing.tvcap: File doesn't exist";
    QTest::newRow("not a recording") << QStringList{"info", "junk.tvcap"} << 1
                                     << "junk.tvcap: Unrecognised file format";
    QTest::newRow("values of a universe without data")
        << QStringList{"values", "silent.tvcap", "-u", "2"} << 1
        << "silent.tvcap: No data was received on universe 2.";
    QTest::newRow("shorter than a header") << QStringList{"values", "short.tvcap", "-u", "1"} << 1
                                           << "short.tvcap: The file is damaged: it ends inside its header.";
    QTest::newRow("a folder") << QStringList{"trim", "folder", "--from", "0", "--to", "1", "-o", "x.tvcap"}
                              << 1 << "folder: Is a folder";
    QTest::newRow("output folder missing")
        << QStringList{"record", "-p", "random", "-u", "1", "-o", "nowhere/x.tvcap"} << 1
        << "nowhere/x.tvcap: Folder doesn't exist";
}

void TestCliRecord::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    {
        QFile junk(m_cli->work("junk.tvcap"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("This is a text file, not a recording at all.\n");
        QFile short_(m_cli->work("short.tvcap"));
        QVERIFY(short_.open(QIODevice::WriteOnly));
        short_.write("Cag");
        QVERIFY(QDir(m_cli->path("work")).mkdir("folder"));
        QVERIFY(writeSilentUniverseFile(m_cli->work("silent.tvcap")));
    }
    const CliResult r = m_cli->run(args);
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    QCOMPARE(r.out, QByteArray());
    if (exitCode == 2)
        QVERIFY2(r.err.contains("\nUsage: quorvel-cli"), r.err.constData());
    // Nothing was written into the working folder.
    QCOMPARE(QDir(m_cli->path("work")).entryList(QDir::Files),
             (QStringList{"junk.tvcap", "short.tvcap", "silent.tvcap"}));
}

void TestCliRecord::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: quorvel-cli COMMAND";
    QTest::newRow("help record") << QStringList{"help", "record"} << "Usage: quorvel-cli record --protocol";
    for (const char* command : {"interfaces", "record", "info", "values", "trim"})
        QTest::newRow(command) << QStringList{command, "-h"} << QString("Usage: quorvel-cli ") + command;
    QTest::newRow("--version") << QStringList{"--version"} << "quorvel-cli " QUORVEL_VERSION;
}

void TestCliRecord::help()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);
    const CliResult r = m_cli->run(args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(usage.toUtf8()), r.out.constData());
    QCOMPARE(r.err, QByteArray());
}

void TestCliRecord::interruptSaves()
{
    const auto p =
        m_cli->start({"record", "-p", "random", "-u", "5", "-d", "Interrupted", "-o", "sig.tvcap"});
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "Recording started", &err), err.constData());
    QTest::qWait(300); // a recording of a few frames in its first millisecond counts as empty
    // The first signal stops and saves; the second only says that it is saving.
    ::kill(pid_t(p->processId()), SIGINT);
    ::kill(pid_t(p->processId()), SIGTERM);
    const CliResult r = CliRunner::finish(*p);
    err += r.err;
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(err.contains("Saving the recording; please wait."), err.constData());
    QCOMPARE(r.out.trimmed(), m_cli->work("sig.tvcap").toUtf8());
    const QJsonObject info = m_cli->infoJson(m_cli->work("sig.tvcap"));
    QCOMPARE(info["description"].toString(), QString("Interrupted"));
    QVERIFY(info["duration_ms"].toInt() > 0);
    // The working folder went with the program.
    QCOMPARE(
        QDir(m_cli->dataHome() + "/Tavrin/Quorvel/projects").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList());
}

void TestCliRecord::failedSaveKeepsTheRecording_data()
{
    QTest::addColumn<bool>("fallbackFails");
    QTest::newRow("fallback file") << false;
    // Both saves fail (as on a full disk): the working folder, the only copy, stays.
    QTest::newRow("nothing saved") << true;
}

void TestCliRecord::failedSaveKeepsTheRecording()
{
    QFETCH(bool, fallbackFails);
    const QString unsaved = m_cli->dataHome() + "/Tavrin/Quorvel/unsaved";
    if (fallbackFails) {
        // A file where the fallback folder belongs makes the second save fail too.
        QVERIFY(QDir().mkpath(m_cli->dataHome() + "/Tavrin/Quorvel"));
        QFile blocker(unsaved);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(m_cli->path("work")).mkdir("gone"));
    const auto p = m_cli->start({"record", "-p", "random", "-u", "1", "-o", "gone/x.tvcap"});
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "Recording started", &err), err.constData());
    QVERIFY(QDir(m_cli->work("gone")).removeRecursively());
    QTest::qWait(300);
    ::kill(pid_t(p->processId()), SIGINT);
    const CliResult r = CliRunner::finish(*p);
    err += r.err;
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(err.contains("gone/x.tvcap: "), err.constData());
    const QString kept = QString::fromUtf8(r.out.trimmed());
    if (!fallbackFails) {
        QVERIFY2(err.contains("saved to "), err.constData());
        QVERIFY2(kept.startsWith(unsaved + "/recording-"), qPrintable(kept));
        QVERIFY(m_cli->infoJson(kept)["duration_ms"].toInt() > 0);
    } else {
        QVERIFY2(err.contains("its data is kept in "), err.constData());
        // Still in the working folders' root (the fallback folder could not be made), with
        // its streams and the metadata that describes them.
        QVERIFY2(kept.startsWith(m_cli->dataHome() + "/Tavrin/Quorvel/projects/"), qPrintable(kept));
        QVERIFY(QFileInfo(kept + "/recording/1").size() > 1000);
        RecordingMetadata m;
        QVERIFY(m.fromJson(fileBytes(kept + "/metadata")));
        QVERIFY(m.duration > 0);
        QVERIFY(m.universes.test(1));
    }
    QVERIFY(!QFile::exists(m_cli->work("gone")));
}

void TestCliRecord::takesSaveEveryTake()
{
    // A limit short enough to watch: at each limit the take is saved as show-N and the
    // next goes on from the same capture, opening with the values the last one ended with.
    constexpr qint64 limitMs = 1500;
    qputenv("QUORVEL_RECORDING_LIMIT_MS", QByteArray::number(limitMs));
    const auto unset = qScopeGuard([] { qunsetenv("QUORVEL_RECORDING_LIMIT_MS"); });
    const auto p =
        m_cli->start({"record", "-p", "random", "-u", "0-1", "--takes", "-d", "Show", "-o", "show.tvcap"});
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "Take 2 reached the time limit", &err), err.constData());
    QVERIFY2(CliRunner::waitForError(*p, "show-2.tvcap: 100%", &err), err.constData());
    ::kill(pid_t(p->processId()), SIGINT);
    const CliResult r = CliRunner::finish(*p);
    err += r.err;
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, 0);
    const QStringList names{"show.tvcap", "show-2.tvcap", "show-3.tvcap"};
    QStringList printed;
    for (const QByteArray& line : r.out.trimmed().split('\n'))
        printed << QString::fromUtf8(line);
    QCOMPARE(printed, (QStringList{m_cli->work(names[0]), m_cli->work(names[1]), m_cli->work(names[2])}));
    // The status line warns from the start, as the limit is less than five minutes away.
    QVERIFY2(err.contains("take 1  00:00:0") && err.contains("new take in 00:00:0"), err.constData());

    std::vector<std::unique_ptr<QuorvelProject>> takes;
    for (const QString& name : names) {
        takes.push_back(std::make_unique<QuorvelProject>(false));
        QVERIFY2(takes.back()->open(m_cli->work(name)), qPrintable(takes.back()->lastError()));
        QCOMPARE(takes.back()->metadata().description, QString("Show"));
    }
    QCOMPARE(takes[0]->metadata().duration, limitMs);
    QCOMPARE(takes[1]->metadata().duration, limitMs);
    QVERIFY(takes[2]->metadata().duration <= limitMs);
    // Start times are stored in whole seconds.
    QVERIFY(qAbs(takes[0]->metadata().startTime.msecsTo(takes[1]->metadata().startTime) - limitMs) <= 1000);
    for (int u = 0; u < 2; ++u) {
        for (size_t k = 0; k + 1 < takes.size(); ++k) {
            const QList<QByteArray> ended =
                fileBytes(takes[k]->recordingFolderPath() + QString::number(u)).trimmed().split('\n');
            const QList<QByteArray> opened =
                fileBytes(takes[k + 1]->recordingFolderPath() + QString::number(u)).split('\n');
            QVERIFY(ended.size() > 10 && opened.size() > 10);
            QCOMPARE(opened[0], QByteArray("0"));
            QCOMPARE(opened[1], ended.last());
            QVERIFY(ended[ended.size() - 2].toLongLong() < limitMs * 1000000);
        }
    }
}

void TestCliRecord::crashRecoveryLossIsSaid()
{
    // Folders where the working metadata goes: at the take boundary the next take's start
    // time cannot be written beside its streams. The program says so, keeps saying it in
    // its status line, and records and saves on.
    qputenv("QUORVEL_RECORDING_LIMIT_MS", "1500");
    const auto unset = qScopeGuard([] { qunsetenv("QUORVEL_RECORDING_LIMIT_MS"); });
    const auto p = m_cli->start({"record", "-p", "random", "-u", "1", "--takes", "-o", "lost.tvcap"});
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*p, "Recording started", &err), err.constData());
    // The running take's folder and the next one's, made ready.
    const QDir root(m_cli->dataHome() + "/Tavrin/Quorvel/projects");
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 2);
    for (const QString& folder : folders) {
        QVERIFY(QFile::remove(root.filePath(folder + "/metadata")));
        QVERIFY(root.mkdir(folder + "/metadata"));
    }
    QVERIFY2(CliRunner::waitForError(
                 *p, "warning: the recording goes on, but it could not be recovered after a crash: ", &err),
             err.constData());
    QVERIFY2(CliRunner::waitForError(*p, "  no crash recovery", &err), err.constData());
    ::kill(pid_t(p->processId()), SIGINT);
    const CliResult r = CliRunner::finish(*p);
    err += r.err;
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(err.count("could not be recovered after a crash"), 1);
    const QList<QByteArray> saved = r.out.trimmed().split('\n');
    QVERIFY2(saved.size() >= 2, r.out.constData());
    QCOMPARE(QString::fromUtf8(saved[1]), m_cli->work("lost-2.tvcap"));
    QVERIFY(m_cli->infoJson(m_cli->work("lost-2.tvcap"))["duration_ms"].toInt() > 0);
}

void TestCliRecord::oddFiles_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("args"); // after the file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out"); // a part of standard output
    QTest::addColumn<QByteArray>("err"); // a part of standard error
    const QByteArray sacn = R"({"protocol":"sACN","duration":3000,"universes":[{"number":0}]})";
    const QByteArray ordered = "0\n01\n1000000000\n02\n2000000000\n03\n";
    const QByteArray backwards = "0\n01\n2000000000\n03\n1000000000\n02\n";
    const QByteArray damaged = "Universe 1 is damaged: record 3 goes back in time";
    QTest::newRow("description with terminal controls")
        << QByteArray(
               R"({"protocol":"sACN","description":"\u001b[2J\u001b]0;x\u0007\rok","universes":[{"number":0}]})")
        << ordered << QStringList{} << 0 << QByteArray(R"(\e[2J\e]0;x\x07\rok)") << QByteArray();
    QTest::newRow("stated duration before the last record: info warns")
        << QByteArray(R"({"protocol":"sACN","duration":500,"universes":[{"number":0}]})") << ordered
        << QStringList{} << 0 << QByteArray("(2000 ms)")
        << QByteArray("warning: The stated duration (500 ms)");
    QTest::newRow("stated duration before the last record: values reads it")
        << QByteArray(R"({"protocol":"sACN","duration":500,"universes":[{"number":0}]})") << ordered
        << QStringList{"values", "-u", "1", "--at", "2"} << 0 << QByteArray("3 0 0") << QByteArray("warning");
    const QByteArray timecode =
        R"({"protocol":"sACN","duration":3000,"universes":[{"number":0}],"timecode":[)"
        R"({"at_ms":0,"end_ms":1200,"start":"01:00:02:00","type":"ebu"},)"
        R"({"at_ms":1500,"end_ms":2960,"start":"00:10:00:00","type":"df"}]})";
    QTest::newRow("timecode: info lists the segments")
        << timecode << ordered << QStringList{} << 0
        << QByteArray("Timecode:    2 segments\n"
                      "  Start        Type  From (ms)  To (ms)\n"
                      "  01:00:02:00  ebu           0     1200\n"
                      "  00:10:00:00  df         1500     2960\n")
        << QByteArray();
    QTest::newRow("timecode: info --json has them") << timecode << ordered << QStringList{"info", "--json"}
                                                    << 0 << QByteArray(R"("at_ms": 1500,
            "end_ms": 2960,
            "start": "00:10:00:00",
            "type": "df")") << QByteArray();
    QTest::newRow("timecode: none") << sacn << ordered << QStringList{} << 0
                                    << QByteArray("Timecode:    none\n") << QByteArray();
    QTest::newRow("time going back: info")
        << sacn << backwards << QStringList{} << 1 << QByteArray() << damaged;
    QTest::newRow("time going back: export")
        << sacn << backwards << QStringList{"export", "--format", "ola", "-o", "out.ola"} << 1 << QByteArray()
        << damaged;
    QTest::newRow("time going back: trim")
        << sacn << backwards << QStringList{"trim", "--from", "0", "--to", "1", "-o", "out.tvcap"} << 1
        << QByteArray() << damaged;
}

void TestCliRecord::oddFiles()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QVERIFY(writeRecording(m_cli->work("odd.tvcap"), metadata, stream));
    QStringList command = args.isEmpty() ? QStringList{"info"} : args.mid(0, 1);
    command << "odd.tvcap" << args.mid(1);
    const CliResult r = m_cli->run(command);
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.out.contains(out), r.out.constData());
    QVERIFY2(r.err.contains(err), r.err.constData());
    // Nothing the file holds reaches the terminal as a control character.
    for (const QByteArray& text : {r.out, r.err})
        QVERIFY(!text.contains('\x1b') && !text.contains('\r') && !text.contains('\x07'));
    if (exitCode != 0)
        QCOMPARE(QDir(m_cli->path("work")).entryList(QDir::Files), QStringList{"odd.tvcap"});
}

void TestCliRecord::recoverWithoutMetadata()
{
    // A working folder whose metadata was lost: sACN universe 5 (index 4), killed after a
    // look held for 9 s.
    const QUuid id = QUuid::createUuid();
    const QString folder = m_cli->dataHome() + "/Tavrin/Quorvel/projects/" + id.toString();
    QVERIFY(QDir().mkpath(folder + "/recording"));
    for (const auto& [name, bytes] : {std::pair<QString, QByteArray>{"/.unsaved", ""},
                                      {"/.elapsed", "0000000000000009000\n"},
                                      {"/recording/4", "0\n0102\n2000000000\n0304\n"}}) {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString shortId = id.toString().mid(1, 8);

    const CliResult list = m_cli->run({"recover", "--list"});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.out.contains("unknown protocol"), list.out.constData());
    QVERIFY2(list.out.contains("  9s  unknown protocol"), list.out.constData());
    const CliResult json = m_cli->run({"recover", "--list", "--json"});
    const QJsonObject entry = QJsonDocument::fromJson(json.out).array().at(0).toObject();
    QVERIFY(entry["protocol"].isNull());
    QCOMPARE(entry["duration_ms"].toInt(), 9000);

    // Without the protocol the numbers would shift: refused, and the folder stays.
    const CliResult refused = m_cli->run({"recover", shortId, "-o", "rescued.tvcap"});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("--protocol"), refused.err.constData());
    QVERIFY(QFileInfo::exists(folder));
    QCOMPARE(m_cli->run({"recover", shortId, "-o", "rescued.tvcap", "--protocol", "random"}).exitCode, 2);

    const CliResult rescued = m_cli->run({"recover", shortId, "-o", "rescued.tvcap", "--protocol", "sacn"});
    QVERIFY2(rescued.exitCode == 0, rescued.err.constData());
    QVERIFY(!QFileInfo::exists(folder));
    const QJsonObject info = m_cli->infoJson(m_cli->work("rescued.tvcap"));
    QCOMPARE(info["source"].toString(), QString("sACN 5"));
    QCOMPARE(info["duration_ms"].toInt(), 9000);
    const CliResult values = m_cli->run({"values", "rescued.tvcap", "-u", "5", "--at", "9"});
    QVERIFY2(values.out.startsWith("3 4 0"), values.out.constData());
}

QTEST_GUILESS_MAIN(TestCliRecord)
#include "tst_clirecord.moc"
