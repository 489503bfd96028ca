// tavrin_reporter as a program: its command line, what it does with the hand-over file it
// is given, and the whole path from a crash through the monitor to a saved package.

#include "crashprotocol.h"
#include "filearchive.h"
#include "sharedclientinfo.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct Result
{
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString output;
};

QProcessEnvironment environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString crashFolder(const QString& home)
{
    return home + QStringLiteral("/cache/Tavrin/Quorvel/crashes");
}

Result runReporter(const QString& home, const QStringList& arguments)
{
    QProcess reporter;
    reporter.setProcessEnvironment(environment(home));
    reporter.setStandardInputFile(QProcess::nullDevice());
    reporter.start(QStringLiteral(REPORTER_PROGRAM), arguments);
    Result result;
    if (!reporter.waitForFinished(30000)) {
        reporter.kill();
        reporter.waitForFinished();
    }
    result.code = reporter.exitCode();
    result.status = reporter.exitStatus();
    result.output = QString::fromLocal8Bit(reporter.readAllStandardOutput());
    return result;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The entries of a package, with the bytes of report.xml.
QStringList packageEntries(const QString& path, QByteArray* reportXml)
{
    QTemporaryDir unpacked;
    QFile package(path);
    QStringList entries;
    FileArchive archive;
    if (!package.open(QIODevice::ReadOnly) ||
        !archive.open(FileArchive::Read, &package, ArchiveFormat::TarGz) ||
        !archive.extractAll(unpacked.path(), [&](const QString& entry) {
            entries << entry;
            return true;
        }))
        return {};
    QFile xml(unpacked.filePath(QStringLiteral("report.xml")));
    if (xml.open(QIODevice::ReadOnly))
        *reportXml = xml.readAll();
    return entries;
}

QString elementText(const QByteArray& xml, const QString& name)
{
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == name)
            return reader.readElementText();
        if (!reader.isStartElement())
            reader.readNext();
    }
    return reader.hasError() ? QStringLiteral("<invalid>") : QString();
}

} // namespace

class TestReporterProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void handOverFiles_data();
    void handOverFiles();
    void crashToSavedPackage();

private:
    // Our own facts, published as a crashed program would, under our process id.
    SharedClientInfo m_clientInfo;
};

void TestReporterProgram::initTestCase()
{
    QVERIFY(m_clientInfo.create(QCoreApplication::applicationPid()));
    SharedClientInfo::writeText(m_clientInfo.data(), SharedClientInfo::ApplicationName,
                                QStringLiteral("Quorvel"));
    SharedClientInfo::writeText(m_clientInfo.data(), SharedClientInfo::ProductName,
                                QStringLiteral("Tavrin Quorvel"));
    SharedClientInfo::writeVersion(m_clientInfo.data(), VersionNumber(1, 0, 2));
}

void TestReporterProgram::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::newRow("no arguments: nothing to do") << QStringList() << 0;
    QTest::newRow("only the pid: connects, then ends") << QStringList{QStringLiteral("999999")} << 0;
    QTest::newRow("missing hand-over file: nothing to save")
        << QStringList{QStringLiteral("--save-report"), QStringLiteral("/nonexistent/x.cdp"),
                       QStringLiteral("1"), QStringLiteral("/nonexistent/x.handover")}
        << 1;
}

void TestReporterProgram::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QTemporaryDir home;
    const Result result = runReporter(home.path(), arguments);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.code, code);
    QVERIFY(result.output.startsWith(QStringLiteral("connected\n")));
}

void TestReporterProgram::handOverFiles_data()
{
    QTest::addColumn<QString>("dumpPlace"); // "crashes", "outside" or "link"
    QTest::addColumn<int>("cut");           // bytes cut off the hand-over file
    QTest::addColumn<bool>("saved");
    QTest::newRow("good") << "crashes" << 0 << true;
    QTest::newRow("truncated inside the path: nothing known, nothing deleted") << "crashes" << 30 << false;
    QTest::newRow("dump outside the crash folder") << "outside" << 0 << false;
    QTest::newRow("dump is a link into the outside") << "link" << 0 << false;
}

void TestReporterProgram::handOverFiles()
{
    QFETCH(QString, dumpPlace);
    QFETCH(int, cut);
    QFETCH(bool, saved);
    QTemporaryDir home;
    const QString crashes = crashFolder(home.path());
    QVERIFY(QDir().mkpath(crashes));
    const QString outside = home.filePath(QStringLiteral("precious.dmp"));
    QVERIFY(writeFile(outside, "keep me"));
    QString dump = crashes + QStringLiteral("/0f1e.dmp");
    if (dumpPlace == QLatin1String("crashes"))
        QVERIFY(writeFile(dump, "MDMP"));
    else if (dumpPlace == QLatin1String("link"))
        QVERIFY(QFile::link(outside, dump));
    else
        dump = outside;
    const QString handOver = crashes + QStringLiteral("/0f1e.handover");
    QString error;
    QVERIFY(CrashProtocol::writeHandOverFile(handOver, dump, QDateTime::currentDateTime(),
                                             {QStringLiteral("line")}, &error));
    if (cut > 0) {
        QFile file(handOver);
        QVERIFY(file.resize(file.size() - cut));
    }

    const QString package = home.filePath(QStringLiteral("out.cdp"));
    const Result result =
        runReporter(home.path(), {QStringLiteral("--save-report"), package,
                                  QString::number(QCoreApplication::applicationPid()), handOver});
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.code, saved ? 0 : 1);
    QCOMPARE(QFile::exists(package), saved);
    QVERIFY(!QFile::exists(handOver));
    // Only a dump of the crash folder that the hand-over named is the reporter's to delete.
    QCOMPARE(QFileInfo::exists(dump) || QFileInfo(dump).isSymLink(),
             dumpPlace != QLatin1String("crashes") || cut > 0);
    QVERIFY(QFile::exists(outside));
    if (saved) {
        QByteArray xml;
        QCOMPARE(packageEntries(package, &xml),
                 (QStringList{QStringLiteral("0f1e.dmp"), QStringLiteral("report.xml")}));
        QCOMPARE(elementText(xml, QStringLiteral("Application")), QStringLiteral("Tavrin Quorvel"));
    }
}

void TestReporterProgram::crashToSavedPackage()
{
    if (CRASH_SANITIZED)
        QSKIP("sanitizers install their own crash handlers: the probe cannot crash into the monitor");
    QTemporaryDir home;
    const QString app = home.filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(app));
    QVERIFY(QFile::copy(QStringLiteral(CRASH_PROBE), app + QStringLiteral("/quorvel_crashprobe")));
    QVERIFY(QFile::copy(QStringLiteral(CRASH_MONITOR), app + QStringLiteral("/tavrin_monitor")));
    // The monitor starts the reporter beside it with the pid and the hand-over file; this
    // one adds the option that saves without a display and keeps what it prints.
    const QString package = home.filePath(QStringLiteral("saved.cdp"));
    QFile script(app + QStringLiteral("/tavrin_reporter"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n\"" REPORTER_PROGRAM "\" --save-report \"" + QFile::encodeName(package) +
                 "\" \"$@\" > \"$(dirname \"$0\")/reporter.tmp\"\n"
                 "echo $? >> \"$(dirname \"$0\")/reporter.tmp\"\n"
                 "mv \"$(dirname \"$0\")/reporter.tmp\" \"$(dirname \"$0\")/reporter.out\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess probe;
    probe.setProcessEnvironment(environment(home.path()));
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(app + QStringLiteral("/quorvel_crashprobe"), {QStringLiteral("segv")});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);

    const QString outputPath = app + QStringLiteral("/reporter.out");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(outputPath), 60000);
    QFile output(outputPath);
    QVERIFY(output.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = output.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("connected"));
    QCOMPARE(lines.value(1), QFile::encodeName(package));
    QCOMPARE(lines.value(2), QByteArray("0"));

    QByteArray xml;
    const QStringList entries = packageEntries(package, &xml);
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries.first().endsWith(QLatin1String(".dmp")));
    QCOMPARE(entries.last(), QStringLiteral("report.xml"));
    QCOMPARE(elementText(xml, QStringLiteral("Application")), QStringLiteral("Tavrin Quorvel"));
    QVERIFY(xml.contains("<Entry>probe line 149</Entry>"));
    // The crash is dealt with: neither the dump nor the hand-over file stays behind.
    QCOMPARE(QDir(crashFolder(home.path())).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestReporterProgram)
#include "tst_reporterprogram.moc"
