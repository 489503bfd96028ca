// The recorder's start-up and memory, against a bare Qt window program (barewindow) built
// in the same tree and started the same way.
//
// Start-up: from starting the process to the X server mapping its main window; the two
// programs alternate, and the medians of --runs starts are compared. Resident memory
// (VmRSS): the recorder idle on its welcome page against the bare window, then with a
// recording of --minutes open (--universes universes whose values change in every frame at
// --fps, saved once by this program), read once it has stopped growing.
//
// Both programs run with their own settings, data, cache and runtime folders and no feed.
// Needs an X display; without DISPLAY it runs itself under xvfb-run.
//
// Usage: bench_gui [--runs 7] [--minutes 30] [--universes 4] [--fps 44] [--folder /tmp]
#include "mapwatcher.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "syntheticrecording.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

const char* const kRecorder = QUORVEL_GUI_PATH;
const char* const kBareWindow = BAREWINDOW_PATH;
constexpr int kMapTimeoutMs = 60000;

// VmRSS of a process in kB, -1 once it has gone.
qint64 residentKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Everything below folder, hidden files included: the working folder as it grows.
qint64 treeBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Settings, data, cache and runtime folders under one folder, and a settings file that
// switches the feed off.
QProcessEnvironment privateEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList parts{QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("cache"),
                            QStringLiteral("run")};
    const QStringList keys{QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
                           QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_RUNTIME_DIR")};
    for (int i = 0; i < parts.size(); ++i) {
        const QString path = home + QLatin1Char('/') + parts[i];
        QDir().mkpath(path);
        env.insert(keys[i], path);
    }
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home + QStringLiteral("/config/Tavrin"));
    QFile settings(home + QStringLiteral("/config/Tavrin/Quorvel.conf"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[" QUORVEL_VERSION "]\nNotifications\\FeedUrl=\n");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

// One started program whose window is shown; ends it when destroyed.
class ShownProgram
{
public:
    ShownProgram(MapWatcher& watcher, const QProcessEnvironment& env, const QString& program,
                 const QByteArray& title, const QStringList& arguments = {})
    {
        watcher.discardPending();
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        m_process.start(program, arguments);
        if (m_process.waitForStarted() && watcher.waitForMap(title, kMapTimeoutMs))
            m_shownMs = double(timer.nsecsElapsed()) / 1e6;
    }
    ~ShownProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ShownProgram(const ShownProgram&) = delete;
    ShownProgram& operator=(const ShownProgram&) = delete;

    // Milliseconds from the start to the shown window, negative when it never showed.
    double shownMs() const { return m_shownMs; }
    qint64 pid() const { return m_process.processId(); }

    // The resident memory once it, and the size of the files under `folder` (where an
    // opened recording is unpacked), have changed by less than 1% for three seconds (at
    // most `timeoutS` seconds), in kB.
    qint64 settledResidentKb(const QString& folder, int timeoutS) const
    {
        QElapsedTimer timer;
        timer.start();
        qint64 last = residentKb(pid());
        qint64 lastBytes = treeBytes(folder);
        QElapsedTimer steady;
        steady.start();
        const auto moved = [](qint64 before, qint64 now) { return std::abs(now - before) * 100 > before; };
        while (timer.elapsed() < qint64(timeoutS) * 1000) {
            QThread::msleep(250);
            const qint64 now = residentKb(pid());
            const qint64 bytes = treeBytes(folder);
            if (now < 0)
                return -1;
            if (moved(last, now) || moved(lastBytes, bytes)) {
                last = now;
                lastBytes = bytes;
                steady.restart();
            } else if (steady.elapsed() >= 3000) {
                return now;
            }
        }
        return last;
    }

private:
    QProcess m_process;
    double m_shownMs = -1;
};

// Without a display the benchmark runs itself again under xvfb-run. -noreset: the server
// would otherwise reset whenever a measured program ends, and the next start would wait
// for it or fail to connect.
int rerunUnderXvfb(char** argv)
{
    setenv("QUORVEL_BENCH_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x800x24 -nolisten tcp -noreset")};
    for (char** a = argv; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "bench_gui: no DISPLAY and no xvfb-run\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QUORVEL_BENCH_XVFB"))
        return rerunUnderXvfb(argv);

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_gui"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Starts of each program."),
                                        QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption minutesOption(QStringLiteral("minutes"),
                                           QStringLiteral("Length of the open recording."),
                                           QStringLiteral("minutes"), QStringLiteral("30"));
    const QCommandLineOption universesOption(QStringLiteral("universes"),
                                             QStringLiteral("Universes of the open recording."),
                                             QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"), QStringLiteral("Frames per second."),
                                       QStringLiteral("fps"), QStringLiteral("44"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Folder for the files."),
                                          QStringLiteral("folder"), QDir::tempPath());
    parser.addOptions({runsOption, minutesOption, universesOption, fpsOption, folderOption});
    parser.process(app);
    const int runs = parser.value(runsOption).toInt();
    const double minutes = parser.value(minutesOption).toDouble();
    const int universes = parser.value(universesOption).toInt();
    const int fps = parser.value(fpsOption).toInt();
    if (runs <= 0 || minutes <= 0 || universes <= 0 || universes > kUniverseCount || fps <= 0) {
        std::fprintf(stderr, "bench_gui: bad arguments\n");
        return 2;
    }

    QTemporaryDir tmp(parser.value(folderOption) + QStringLiteral("/guibench-XXXXXX"));
    if (!tmp.isValid())
        return 1;
    // Our own working folder goes there too, not into the user's data.
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("bench-data")).toUtf8());
    const QString home = tmp.filePath(QStringLiteral("home"));
    const QProcessEnvironment env = privateEnvironment(home);

    MapWatcher watcher;
    if (!watcher.isOpen()) {
        std::fprintf(stderr, "bench_gui: cannot open the X display\n");
        return 1;
    }

    // The first start of each fills the caches (and makes the recorder's settings); not timed.
    {
        ShownProgram warm(watcher, env, QString::fromUtf8(kBareWindow), "barewindow");
    }
    {
        ShownProgram warm(watcher, env, QString::fromUtf8(kRecorder), "Quorvel");
    }
    std::vector<double> ours, bare;
    qint64 idleKb = -1, bareKb = -1;
    for (int run = 0; run < runs; ++run) {
        {
            ShownProgram b(watcher, env, QString::fromUtf8(kBareWindow), "barewindow");
            if (b.shownMs() < 0) {
                std::fprintf(stderr, "bench_gui: the bare window did not show\n");
                return 1;
            }
            bare.push_back(b.shownMs());
            if (run == 0)
                bareKb = b.settledResidentKb(home, 30);
        }
        ShownProgram q(watcher, env, QString::fromUtf8(kRecorder), "Quorvel");
        if (q.shownMs() < 0) {
            std::fprintf(stderr, "bench_gui: the recorder's window did not show\n");
            return 1;
        }
        ours.push_back(q.shownMs());
        if (run == 0)
            idleKb = q.settledResidentKb(home, 30);
        std::printf("run %d: recorder %.1f ms, bare window %.1f ms\n", run + 1, ours.back(), bare.back());
        std::fflush(stdout);
    }

    const qint64 frames = qint64(minutes * 60 * fps);
    const QString file = tmp.filePath(QStringLiteral("long.tvcap"));
    QElapsedTimer timer;
    timer.start();
    if (!SyntheticRecording::writeFile(file, universes, fps, frames, SyntheticRecording::Pattern::BusyShow)) {
        std::fprintf(stderr, "bench_gui: cannot write the recording\n");
        return 1;
    }
    std::printf("recording: %d universes x %lld frames (%.1f min at %d fps), %.0f MB, written in %.1f s\n",
                universes, static_cast<long long>(frames), minutes, fps,
                double(QFileInfo(file).size()) / 1048576, double(timer.elapsed()) / 1000);
    qint64 openKb = -1;
    {
        ShownProgram q(watcher, env, QString::fromUtf8(kRecorder), "Quorvel", {file});
        openKb = q.shownMs() < 0 ? -1 : q.settledResidentKb(home, 600);
    }

    const double oursMs = median(ours), bareMs = median(bare);
    std::printf("RESULT\tgui\tstart-up to shown window median ms (vs bare Qt window)\t%.1f\t%.1f\t%.2f\t-\n",
                oursMs, bareMs, oursMs / bareMs);
    std::printf("RESULT\tgui\tresident memory idle MB (vs bare Qt window)\t%.1f\t%.1f\t%.2f\t-\n",
                double(idleKb) / 1024, double(bareKb) / 1024, double(idleKb) / double(bareKb));
    std::printf(
        "RESULT\tgui\tresident memory with a %g-minute recording open MB (vs idle)\t%.1f\t%.1f\t%.2f\t-\n",
        minutes, double(openKb) / 1024, double(idleKb) / 1024, double(openKb) / double(idleKb));
    return 0;
}
