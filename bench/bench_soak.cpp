// A show night without a restart: the recorder and quorvel-cli, side by side for an hour,
// against a sender of 16 sACN universes at 44 fps whose every channel changes every frame.
//
// The recorder's engine and window run in this process (offscreen), driven through their
// commands: New Recording of the 16 universes, record, stop, trim, save, close, open the
// saved file, play it to the network at 10x to the end, close. Meanwhile quorvel-cli runs
// record / play back to back in the same namespace. Every sample interval the benchmark
// keeps the recorder's resident memory, descriptors, threads, CPU, working folders and
// the GUI thread's responsiveness (the delay of a posted no-op event); after each cycle it
// checks the saved file against the sender's pattern (no frame lost or doubled, values at
// random times). Then quorvel-cli records once for the longest time a recording may run,
// at 16 x 44 fps and at 16 x 1000 fps.
//
// Needs root (network namespaces). Usage:
//   bench_soak [--cycles 12] [--minutes 5] [--long-minutes 30] [--sample-seconds 10]
//              [--quick] [--log FOLDER] [--no-cli] [--no-long | --long-only] [--long-fps 44,1000]
// --quick: 3 cycles of 30 s, long recordings of 10 s, samples every 5 s (for CI; under 3
// minutes). Exits 1 on a leak (memory growth, descriptors, threads or working folders) or
// a lost, doubled or wrong frame; the other targets are reported.
#include "clisoak.h"
#include "countcheck.h"
#include "guisoak.h"
#include "netns.h"
#include "networkinterfaces.h"
#include "processsample.h"
#include "responsivenessprobe.h"
#include "soakreport.h"

#include "dmxtypes.h"
#include "quorvelproject.h"
#include "recordconditions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <net/if.h>
#include <thread>
#include <unistd.h>

namespace {

// The checks run in a child process so that the recorder's measured memory is its own.
CountCheck checkInChild(const QString& path, int firstIndex, const QString& workingFolder = QString())
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--check"), path, QString::number(firstIndex), workingFolder});
    // On the GUI thread the wait runs its event loop: blocked, it would count as the
    // recorder's own unresponsiveness.
    bool ended = false;
    if (QThread::currentThread() == qApp->thread()) {
        QEventLoop loop;
        QObject::connect(&child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        if (child.state() != QProcess::NotRunning)
            loop.exec();
        ended = child.state() == QProcess::NotRunning;
    } else {
        ended = child.waitForFinished(600000);
    }
    if (!ended) {
        CountCheck c;
        c.error = QStringLiteral("the check of %1 did not end").arg(path);
        return c;
    }
    return CountCheck::fromJson(child.readAllStandardOutput());
}

QProcess* startSender(const NetnsPair& pair, int first, int fps)
{
    auto* sender = new QProcess;
    sender->setStandardOutputFile(QProcess::nullDevice());
    sender->start(QStringLiteral("ip"),
                  {QStringLiteral("netns"), QStringLiteral("exec"), pair.nameA(),
                   QCoreApplication::applicationDirPath() + QStringLiteral("/dmxsender"),
                   QStringLiteral("--from"), QString::fromLatin1(NetnsPair::addressA),
                   QStringLiteral("--universes"), QStringLiteral("16"), QStringLiteral("--first"),
                   QString::number(first), QStringLiteral("--fps"), QString::number(fps),
                   QStringLiteral("--pattern"), QStringLiteral("count"), QStringLiteral("--seconds"),
                   QStringLiteral("0")});
    sender->waitForStarted(10000);
    return sender;
}

void stopSender(QProcess* sender)
{
    sender->terminate();
    if (!sender->waitForFinished(5000)) {
        sender->kill();
        sender->waitForFinished(5000);
    }
    delete sender;
}

} // namespace

int main(int argc, char** argv)
{
    // A child that checks one saved file: --check FILE FIRST_INDEX [WORKING_FOLDER].
    if (argc >= 4 && qstrcmp(argv[1], "--check") == 0) {
        QCoreApplication app(argc, argv);
        registerDmxMetaTypes();
        const CountCheck c =
            checkCountRecording(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt(),
                                argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString());
        std::printf("%s\n", c.toJson().constData());
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The recorder's working folders, settings and saved files stay in a folder of the run.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quorvel-soak-XXXXXX"));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    QApplication app(argc, argv);
    registerDmxMetaTypes();
    registerConditionMetaTypes();

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("cycles"), QStringLiteral("Recorder cycles."), QStringLiteral("n"),
                      QStringLiteral("12")});
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("Recording per cycle."), QStringLiteral("m"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("long-minutes"), QStringLiteral("The long quorvel-cli recordings."),
                      QStringLiteral("m"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("sample-seconds"), QStringLiteral("Sample interval."),
                      QStringLiteral("s"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("quick"), QStringLiteral("3 cycles of 30 s, long recordings of 10 s.")});
    parser.addOption({QStringLiteral("log"), QStringLiteral("Report folder."), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("no-cli"), QStringLiteral("Only the recorder's cycles.")});
    parser.addOption({QStringLiteral("no-long"), QStringLiteral("No long quorvel-cli recordings.")});
    parser.addOption({QStringLiteral("long-only"), QStringLiteral("Only the long quorvel-cli recordings.")});
    parser.addOption({QStringLiteral("long-fps"),
                      QStringLiteral("Rates of the long recordings: 44, 1000 or both."),
                      QStringLiteral("list"), QStringLiteral("44,1000")});
    parser.process(app);
    const bool quick = parser.isSet(QStringLiteral("quick"));
    const bool longOnly = parser.isSet(QStringLiteral("long-only"));
    const bool withLong = !parser.isSet(QStringLiteral("no-long"));
    const QStringList longRates = parser.value(QStringLiteral("long-fps")).split(QLatin1Char(','));
    const int cycles = longOnly ? 0 : quick ? 3 : parser.value(QStringLiteral("cycles")).toInt();
    const double cycleSeconds = quick ? 30 : parser.value(QStringLiteral("minutes")).toDouble() * 60;
    const double longSeconds = quick ? 10 : parser.value(QStringLiteral("long-minutes")).toDouble() * 60;
    const double sampleSeconds = quick ? 5 : parser.value(QStringLiteral("sample-seconds")).toDouble();
    const QString log = parser.isSet(QStringLiteral("log"))
                            ? parser.value(QStringLiteral("log"))
                            : QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../bench-logs/soak-") +
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!NetnsPair::haveRoot()) {
        std::printf("bench_soak: SKIP, %s\n", qPrintable(NetnsPair::skipReason()));
        return 0;
    }
    if ((cycles < 1 && !longOnly) || cycleSeconds <= 0 || longSeconds <= 0 || sampleSeconds <= 0) {
        std::fprintf(stderr,
                     "bench_soak: cycles, minutes, long minutes and sample seconds must be positive\n");
        return 2;
    }
    QDir().mkpath(log);
    NetnsPair pair;
    if (!pair.create()) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(pair.error()));
        return 1;
    }
    QProcess* sender = startSender(pair, 1, 44);

    // The recorder lives in namespace B: its interface list and sockets are made there.
    NetnsScope inB(pair.nameB());
    // The interface table was read before the namespace existed.
    NetworkInterfaceTable::instance().reload();
    const int interfaceIndex = int(if_nametoindex(qPrintable(pair.vethB())));
    QElapsedTimer clock;
    clock.start();
    const QString files = home.path() + QStringLiteral("/files");
    QDir().mkpath(files);

    // quorvel-cli beside the window, in its own thread: the same hour, then the long runs.
    std::vector<CliRun> cliRuns;
    CliSoak::Options cliOptions;
    cliOptions.cli = QStringLiteral(QUORVEL_CLI_PATH);
    cliOptions.recorderNetns = pair.nameB();
    cliOptions.interfaceName = pair.vethB();
    cliOptions.folder = files;
    cliOptions.sampleSeconds = sampleSeconds;
    cliOptions.clock = &clock;
    cliOptions.check = [](const QString& path, int firstIndex) { return checkInChild(path, firstIndex); };
    QProcessEnvironment cliEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        cliEnvironment.insert(QLatin1String(name),
                              home.path() + QStringLiteral("/cli-") + QLatin1String(name));
    cliOptions.environment = cliEnvironment;
    CliSoak cliSoak(cliOptions);
    std::atomic<bool> cliDone{parser.isSet(QStringLiteral("no-cli"))};
    std::atomic<bool> guiDone{cycles == 0};
    std::thread cliThread;
    if (!cliDone) {
        cliThread = std::thread([&] {
            // Back to back for as long as the window's cycles run, at least as many times.
            for (int k = 1; k <= cycles || !guiDone; ++k)
                cliRuns.push_back(cliSoak.run(QStringLiteral("cli-%1").arg(k), QStringLiteral("1-16"), 0,
                                              cycleSeconds, true));
            if (!withLong) {
                cliDone = true;
                return;
            }
            if (longRates.contains(QStringLiteral("44")))
                cliRuns.push_back(
                    cliSoak.run(QStringLiteral("long-44"), QStringLiteral("1-16"), 0, longSeconds, false));
            if (longRates.contains(QStringLiteral("1000"))) {
                QProcess* fast = startSender(pair, 17, 1000);
                cliRuns.push_back(cliSoak.run(QStringLiteral("long-1000"), QStringLiteral("17-32"), 16,
                                              longSeconds, false));
                stopSender(fast);
            }
            cliDone = true;
        });
    }

    GuiSoak::Options guiOptions;
    guiOptions.interfaceIndex = interfaceIndex;
    guiOptions.recordSeconds = cycleSeconds;
    guiOptions.folder = files;
    guiOptions.settingsFile = home.path() + QStringLiteral("/recorder.ini");
    guiOptions.check = [](const QString& path, const QString& workingFolder) {
        return checkInChild(path, 0, workingFolder);
    };
    std::vector<GuiCycle> guiCycles;
    std::vector<GuiSample> samples;
    if (cycles > 0) {
        GuiSoak gui(guiOptions);
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            GuiSample s;
            s.at = double(clock.elapsed()) / 1000;
            s.process = sampleProcess(::getpid());
            s.workingFolders = countEntries(QuorvelProject::workingFoldersRoot());
            s.p99Ms = quantile(gui.takeWindow(), 0.99);
            s.phase = int(gui.phase());
            samples.push_back(s);
        });
        sampler.start(int(sampleSeconds * 1000));
        for (int k = 1; k <= cycles; ++k) {
            guiCycles.push_back(gui.runCycle(k));
            const GuiCycle& c = guiCycles.back();
            std::printf("cycle %d: %.1f s, rss %.1f MB, fds %d, threads %d, p99 %.1f/%.1f ms, %s%s\n", k,
                        c.seconds, double(c.after.rssKb) / 1024, c.after.fds, c.after.threads,
                        c.recordingP99Ms, c.playingP99Ms, qPrintable(c.check.text()),
                        c.errors.isEmpty()
                            ? ""
                            : qPrintable(QStringLiteral(", ") + c.errors.join(QStringLiteral("; "))));
            QStringList steps;
            for (const auto& [name, ms] : c.stepMaxMs)
                steps << QStringLiteral("%1 %2").arg(name).arg(ms, 0, 'f', 0);
            std::printf("  longest no-op delay per step (ms): %s\n",
                        qPrintable(steps.join(QStringLiteral(", "))));
            std::fflush(stdout);
        }
    }
    guiDone = true;
    waitUntil([&] { return cliDone.load(); }, std::numeric_limits<int>::max());
    if (cliThread.joinable())
        cliThread.join();
    stopSender(sender);

    const SoakTargets targets = judge(guiCycles, cliRuns);
    const QString report = reportText(guiCycles, cliRuns, targets);
    std::printf("\n%s\n%s", qPrintable(report), qPrintable(resultLines(guiCycles, cliRuns)));
    QFile reportFile(log + QStringLiteral("/report.txt"));
    if (reportFile.open(QIODevice::WriteOnly | QIODevice::Text))
        reportFile.write(report.toUtf8());
    const QStringList written = writePlots(log, samples, cliSoak.samples());
    std::printf("\nreport and plots: %s\n",
                qPrintable((QStringList{reportFile.fileName()} + written).join(QStringLiteral(", "))));
    return targets.leakFree() && targets.nothingLost ? 0 : 1;
}
