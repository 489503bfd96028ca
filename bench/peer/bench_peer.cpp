// Peer comparison on the same work: the sACN streams of one sender recorded by the peer
// (Debian's ola: olad with its E1.31 input ports patched to the universes, recording with
// ola_recorder) and by quorvel-cli record. Every run gets its own pair of network
// namespaces; the sender (dmxsender, beside this program) runs in B, the recorder in A.
//
// Cases, each of every universe at 44 fps unless said: every frame changing as in a busy show
// (a few dozen channels fade, one counts); every value random in every frame (the worst case
// for compression); constant values, at the full and at half the duration (a change-only
// file must not grow with time); the busy show at 1000 fps as a stress.
// Measured per run: frames sent, frames stored (the show file's frame lines; the records of
// "quorvel-cli info --json"), loss, datagrams the kernel dropped at a full socket buffer,
// CPU seconds of the recording processes (olad over the run plus ola_recorder's whole life,
// against quorvel-cli's whole life including its save) per thousand frames sent, and the
// file's bytes per minute of sending.
//
// The peer refuses to run as root: it runs as its own system user with a configuration
// folder of its own that this program writes (every plugin but E1.31 and Art-Net disabled;
// the files are printed). Needs root and the peer (bench/peer/install-peer.sh); without
// either it says so and measures nothing. Usage:
//   bench_peer [--seconds 60] [--stress-seconds 30] [--stress-fps 1000] [--fps 44]
//              [--universes 16] [--cases fade,random,constant,stress] [--repeat 1]
//              [--folder /tmp] [--keep]
// With --repeat N every case runs N times, the recorders alternating; the ratios then
// compare the median runs (by CPU per frame) and the loss is the worst of all runs. On a
// shared virtual machine single runs of either recorder vary by a factor of two.
#include "childprocess.h"
#include "netns.h"
#include "oladaemon.h"
#include "proccpu.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSenderAddress = "198.18.0.2";
constexpr const char* kRecorderAddress = "198.18.0.1";

using ChildProcess::isRunning;
using ChildProcess::spawn;
using ChildProcess::waitExit;
using ChildProcess::writeFile;

// ---- measurements ---------------------------------------------------------------------

struct Sender
{
    bool ok = false;
    qint64 sent = 0;
    qint64 failed = 0;
    qint64 lateUs = 0;
    qint64 lateFrames = 0;
    double elapsed = 0;
    bool realtime = false;
};

Sender runSender(const QString& sender, const QString& ns, int universes, int fps, double secs,
                 const QString& pattern)
{
    Sender s;
    QStringList args{QStringLiteral("ip"),
                     QStringLiteral("netns"),
                     QStringLiteral("exec"),
                     ns,
                     sender,
                     QStringLiteral("--from"),
                     QLatin1String(kSenderAddress),
                     QStringLiteral("--universes"),
                     QString::number(universes),
                     QStringLiteral("--fps"),
                     QString::number(fps),
                     QStringLiteral("--seconds"),
                     QString::number(secs),
                     QStringLiteral("--pattern"),
                     pattern,
                     QStringLiteral("--rt")};
    QByteArray out;
    if (ChildProcess::run(args, &out, int(secs * 1000) + 120000) != 0) {
        std::fprintf(stderr, "sender failed: %s\n", out.constData());
        return s;
    }
    long long sent = 0, failed = 0, late = 0, lateFrames = 0;
    int rt = 0;
    s.ok = std::sscanf(out.constData(), "sent %lld failed %lld late %lld elapsed %lf rt %d lateframes %lld",
                       &sent, &failed, &late, &s.elapsed, &rt, &lateFrames) == 6;
    s.sent = sent;
    s.failed = failed;
    s.lateUs = late;
    s.lateFrames = lateFrames;
    s.realtime = rt != 0;
    return s;
}

// Datagrams the kernel of a namespace dropped because a socket's buffer was full.
qint64 socketDrops(const QString& ns)
{
    return udpCounters(ns).value("RcvbufErrors", -1);
}

bool makePair(NetnsPair& pair, int universes)
{
    if (!pair.create()) {
        std::fprintf(stderr, "cannot create the namespaces: %s\n", qPrintable(pair.error()));
        return false;
    }
    // The peer joins every universe's group on one socket; the default allows 20.
    return pair.exec(pair.nameA(),
                     {QStringLiteral("sysctl"), QStringLiteral("-qw"),
                      QStringLiteral("net.ipv4.igmp_max_memberships=%1").arg(std::max(64, universes + 8))}) ==
           0;
}

struct Run
{
    bool ok = false;
    QString error;
    Sender sender;
    qint64 stored = 0;
    qint64 drops = 0;
    double cpu = 0;            // recording processes, seconds
    double cpuExtra = 0;       // the peer's ola_recorder share of cpu
    double cpuBeforeSave = -1; // ours: cpu until the stop signal, so without the save
    qint64 bytes = 0;
    double load0 = 0, load1 = 0;

    qint64 lost() const { return sender.sent + sender.failed - stored; }
    double cpuPerKiloFrame() const { return sender.sent ? cpu * 1000.0 / double(sender.sent) : 0; }
    double recordingCpuPerKiloFrame() const
    {
        return sender.sent && cpuBeforeSave >= 0 ? cpuBeforeSave * 1000.0 / double(sender.sent) : 0;
    }
    double mbPerMinute() const
    {
        return sender.elapsed > 0 ? double(bytes) / 1048576.0 * 60.0 / sender.elapsed : 0;
    }
};

// The run with the median CPU per frame stands for the case; its loss and drops are the
// worst of all runs, so a repeat can hide no loss.
Run summarise(std::vector<Run> runs)
{
    std::vector<Run> ok;
    for (const Run& r : runs)
        if (r.ok)
            ok.push_back(r);
    if (ok.empty())
        return runs.empty() ? Run() : runs.front();
    std::sort(ok.begin(), ok.end(),
              [](const Run& a, const Run& b) { return a.cpuPerKiloFrame() < b.cpuPerKiloFrame(); });
    Run median = ok[ok.size() / 2];
    for (const Run& r : ok) {
        if (r.lost() > median.lost()) {
            median.stored = r.stored;
            median.sender.sent = r.sender.sent;
            median.sender.failed = r.sender.failed;
        }
        median.drops = std::max(median.drops, r.drops);
    }
    return median;
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

struct Setup
{
    QString work;   // a temporary folder that the peer's user can enter
    QString sender; // dmxsender
    QString cli;    // quorvel-cli
    OlaDaemon::User peer;
    int universes = 16;
    bool keep = false;
};

QString universeCsv(int universes)
{
    QStringList list;
    for (int u = 1; u <= universes; ++u)
        list << QString::number(u);
    return list.join(QLatin1Char(','));
}

// Counts the universe lines ("<universe> <values>") of a show file; the delay lines
// between them hold one number.
qint64 showFrames(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 frames = 0;
    bool counted = false;
    bool firstLine = true; // "OLA Show"
    std::vector<char> buffer(1 << 20);
    qint64 n;
    while ((n = f.read(buffer.data(), qint64(buffer.size()))) > 0) {
        for (qint64 i = 0; i < n; ++i) {
            const char c = buffer[size_t(i)];
            if (c == '\n') {
                counted = false;
                firstLine = false;
            } else if (c == ' ' && !counted && !firstLine) {
                ++frames;
                counted = true;
            }
        }
    }
    return frames;
}

Run runPeer(const Setup& s, const QString& name, int fps, double secs, const QString& pattern)
{
    Run r;
    NetnsPair pair;
    if (!makePair(pair, s.universes)) {
        r.error = QStringLiteral("namespaces");
        return r;
    }
    const QString dir = s.work + QStringLiteral("/peer-") + name;
    OlaDaemon olad(s.peer, pair.nameA(), dir);
    if (!olad.start(s.universes, OlaDaemon::Ports::Input, QLatin1String(kRecorderAddress))) {
        r.error = olad.error();
        return r;
    }
    const QString show = dir + QStringLiteral("/show");
    const pid_t recorder =
        spawn(olad.asPeer() + QStringList{QStringLiteral("ola_recorder"), QStringLiteral("--record"), show,
                                          QStringLiteral("--universes"), universeCsv(s.universes)},
              dir + QStringLiteral("/recorder.out"), dir + QStringLiteral("/recorder.log"));
    QThread::msleep(1000); // registers for the universes
    if (!isRunning(recorder)) {
        r.error = QStringLiteral("ola_recorder ended early (log %1/recorder.log)").arg(dir);
        return r;
    }
    r.load0 = loadAverage();
    const qint64 drops0 = socketDrops(pair.nameA());
    const double oladCpu0 = olad.cpuSeconds();
    r.sender = runSender(s.sender, pair.nameB(), s.universes, fps, secs, pattern);
    QThread::msleep(1000); // the last frames drain
    const double oladCpu = olad.cpuSeconds() - oladCpu0;
    r.drops = socketDrops(pair.nameA()) - drops0;
    r.load1 = loadAverage();
    ::kill(recorder, SIGINT);
    rusage ru{};
    const int code = waitExit(recorder, 300000, &ru);
    olad.stop();
    r.cpu = oladCpu + ChildProcess::cpuSeconds(ru);
    r.cpuExtra = ChildProcess::cpuSeconds(ru);
    r.stored = showFrames(show);
    r.bytes = QFileInfo(show).size();
    r.ok = r.sender.ok && code == 0 && r.stored >= 0;
    if (!r.ok)
        r.error = QStringLiteral("ola_recorder exit %1 (log %2/recorder.log)").arg(code).arg(dir);
    if (!s.keep)
        QFile::remove(show);
    return r;
}

Run runOurs(const Setup& s, const QString& name, int fps, double secs, const QString& pattern)
{
    Run r;
    NetnsPair pair;
    if (!makePair(pair, s.universes)) {
        r.error = QStringLiteral("namespaces");
        return r;
    }
    // A private home: working folders and settings stay in the benchmark's folder.
    const QString dir = s.work + QStringLiteral("/ours-") + name;
    for (const char* sub : {"config", "data", "cache", "runtime"})
        QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(sub));
    ::chmod((dir + QStringLiteral("/runtime")).toLocal8Bit().constData(), 0700);
    const QString file = dir + QStringLiteral("/recording.tvcap");
    const QString log = dir + QStringLiteral("/record.log");
    const QStringList env{QStringLiteral("env"),
                          QStringLiteral("HOME=") + dir,
                          QStringLiteral("XDG_CONFIG_HOME=") + dir + QStringLiteral("/config"),
                          QStringLiteral("XDG_DATA_HOME=") + dir + QStringLiteral("/data"),
                          QStringLiteral("XDG_CACHE_HOME=") + dir + QStringLiteral("/cache"),
                          QStringLiteral("XDG_RUNTIME_DIR=") + dir + QStringLiteral("/runtime")};
    const pid_t cli = spawn(
        QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), pair.nameA()} +
            env +
            QStringList{s.cli, QStringLiteral("record"), QStringLiteral("--protocol"), QStringLiteral("sacn"),
                        QStringLiteral("--universes"), QStringLiteral("1-%1").arg(s.universes),
                        QStringLiteral("--interface"), pair.vethA(), QStringLiteral("--output"), file},
        dir + QStringLiteral("/record.out"), log);
    bool ready = false;
    for (int i = 0; i < 150 && !ready && isRunning(cli); ++i) {
        QThread::msleep(100);
        QFile f(log);
        ready = f.open(QIODevice::ReadOnly) && f.readAll().contains("Waiting for data");
    }
    if (!ready) {
        r.error = QStringLiteral("quorvel-cli did not start (log %1)").arg(log);
        if (isRunning(cli)) {
            ::kill(cli, SIGKILL);
            waitExit(cli, 10000);
        }
        return r;
    }
    QThread::msleep(1000); // as long as the peer's recorder gets
    r.load0 = loadAverage();
    const qint64 drops0 = socketDrops(pair.nameA());
    r.sender = runSender(s.sender, pair.nameB(), s.universes, fps, secs, pattern);
    QThread::msleep(1000);
    r.drops = socketDrops(pair.nameA()) - drops0;
    r.load1 = loadAverage();
    r.cpuBeforeSave = procStatCpuSeconds(QStringLiteral("/proc/%1/stat").arg(cli));
    ::kill(cli, SIGINT);
    rusage ru{};
    const int code = waitExit(cli, 600000, &ru);
    r.cpu = ChildProcess::cpuSeconds(ru);
    r.bytes = QFileInfo(file).size();
    QByteArray info;
    if (code == 0 && ChildProcess::run({QStringLiteral("env"), QStringLiteral("HOME=") + dir,
                                        QStringLiteral("XDG_DATA_HOME=") + dir + QStringLiteral("/data"),
                                        QStringLiteral("XDG_CONFIG_HOME=") + dir + QStringLiteral("/config"),
                                        s.cli, QStringLiteral("info"), file, QStringLiteral("--json")},
                                       &info, 300000) == 0) {
        for (const QJsonValue& u :
             QJsonDocument::fromJson(info).object().value(QStringLiteral("universes")).toArray())
            r.stored += qint64(u.toObject().value(QStringLiteral("records")).toDouble());
        r.ok = r.sender.ok;
    } else {
        r.error = QStringLiteral("quorvel-cli exit %1 (log %2)").arg(code).arg(log);
    }
    if (!s.keep)
        QFile::remove(file);
    return r;
}

void printHeader()
{
    std::printf("%-32s %-8s %9s %9s %8s %7s %6s %8s %10s %12s %8s %7s %11s\n", "case", "recorder", "sent",
                "stored", "lost", "loss%", "drops", "cpu s", "cpu s/kfr", "file bytes", "MB/min", "late ms",
                "load");
}

void printRun(const QString& label, const char* who, const Run& r, bool constantOurs)
{
    if (!r.ok) {
        std::printf("%-32s %-8s failed: %s\n", qPrintable(label), who, qPrintable(r.error));
        return;
    }
    const QByteArray lost = constantOurs ? QByteArray("-") : QByteArray::number(r.lost());
    const QByteArray loss =
        constantOurs ? QByteArray("-")
                     : QByteArray::number(
                           100.0 * double(r.lost()) / double(std::max<qint64>(1, r.sender.sent)), 'f', 3);
    std::printf("%-32s %-8s %9lld %9lld %8s %7s %6lld %8.2f %10.4f %12lld %8.2f %7.1f %5.2f-%-5.2f\n",
                qPrintable(label), who, static_cast<long long>(r.sender.sent),
                static_cast<long long>(r.stored), lost.constData(), loss.constData(),
                static_cast<long long>(r.drops), r.cpu, r.cpuPerKiloFrame(), static_cast<long long>(r.bytes),
                r.mbPerMinute(), double(r.sender.lateUs) / 1000.0, r.load0, r.load1);
    std::fflush(stdout);
}

// One machine-readable line for scripts/bench.sh.
void result(const QString& measure, const QString& figure, const QString& baseline, const QString& ratio,
            const QString& target)
{
    std::printf("RESULT\tpeer\t%s\t%s\t%s\t%s\t%s\n", qPrintable(measure), qPrintable(figure),
                qPrintable(baseline), qPrintable(ratio), qPrintable(target));
}

QString ratioText(double ours, double peer)
{
    return peer > 0 ? QString::number(ours / peer, 'f', 3) : QStringLiteral("-");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("quorvel-cli record against olad + ola_recorder on sACN."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(
        QStringLiteral("seconds"), QStringLiteral("Seconds of the 44 fps runs (constant also at half)."),
        QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption stressSecondsOption(QStringLiteral("stress-seconds"),
                                                 QStringLiteral("Seconds of the stress runs."),
                                                 QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption stressFpsOption(QStringLiteral("stress-fps"),
                                             QStringLiteral("Frame rate of the stress runs."),
                                             QStringLiteral("fps"), QStringLiteral("1000"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"), QStringLiteral("Frame rate of the other runs."),
                                       QStringLiteral("fps"), QStringLiteral("44"));
    const QCommandLineOption universesOption(QStringLiteral("universes"), QStringLiteral("Universes."),
                                             QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("Folder for the recordings and configurations."),
                                          QStringLiteral("path"), QDir::tempPath());
    const QCommandLineOption keepOption(QStringLiteral("keep"),
                                        QStringLiteral("Keep the files, logs and configurations."));
    const QCommandLineOption casesOption(
        QStringLiteral("cases"),
        QStringLiteral(
            "Cases to run: fade (every frame changing like a busy show), random (every value random "
            "in every frame), constant (at the full and at half the duration), stress."),
        QStringLiteral("list"), QStringLiteral("fade,random,constant,stress"));
    const QCommandLineOption repeatOption(
        QStringLiteral("repeat"), QStringLiteral("Runs of each case and recorder (medians compared)."),
        QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({secondsOption, stressSecondsOption, stressFpsOption, fpsOption, universesOption,
                       folderOption, keepOption, casesOption, repeatOption});
    parser.process(app);

    if (!NetnsPair::haveRoot()) {
        std::printf("bench_peer needs root (network namespaces); nothing measured.\n");
        return 0;
    }
    const std::optional<OlaDaemon::User> peerUser = OlaDaemon::findUser();
    if (!peerUser) {
        std::printf("bench_peer: the peer (olad, ola_recorder and the olad user) is not installed; run "
                    "bench/peer/install-peer.sh. Nothing measured.\n");
        return 0;
    }
    Setup s;
    s.peer = *peerUser;
    s.universes = parser.value(universesOption).toInt();
    s.keep = parser.isSet(keepOption);
    s.sender = QCoreApplication::applicationDirPath() + QStringLiteral("/dmxsender");
    s.cli = QStringLiteral(QUORVEL_CLI_PATH);
    const double secs = parser.value(secondsOption).toDouble();
    const double stressSecs = parser.value(stressSecondsOption).toDouble();
    const int fps = parser.value(fpsOption).toInt();
    const int stressFps = parser.value(stressFpsOption).toInt();
    const int repeat = parser.value(repeatOption).toInt();
    if (secs <= 0 || stressSecs <= 0 || fps <= 0 || stressFps <= 0 || s.universes <= 0 || s.universes > 512 ||
        repeat < 1) {
        std::fprintf(stderr, "bad options\n");
        return 2;
    }
    for (const QString& program : {s.sender, s.cli}) {
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "%s is missing; build first\n", qPrintable(program));
            return 1;
        }
    }
    QTemporaryDir tmp(parser.value(folderOption) + QStringLiteral("/peerbench-XXXXXX"));
    tmp.setAutoRemove(!s.keep);
    if (!tmp.isValid())
        return 1;
    s.work = tmp.path();
    // The peer's user enters it to reach its own folder.
    ::chmod(s.work.toLocal8Bit().constData(), 0755);

    const QByteArray version = OlaDaemon::version();
    std::printf(
        "peer: ola %s (olad + ola_recorder) as user olad; ours: quorvel-cli record; sACN, %d universes\n",
        version.constData(), s.universes);
    std::printf("olad --config-dir CONF --no-http --no-register-with-dns-sd --log-level 2 in namespace A "
                "(198.18.0.1), with CONF holding:\n");
    QStringList off;
    for (const auto& file :
         OlaDaemon::configuration(s.universes, OlaDaemon::Ports::Input, QLatin1String(kRecorderAddress))) {
        if (file.second == "enabled = false\n") {
            off << file.first;
            continue;
        }
        std::printf("  %s:\n", qPrintable(file.first));
        for (const QByteArray& line : file.second.trimmed().split('\n'))
            std::printf("    %s\n", line.constData());
    }
    std::printf("  and \"enabled = false\" in each of %s\n", qPrintable(off.join(QStringLiteral(", "))));
    std::printf("ola_recorder --record FILE --universes %s; stopped by SIGINT 1 s after the sender ends\n",
                qPrintable(universeCsv(s.universes)));
    std::printf("quorvel-cli record --protocol sacn --universes 1-%d --interface VETH --output FILE; stopped "
                "by SIGINT 1 s after the sender ends (it then saves)\n",
                s.universes);
    std::printf(
        "sender: dmxsender in namespace B (198.18.0.2), SCHED_FIFO, paced by absolute deadlines; fade: 48 "
        "channels of each universe move by -4..4 and one counts, every frame; random: every value "
        "random, every frame; constant: the same values, only the sequence number moves\n");
    std::printf("cpu: olad over the run plus ola_recorder's whole life, against quorvel-cli's whole life "
                "with its save; drops: datagrams dropped at a full socket buffer; for constant data ours "
                "stores one record per universe, so its loss shows only as drops\n\n");
    printHeader();

    struct Case
    {
        QString key;
        QString pattern;
        int fps;
        double secs;
        QString label;
    };
    const QString size = QStringLiteral("%1x").arg(s.universes);
    QList<Case> cases;
    const QStringList wanted = parser.value(casesOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto add = [&](const QString& key, const QString& pattern, int caseFps, double caseSecs) {
        if (wanted.contains(key) ||
            (key == QLatin1String("constant-half") && wanted.contains(QStringLiteral("constant"))))
            cases.append({key, pattern, caseFps, caseSecs,
                          QStringLiteral("%1%2 %3%4 %5s")
                              .arg(key == QLatin1String("stress") ? QStringLiteral("stress ") : QString(),
                                   pattern, size)
                              .arg(caseFps)
                              .arg(caseSecs)});
    };
    add(QStringLiteral("fade"), QStringLiteral("fade"), fps, secs);
    add(QStringLiteral("random"), QStringLiteral("random"), fps, secs);
    add(QStringLiteral("constant"), QStringLiteral("constant"), fps, secs);
    add(QStringLiteral("constant-half"), QStringLiteral("constant"), fps, secs / 2);
    add(QStringLiteral("stress"), QStringLiteral("fade"), stressFps, stressSecs);
    std::map<QString, std::pair<Run, Run>> runs;
    for (const Case& c : cases) {
        std::vector<Run> peers, ourRuns;
        for (int k = 0; k < repeat; ++k) {
            // Alternating, so that a change in the machine's load hits both alike.
            peers.push_back(runPeer(s, c.key, c.fps, c.secs, c.pattern));
            printRun(c.label, "ola", peers.back(), false);
            ourRuns.push_back(runOurs(s, c.key, c.fps, c.secs, c.pattern));
            printRun(c.label, "quorvel", ourRuns.back(), c.pattern == QLatin1String("constant"));
        }
        runs[c.key] = {summarise(peers), summarise(ourRuns)};
        if (repeat > 1) {
            printRun(c.label + QStringLiteral(" median"), "ola", runs[c.key].first, false);
            printRun(c.label + QStringLiteral(" median"), "quorvel", runs[c.key].second,
                     c.pattern == QLatin1String("constant"));
        }
    }
    std::printf("\n");

    const auto both = [&runs](const QString& key) {
        const auto& p = runs[key];
        return p.first.ok && p.second.ok;
    };
    const auto cpuLine = [&](const QString& key, const QString& what) {
        if (!both(key))
            return;
        const auto& [peer, ours] = runs[key];
        result(what + QStringLiteral(": cpu s per 1000 frames"),
               QString::number(ours.cpuPerKiloFrame(), 'f', 4),
               QString::number(peer.cpuPerKiloFrame(), 'f', 4),
               ratioText(ours.cpuPerKiloFrame(), peer.cpuPerKiloFrame()), QStringLiteral("<= 0.333"));
        // For insight: ours up to the stop, without the save's compression.
        result(what + QStringLiteral(": cpu s per 1000 frames, ours without the save"),
               QString::number(ours.recordingCpuPerKiloFrame(), 'f', 4),
               QString::number(peer.cpuPerKiloFrame(), 'f', 4),
               ratioText(ours.recordingCpuPerKiloFrame(), peer.cpuPerKiloFrame()), QStringLiteral("-"));
    };
    const auto bytesLine = [&](const QString& key, const QString& what, const QString& target) {
        if (!both(key))
            return;
        const auto& [peer, ours] = runs[key];
        result(what + QStringLiteral(": MB per minute"), QString::number(ours.mbPerMinute(), 'f', 3),
               QString::number(peer.mbPerMinute(), 'f', 3), ratioText(ours.mbPerMinute(), peer.mbPerMinute()),
               target);
    };
    const auto lossLine = [&](const QString& key, const QString& what, bool always) {
        if (!both(key))
            return;
        const auto& [peer, ours] = runs[key];
        result(what + QStringLiteral(": frames lost of %1").arg(ours.sender.sent),
               QString::number(ours.lost()), QString::number(peer.lost()), QStringLiteral("-"),
               always ? QStringLiteral("0") : QStringLiteral("0 where the peer loses 0"));
    };
    const QString constant = QStringLiteral("constant %1%2").arg(size).arg(fps);
    const QString stress = QStringLiteral("stress fade %1%2").arg(size).arg(stressFps);
    for (const QString& pattern : {QStringLiteral("fade"), QStringLiteral("random")}) {
        const QString what = QStringLiteral("%1 %2%3").arg(pattern, size).arg(fps);
        lossLine(pattern, what, false);
        cpuLine(pattern, what);
        bytesLine(pattern, what, QStringLiteral("<= 0.200"));
    }
    if (both(QStringLiteral("constant"))) {
        const auto& [peer, ours] = runs[QStringLiteral("constant")];
        result(constant + QStringLiteral(": socket drops (ours) / frames lost (peer)"),
               QString::number(ours.drops), QString::number(peer.lost()), QStringLiteral("-"),
               QStringLiteral("0 where the peer loses 0"));
    }
    cpuLine(QStringLiteral("constant"), constant);
    bytesLine(QStringLiteral("constant"), constant, QStringLiteral("-"));
    if (both(QStringLiteral("constant")) && both(QStringLiteral("constant-half"))) {
        const auto& full = runs[QStringLiteral("constant")];
        const auto& half = runs[QStringLiteral("constant-half")];
        const double ourGrowth =
            half.second.bytes > 0 ? double(full.second.bytes) / double(half.second.bytes) : 0;
        const double peerGrowth =
            half.first.bytes > 0 ? double(full.first.bytes) / double(half.first.bytes) : 0;
        result(constant + QStringLiteral(": file bytes %1 s / %2 s (%3 / %4 bytes ours)")
                              .arg(secs)
                              .arg(secs / 2)
                              .arg(full.second.bytes)
                              .arg(half.second.bytes),
               QString::number(ourGrowth, 'f', 3), QString::number(peerGrowth, 'f', 3),
               ratioText(ourGrowth, peerGrowth), QStringLiteral("1.000 (no growth)"));
    }
    lossLine(QStringLiteral("stress"), stress, true);
    cpuLine(QStringLiteral("stress"), stress);
    bytesLine(QStringLiteral("stress"), stress, QStringLiteral("<= 0.200"));
    for (const Case& c : cases) {
        const auto& [peer, ours] = runs[c.key];
        if (!peer.ok || !ours.ok)
            result(c.label, QStringLiteral("failed"),
                   peer.ok ? QStringLiteral("ok") : QStringLiteral("failed"), QStringLiteral("-"),
                   QStringLiteral("-"));
    }
    if (s.keep)
        std::printf("files kept in %s\n", qPrintable(s.work));
    return 0;
}
