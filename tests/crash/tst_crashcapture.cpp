#include "sharedclientinfo.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

// Crashes a small program that starts the crash services like the recorder, then checks
// the dump with the system's tools and the hand-off through the monitor.
class TestCrashCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void crashLeavesReadableDump_data();
    void crashLeavesReadableDump();
    void monitorHandsCrashToReporter_data();
    void monitorHandsCrashToReporter();
    void normalExitLeavesNothingBehind();
    void startupGoesOnWithoutMonitor_data();
    void startupGoesOnWithoutMonitor();
    void handlerUsesOnlyAsyncSignalSafeCalls();

private:
    struct Run
    {
        QProcess::ExitStatus status = QProcess::NormalExit;
        int code = -1;
        qint64 pid = 0;
        qint64 elapsedMs = 0;
        QString output;
    };
    Run runProbe(const QString& program, const QString& mode, const QString& cacheHome);
    static QString crashFolder(const QString& cacheHome)
    {
        return cacheHome + QStringLiteral("/Tavrin/Quorvel/crashes");
    }
    static QStringList dumps(const QString& cacheHome)
    {
        return QDir(crashFolder(cacheHome)).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    }
    // Runs a tool with closed input and a time-out; an empty result with *skip set
    // means the tool cannot run here.
    static QString runTool(const QString& program, const QStringList& arguments, int* exitCode);
    static bool segmentExists(qint64 pid)
    {
        QSharedMemory memory(SharedClientInfo::keyFor(pid));
        if (!memory.attach())
            return false;
        memory.detach();
        return true;
    }
    static void removeSegment(qint64 pid) { SharedClientInfo::removeLeftovers(pid); }
    QString prepareAppFolder(const QString& base, bool withMonitor, bool withReporter);

    QString m_lldbMissing;
    QString m_obj2yamlMissing;
};

QString TestCrashCapture::runTool(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        *exitCode = -1;
        return QString();
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        *exitCode = -2;
        return QString::fromLocal8Bit(process.readAll());
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    return QString::fromLocal8Bit(process.readAll());
}

void TestCrashCapture::initTestCase()
{
    if (CRASH_SANITIZED)
        QSKIP("sanitizers install their own crash handlers and run-time calls");
    int code = 0;
    runTool(QStringLiteral("lldb"), {QStringLiteral("--version")}, &code);
    if (code != 0)
        m_lldbMissing = QStringLiteral("lldb cannot run here (install Debian's lldb)");
    runTool(QStringLiteral("obj2yaml"), {QStringLiteral("--version")}, &code);
    if (code != 0)
        m_obj2yamlMissing = QStringLiteral("obj2yaml cannot run here (install Debian's llvm)");
}

TestCrashCapture::Run TestCrashCapture::runProbe(const QString& program, const QString& mode,
                                                 const QString& cacheHome)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.crash.debug=true"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.setWorkingDirectory(cacheHome);
    Run run;
    QElapsedTimer clock;
    clock.start();
    probe.start(program, {mode});
    if (!probe.waitForStarted(10000))
        return run;
    run.pid = probe.processId();
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished(5000);
    }
    run.elapsedMs = clock.elapsed();
    run.status = probe.exitStatus();
    run.code = probe.exitCode();
    run.output = QString::fromLocal8Bit(probe.readAll());
    return run;
}

QString TestCrashCapture::prepareAppFolder(const QString& base, bool withMonitor, bool withReporter)
{
    const QString folder = base + QStringLiteral("/app");
    QDir().mkpath(folder);
    QFile::copy(QStringLiteral(CRASH_PROBE), folder + QStringLiteral("/quorvel_crashprobe"));
    if (withMonitor)
        QFile::copy(QStringLiteral(CRASH_MONITOR), folder + QStringLiteral("/tavrin_monitor"));
    if (withReporter) {
        // Stands in for the reporter: keeps its arguments and a copy of the hand-over
        // file, which the real reporter deletes once read.
        QFile script(folder + QStringLiteral("/tavrin_reporter"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "cp \"$2\" \"$here/handover.copy\"\n"
                     "printf '%s\\n%s\\n' \"$1\" \"$2\" > \"$here/args.tmp\"\n"
                     "mv \"$here/args.tmp\" \"$here/reporter.args\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

void TestCrashCapture::crashLeavesReadableDump_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("function");

    QTest::newRow("null pointer") << QStringLiteral("segv") << int(SIGSEGV)
                                  << QStringLiteral("crashProbeSegv");
    QTest::newRow("abort") << QStringLiteral("abort") << int(SIGABRT) << QStringLiteral("crashProbeAbort");
    QTest::newRow("second thread") << QStringLiteral("thread") << int(SIGSEGV)
                                   << QStringLiteral("crashProbeOnThread");
}

void TestCrashCapture::crashLeavesReadableDump()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(QString, function);

    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    // Run in place: no monitor beside it or above it, so the handler works alone.
    const Run run = runProbe(QStringLiteral(CRASH_PROBE), mode, cache.path());
    QCOMPARE(run.status, QProcess::CrashExit);
    QCOMPARE(run.code, signal);
    QVERIFY2(run.output.contains(QStringLiteral("Internal crash dump generation")), qPrintable(run.output));

    const QStringList found = dumps(cache.path());
    QCOMPARE(found.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}\\.dmp$")).match(found.first()).hasMatch());
    const QString dump = crashFolder(cache.path()) + QLatin1Char('/') + found.first();
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(dump).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(crashFolder(cache.path())).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    removeSegment(run.pid);

    if (!m_obj2yamlMissing.isEmpty())
        QSKIP(qPrintable(m_obj2yamlMissing));
    int code = 0;
    const QString yaml = runTool(QStringLiteral("obj2yaml"), {dump}, &code);
    QVERIFY2(code == 0, qPrintable(yaml.left(2000)));
    for (const char* stream : {"ThreadList", "ModuleList", "MemoryList", "Exception", "SystemInfo",
                               "LinuxMaps", "LinuxProcStatus", "LinuxCMDLine"})
        QVERIFY2(yaml.contains(QLatin1String(stream)), stream);

    if (!m_lldbMissing.isEmpty())
        QSKIP(qPrintable(m_lldbMissing));
    const QString backtrace =
        runTool(QStringLiteral("lldb"),
                {QStringLiteral("--no-lldbinit"), QStringLiteral("--batch"), QStringLiteral("-c"), dump,
                 QStringLiteral("-o"), QStringLiteral("thread backtrace")},
                &code);
    QVERIFY2(code != -2, "lldb did not finish in time");
    const QString stopReason = QStringLiteral("stop reason = signal ") +
                               (signal == SIGSEGV ? QStringLiteral("SIGSEGV") : QStringLiteral("SIGABRT"));
    QVERIFY2(backtrace.contains(stopReason), qPrintable(backtrace));
    QVERIFY2(backtrace.contains(QStringLiteral("`") + function), qPrintable(backtrace));
}

void TestCrashCapture::monitorHandsCrashToReporter_data()
{
    QTest::addColumn<bool>("withReporter");
    QTest::newRow("reporter present") << true;
    QTest::newRow("reporter missing") << false;
}

void TestCrashCapture::monitorHandsCrashToReporter()
{
    QFETCH(bool, withReporter);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString app = prepareAppFolder(base.path(), true, withReporter);
    const QString cache = base.path() + QStringLiteral("/cache");
    QVERIFY(QDir().mkpath(cache));

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Run run = runProbe(app + QStringLiteral("/quorvel_crashprobe"), QStringLiteral("segv"), cache);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(run.status, QProcess::CrashExit);
    QCOMPARE(run.code, int(SIGSEGV));
    QVERIFY2(run.output.contains(QStringLiteral("Registered with crash dump server")),
             qPrintable(run.output));

    const QStringList found = dumps(cache);
    QCOMPARE(found.size(), 1);
    const QString dump = crashFolder(cache) + QLatin1Char('/') + found.first();

    if (!withReporter) {
        // The monitor logs the missing reporter, keeps the dump and releases the
        // crashed process's facts, which nobody else would.
        QTRY_VERIFY_WITH_TIMEOUT(!segmentExists(run.pid), 20000);
        QVERIFY(QFile::exists(dump));
        QCOMPARE(QDir(crashFolder(cache)).entryList(QDir::Files), QStringList{found.first()});
        return;
    }

    const QString argsPath = app + QStringLiteral("/reporter.args");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsPath), 20000);
    QFile argsFile(argsPath);
    QVERIFY(argsFile.open(QIODevice::ReadOnly));
    const QStringList args =
        QString::fromUtf8(argsFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(args.size(), 2);
    QCOMPARE(args.at(0), QString::number(run.pid));
    QCOMPARE(QFileInfo(args.at(1)).absolutePath(), crashFolder(cache));

    // Read back as the reporter reads it: a default-version stream.
    QFile handOver(app + QStringLiteral("/handover.copy"));
    QVERIFY(handOver.open(QIODevice::ReadOnly));
    QDataStream stream(&handOver);
    QString dumpPath;
    QDateTime crashTime;
    QStringList outputLog;
    stream >> dumpPath >> crashTime >> outputLog;
    QCOMPARE(stream.status(), QDataStream::Ok);
    QCOMPARE(dumpPath, dump);
    QVERIFY2(crashTime.toMSecsSinceEpoch() >= before - 1000 && crashTime.toMSecsSinceEpoch() <= after + 1000,
             qPrintable(crashTime.toString(Qt::ISODateWithMs)));
    QCOMPARE(outputLog.size(), 100);
    QVERIFY2(outputLog.first().endsWith(QStringLiteral("probe line 50")), qPrintable(outputLog.first()));
    QVERIFY2(outputLog.last().endsWith(QStringLiteral("probe line 149")), qPrintable(outputLog.last()));

    // The crashed process's facts outlive it, for the reporter to read.
    {
        SharedClientInfo info;
        QVERIFY(info.open(run.pid));
        QCOMPARE(SharedClientInfo::readText(info.data(), SharedClientInfo::ApplicationName),
                 QStringLiteral("Quorvel"));
        QCOMPARE(SharedClientInfo::readText(info.data(), SharedClientInfo::ProductName),
                 QStringLiteral("Tavrin Quorvel"));
        QCOMPARE(SharedClientInfo::readVersion(info.data()), VersionNumber(1, 0, 2));
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9a-f]{4,}(-dirty)?|unknown)$"))
                    .match(SharedClientInfo::readText(info.data(), SharedClientInfo::BuildIdentifier))
                    .hasMatch());
    }
    removeSegment(run.pid);
    QVERIFY(!segmentExists(run.pid));
}

void TestCrashCapture::normalExitLeavesNothingBehind()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString app = prepareAppFolder(base.path(), true, true);
    const QString cache = base.path() + QStringLiteral("/cache");
    QVERIFY(QDir().mkpath(cache));

    const Run run = runProbe(app + QStringLiteral("/quorvel_crashprobe"), QStringLiteral("run"), cache);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.code, 0);
    QVERIFY2(run.output.contains(QStringLiteral("Registered with crash dump server")),
             qPrintable(run.output));

    QVERIFY(dumps(cache).isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("/dev/shm/sem.semaphore_QuorvelCrashServices_%1").arg(run.pid)));
    QVERIFY(!segmentExists(run.pid));
    // The monitor ends once the connection closes, and its socket with it.
    const auto socketListed = [&run] {
        QFile table(QStringLiteral("/proc/net/unix"));
        return table.open(QIODevice::ReadOnly) &&
               table.readAll().contains(QStringLiteral("@QuorvelCrashServices/%1\n").arg(run.pid).toLatin1());
    };
    QTRY_VERIFY_WITH_TIMEOUT(!socketListed(), 10000);
    QVERIFY(!QFile::exists(app + QStringLiteral("/reporter.args")));
}

void TestCrashCapture::startupGoesOnWithoutMonitor_data()
{
    QTest::addColumn<bool>("silentMonitor");
    QTest::newRow("no monitor") << false;
    QTest::newRow("monitor that never answers") << true;
}

void TestCrashCapture::startupGoesOnWithoutMonitor()
{
    QFETCH(bool, silentMonitor);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString app = prepareAppFolder(base.path(), false, false);
    if (silentMonitor) {
        QFile script(app + QStringLiteral("/tavrin_monitor"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const Run run = runProbe(app + QStringLiteral("/quorvel_crashprobe"), QStringLiteral("run"), base.path());
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.code, 0);
    QVERIFY2(run.output.contains(QStringLiteral("Internal crash dump generation")), qPrintable(run.output));
    // The wait is 2 s at most; the bound leaves room for a loaded machine.
    QVERIFY2(run.elapsedMs < 15000, qPrintable(QString::number(run.elapsedMs)));
}

void TestCrashCapture::handlerUsesOnlyAsyncSignalSafeCalls()
{
    // Async-signal-safe by POSIX, plus syscall() (used for gettid) and what the compiler
    // itself may reference.
    static const QSet<QString> allowed = {
        QStringLiteral("_GLOBAL_OFFSET_TABLE_"),
        QStringLiteral("__stack_chk_fail"),
        QStringLiteral("__errno_location"),
        QStringLiteral("clock_gettime"),
        QStringLiteral("close"),
        QStringLiteral("fsync"),
        QStringLiteral("memcmp"),
        QStringLiteral("memcpy"),
        QStringLiteral("memmove"),
        QStringLiteral("memset"),
        QStringLiteral("nanosleep"),
        QStringLiteral("open"),
        QStringLiteral("open64"),
        QStringLiteral("poll"),
        QStringLiteral("pwrite"),
        QStringLiteral("pwrite64"),
        QStringLiteral("raise"),
        QStringLiteral("read"),
        QStringLiteral("recv"),
        QStringLiteral("send"),
        QStringLiteral("sigaction"),
        QStringLiteral("strlen"),
        QStringLiteral("syscall"),
        QStringLiteral("uname"),
        QStringLiteral("write"),
    };
    const QStringList objects =
        QStringLiteral(CRASH_SIGNAL_OBJECTS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QVERIFY(!objects.isEmpty());
    for (const QString& object : objects) {
        int code = 0;
        const QString output = runTool(QStringLiteral("nm"), {QStringLiteral("-u"), object}, &code);
        QVERIFY2(code == 0, qPrintable(output));
        QStringList symbols;
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString symbol =
                line.simplified().section(QLatin1Char(' '), -1).section(QLatin1Char('@'), 0, 0);
            if (!allowed.contains(symbol))
                symbols << symbol;
        }
        QVERIFY2(symbols.isEmpty(),
                 qPrintable(object + QStringLiteral(" calls ") + symbols.join(QLatin1Char(' '))));
        QVERIFY(output.contains(QStringLiteral("sigaction")));
    }
}

QTEST_GUILESS_MAIN(TestCrashCapture)
#include "tst_crashcapture.moc"
