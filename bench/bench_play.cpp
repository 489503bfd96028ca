// Playback timing over the real network path: a recording whose universes all change
// every frame is played from namespace B and recorded by quorvel-cli record in namespace
// A. Each frame's recorded time (from the receiver's first frame) is compared with the
// file's time (from its first frame) scaled by the rate: the median and p99 of the
// absolute error, the drift (mean error in the last second minus that in the first),
// frames lost, and the player's CPU. The receiver stamps frames on its 1 ms service
// cadence, so its stamps alone carry up to 1 ms of jitter.
//
// Players: quorvel-cli play at each rate; the recorder's Play to network (its timeline
// player and network output, run without a window by networkoutputplayer) at each rate;
// and, side by side at 1x over sACN, the peer
// (Debian's ola: the same recording exported by quorvel-cli export --format ola, played
// by ola_recorder --playback through olad with its E1.31 output ports patched to the
// universes), when it is installed (bench/peer/install-peer.sh). The peer's CPU is
// ola_recorder's whole life plus olad's over the playback.
//
// Needs root (network namespaces). Usage:
//   bench_play [--seconds 60] [--rates 1,10] [--universes 16] [--fps 44] [--protocol sacn|artnet]
//              [--broadcast] [--errors FILE] [--no-gui] [--no-peer] [--keep]
#include "childprocess.h"
#include "netns.h"
#include "oladaemon.h"
#include "quorvelproject.h"
#include "recordingreader.h"
#include "recordingstore.h"
#include "syntheticrecording.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// A frame's number within the source (its first two channels) and its recorded time.
struct Stamp
{
    quint16 frame = 0;
    qint64 timeNs = 0;
};
using Times = std::vector<std::vector<Stamp>>; // per universe, in recorded order

bool readTimes(const QString& path, int universes, Times* times)
{
    QuorvelProject project(false);
    if (!project.open(path) || !project.store()) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(project.lastError()));
        return false;
    }
    times->assign(size_t(universes), {});
    RecordingReader reader(*project.store());
    if (!reader.rewind(0, std::numeric_limits<qint64>::max()))
        return false;
    StoredRecord record;
    while (reader.next(&record)) {
        if (record.universe < universes)
            (*times)[record.universe].push_back(
                Stamp{quint16(record.values[0] | (record.values[1] << 8)), record.timeNs});
    }
    return true;
}

struct Figures
{
    double medianMs = 0, p99Ms = 0, driftMs = 0, cpuSeconds = 0;
    qint64 frames = 0, lost = 0;
};

// errorsPath, when set, receives a line per frame: expected ms, universe, error ms.
Figures compare(const Times& sent, const Times& got, double rate, const QString& errorsPath)
{
    Figures f;
    // Frames are matched by number, so a lost frame shifts no other; repeats of a frame
    // (keep-alives) count once, at their first arrival.
    struct Match
    {
        size_t universe;
        qint64 sentNs, gotNs;
    };
    std::vector<Match> matches;
    for (size_t u = 0; u < sent.size(); ++u) {
        std::map<quint16, qint64> sentAt;
        for (const Stamp& s : sent[u])
            sentAt.emplace(s.frame, s.timeNs);
        f.frames += qint64(sent[u].size());
        for (const Stamp& g : got[u]) {
            const auto it = sentAt.find(g.frame);
            if (it == sentAt.end())
                continue;
            matches.push_back({u, it->second, g.timeNs});
            sentAt.erase(it);
        }
        f.lost += qint64(sentAt.size());
    }
    if (matches.empty())
        return f;
    // Times count from the earliest frame that arrived, on both sides.
    const Match first = *std::min_element(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.sentNs < b.sentNs || (a.sentNs == b.sentNs && a.gotNs < b.gotNs);
    });
    std::vector<double> errors; // ms, signed
    std::vector<std::pair<qint64, double>> byTime;
    FILE* out = errorsPath.isEmpty() ? nullptr : std::fopen(qPrintable(errorsPath), "w");
    for (const Match& m : matches) {
        const double expected = double(m.sentNs - first.sentNs) / rate;
        const double e = (double(m.gotNs - first.gotNs) - expected) / 1e6;
        errors.push_back(e);
        byTime.emplace_back(qint64(expected), e);
        if (out)
            std::fprintf(out, "%.3f\t%zu\t%.3f\n", expected / 1e6, m.universe, e);
    }
    if (out)
        std::fclose(out);
    std::vector<double> magnitudes;
    for (double e : errors)
        magnitudes.push_back(std::fabs(e));
    std::sort(magnitudes.begin(), magnitudes.end());
    f.medianMs = magnitudes[magnitudes.size() / 2];
    f.p99Ms = magnitudes[std::min(magnitudes.size() - 1, magnitudes.size() * 99 / 100)];
    const qint64 end = std::max_element(byTime.begin(), byTime.end())->first;
    double firstSum = 0, lastSum = 0;
    int firstCount = 0, lastCount = 0;
    for (const auto& [t, e] : byTime) {
        if (t < 1000000000) {
            firstSum += e;
            ++firstCount;
        }
        if (t > end - 1000000000) {
            lastSum += e;
            ++lastCount;
        }
    }
    if (firstCount > 0 && lastCount > 0)
        f.driftMs = lastSum / lastCount - firstSum / firstCount;
    return f;
}

bool waitForText(QProcess& process, const QByteArray& text, int timeoutMs, QByteArray* err)
{
    QElapsedTimer timer;
    timer.start();
    while (!err->contains(text)) {
        if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(100);
        *err += process.readAllStandardError();
    }
    return true;
}

struct Bench
{
    QString cli;
    QString protocol;
    QString numbers; // the recorded universes as the recorder's numbers
    int universes = 16;
    Times sent;
    const NetnsPair* pair = nullptr;
};

// Plays while quorvel-cli record in namespace A stores what arrives; the recorded times.
// play returns the player's CPU seconds, or a negative number when it failed.
bool recordWhile(const Bench& b, const QString& received, const std::function<double()>& play, Times* got,
                 double* cpu)
{
    QProcess recorder;
    recorder.start("ip", {"netns", "exec", b.pair->nameA(), b.cli, "record", "-p", b.protocol, "-u",
                          b.numbers, "-i", b.pair->vethA(), "-o", received, "--force"});
    QByteArray err;
    if (!waitForText(recorder, "Waiting for data", 10000, &err)) {
        std::fprintf(stderr, "recorder did not start: %s\n", err.constData());
        return false;
    }
    *cpu = play();
    QThread::msleep(300);
    recorder.terminate(); // SIGTERM: stop and save
    if (!recorder.waitForFinished(60000) || recorder.exitCode() != 0) {
        std::fprintf(stderr, "recorder failed: %s\n", recorder.readAllStandardError().constData());
        return false;
    }
    return *cpu >= 0 && readTimes(received, b.universes, got);
}

void report(const QString& who, const Figures& f)
{
    std::printf("%s: %lld frames, %lld lost; error median %.3f ms, p99 %.3f ms, drift %.3f ms; player cpu "
                "%.2f s\n",
                qPrintable(who), static_cast<long long>(f.frames), static_cast<long long>(f.lost), f.medianMs,
                f.p99Ms, f.driftMs, f.cpuSeconds);
}

void results(const QString& what, const Figures& f)
{
    const QByteArray w = what.toUtf8();
    std::printf("RESULT\tplay\t%s: median error ms\t%.3f\t-\t-\t<= 0.5\n", w.constData(), f.medianMs);
    std::printf("RESULT\tplay\t%s: p99 error ms\t%.3f\t-\t-\t<= 2\n", w.constData(), f.p99Ms);
    std::printf("RESULT\tplay\t%s: drift ms\t%.3f\t-\t-\t<= 1\n", w.constData(), std::fabs(f.driftMs));
    std::printf("RESULT\tplay\t%s: frames lost\t%lld\t-\t-\t0\n", w.constData(),
                static_cast<long long>(f.lost));
    std::printf("RESULT\tplay\t%s: player cpu s\t%.2f\t-\t-\t-\n", w.constData(), f.cpuSeconds);
}

void compared(const QString& what, const Figures& ours, const Figures& peer)
{
    const QByteArray w = what.toUtf8();
    const auto line = [&](const char* measure, double a, double b, const char* target) {
        std::printf("RESULT\tplay\t%s: %s (vs ola)\t%.3f\t%.3f\t%s\t%s\n", w.constData(), measure, a, b,
                    b != 0 ? qPrintable(QString::number(a / b, 'f', 2)) : "-", target);
    };
    line("median error ms", ours.medianMs, peer.medianMs, "<= 0.5");
    line("p99 error ms", ours.p99Ms, peer.p99Ms, "<= 2");
    line("drift ms", std::fabs(ours.driftMs), std::fabs(peer.driftMs), "<= 1");
    line("frames lost", double(ours.lost), double(peer.lost), "0");
    line("player cpu s", ours.cpuSeconds, peer.cpuSeconds, "-");
}

// The source knows no protocol, so its show numbers the universes from 0; the peer sends
// its universe n as E1.31 universe n, so they are renumbered from 1, as an sACN
// recording's would be. Lines are "<universe> <values>" and "<delay ms>" after the title.
bool renumberShow(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    for (int i = 1; i < lines.size(); ++i) {
        const int space = lines[i].indexOf(' ');
        if (space > 0)
            lines[i] = QByteArray::number(lines[i].left(space).toInt() + 1) + lines[i].mid(space);
    }
    return ChildProcess::writeFile(path, lines.join('\n'));
}

// The peer plays the source, exported to its show format, at its only rate (1x).
bool playPeer(const Bench& b, const QString& source, const QString& folder, const QString& errorsPath,
              Figures* figures)
{
    const std::optional<OlaDaemon::User> user = OlaDaemon::findUser();
    if (!user) {
        std::printf("peer: ola is not installed (bench/peer/install-peer.sh); skipped\n");
        return true;
    }
    const QString dir = folder + QStringLiteral("/peer");
    const QString show = dir + QStringLiteral("/show");
    QDir().mkpath(dir);
    if (ChildProcess::run({b.cli, "export", source, "--format", "ola", "-o", show}) != 0) {
        std::fprintf(stderr, "export --format ola failed\n");
        return false;
    }
    ::chmod(qPrintable(show), 0644);
    if (!renumberShow(show)) {
        std::fprintf(stderr, "cannot renumber %s\n", qPrintable(show));
        return false;
    }
    OlaDaemon olad(*user, b.pair->nameB(), dir);
    if (!olad.start(b.universes, OlaDaemon::Ports::Output, QLatin1String(NetnsPair::addressB))) {
        std::fprintf(stderr, "%s\n", qPrintable(olad.error()));
        return false;
    }
    QStringList list;
    for (int u = 1; u <= b.universes; ++u)
        list << QString::number(u);
    std::printf("peer: ola %s; ola_recorder --playback SHOW --universes %s through olad (E1.31 output ports "
                "1-%d patched) in namespace B\n",
                OlaDaemon::version().constData(), qPrintable(list.join(',')), b.universes);
    Times got;
    double cpu = 0;
    const auto play = [&]() {
        const double olad0 = olad.cpuSeconds();
        const pid_t player = ChildProcess::spawn(
            olad.asPeer() + QStringList{"ola_recorder", "--playback", show, "--universes", list.join(',')},
            QString(), dir + QStringLiteral("/player.log"));
        rusage usage{};
        const int code = ChildProcess::waitExit(player, 600000, &usage);
        if (code != 0) {
            std::fprintf(stderr, "ola_recorder --playback failed (%d; log %s/player.log)\n", code,
                         qPrintable(dir));
            return -1.0;
        }
        return ChildProcess::cpuSeconds(usage) + olad.cpuSeconds() - olad0;
    };
    if (!recordWhile(b, folder + QStringLiteral("/received-peer.tvcap"), play, &got, &cpu))
        return false;
    *figures = compare(b.sent, got, 1.0, errorsPath);
    figures->cpuSeconds = cpu;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"seconds", "Length of the recording.", "s", "60"});
    parser.addOption({"rates", "Playback rates.", "list", "1,10"});
    parser.addOption({"universes", "Universes.", "n", "16"});
    parser.addOption({"fps", "Frames per second per universe.", "n", "44"});
    parser.addOption({"protocol", "artnet or sacn.", "p", "sacn"});
    parser.addOption({"broadcast", "Art-Net: send by broadcast, not to the polled nodes."});
    parser.addOption(
        {"errors", "Write every frame's error to FILE-RATE.tsv (the peer's to FILE-peer.tsv).", "file"});
    parser.addOption({"no-gui", "Do not run the recorder's Play to network."});
    parser.addOption({"no-peer", "Do not run the peer player."});
    parser.addOption({"keep", "Keep the recordings and the peer's files, and print where."});
    parser.process(app);
    const int seconds = parser.value("seconds").toInt();
    const int fps = parser.value("fps").toInt();
    Bench b;
    b.universes = parser.value("universes").toInt();
    b.protocol = parser.value("protocol");
    b.cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/quorvel-cli");

    if (!NetnsPair::haveRoot()) {
        std::printf("bench_play: skipped, %s\n", qPrintable(NetnsPair::skipReason()));
        return 0;
    }
    QTemporaryDir dir;
    dir.setAutoRemove(!parser.isSet("keep"));
    if (parser.isSet("keep"))
        std::printf("files kept in %s\n", qPrintable(dir.path()));
    // The peer's own user reads its show file below it.
    ::chmod(qPrintable(dir.path()), 0755);
    const QString source = dir.filePath(QStringLiteral("source.tvcap"));
    // Frames are told apart by their number, so it must not wrap.
    const qint64 frames = std::min<qint64>(qint64(fps) * seconds, 65536);
    if (!SyntheticRecording::writeFile(source, b.universes, fps, frames,
                                       SyntheticRecording::Pattern::NumberedFrames)) {
        std::fprintf(stderr, "cannot write the source recording\n");
        return 1;
    }
    if (!readTimes(source, b.universes, &b.sent))
        return 1;
    NetnsPair pair;
    if (!pair.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(pair.error()));
        return 1;
    }
    b.pair = &pair;
    // Recorded universe numbers: sACN shows index + 1.
    b.numbers = b.protocol == QLatin1String("sacn") ? QStringLiteral("1-%1").arg(b.universes)
                                                    : QStringLiteral("0-%1").arg(b.universes - 1);
    std::printf("play: %d universes x %d fps x %d s, %s, %s\n", b.universes, fps, seconds,
                qPrintable(b.protocol), qPrintable(b.cli));

    std::optional<Figures> oursAtOne;
    const QString guiPlayer = QCoreApplication::applicationDirPath() + QStringLiteral("/networkoutputplayer");
    for (const QString& rateText : parser.value("rates").split(',')) {
        const double rate = rateText.toDouble();
        const auto play = [&]() {
            QStringList args{"ip", "netns",    "exec", pair.nameB(), b.cli,    "play",   source,
                             "-p", b.protocol, "-i",   pair.vethB(), "--rate", rateText, "-q"};
            if (parser.isSet("broadcast"))
                args << "--broadcast";
            const pid_t player = ChildProcess::spawn(args, QString(), QString());
            rusage usage{};
            if (ChildProcess::waitExit(player, seconds * 2000 / int(std::max(1.0, rate)) + 30000, &usage) !=
                0) {
                std::fprintf(stderr, "play failed\n");
                return -1.0;
            }
            return ChildProcess::cpuSeconds(usage);
        };
        Times got;
        double cpu = 0;
        if (!recordWhile(b, dir.filePath(QStringLiteral("received-%1.tvcap").arg(rateText)), play, &got,
                         &cpu))
            return 1;
        const QString errorsPath = parser.isSet("errors")
                                       ? QStringLiteral("%1-%2.tsv").arg(parser.value("errors"), rateText)
                                       : QString();
        Figures f = compare(b.sent, got, rate, errorsPath);
        f.cpuSeconds = cpu;
        report(QStringLiteral("rate %1x").arg(rateText), f);
        results(QStringLiteral("%1 %2x").arg(b.protocol, rateText), f);
        if (rate == 1.0)
            oursAtOne = f;

        if (parser.isSet("no-gui"))
            continue;
        const auto playGui = [&]() {
            const pid_t player =
                ChildProcess::spawn({"ip", "netns", "exec", pair.nameB(), guiPlayer, source, "--protocol",
                                     b.protocol, "--interface", pair.vethB(), "--rate", rateText},
                                    QString(), QString());
            rusage usage{};
            if (ChildProcess::waitExit(player, seconds * 2000 / int(std::max(1.0, rate)) + 30000, &usage) !=
                0) {
                std::fprintf(stderr, "networkoutputplayer failed\n");
                return -1.0;
            }
            return ChildProcess::cpuSeconds(usage);
        };
        Times gotGui;
        if (!recordWhile(b, dir.filePath(QStringLiteral("received-gui-%1.tvcap").arg(rateText)), playGui,
                         &gotGui, &cpu))
            return 1;
        Figures g = compare(b.sent, gotGui, rate,
                            errorsPath.isEmpty()
                                ? QString()
                                : QStringLiteral("%1-gui-%2.tsv").arg(parser.value("errors"), rateText));
        g.cpuSeconds = cpu;
        report(QStringLiteral("Play to network %1x").arg(rateText), g);
        results(QStringLiteral("Play to network %1 %2x").arg(b.protocol, rateText), g);
    }
    if (parser.isSet("no-peer") || b.protocol != QLatin1String("sacn") || !oursAtOne) {
        std::printf("peer: not run (it is compared at 1x over sACN)\n");
        return 0;
    }
    Figures peer;
    if (!playPeer(b, source, dir.path(),
                  parser.isSet("errors") ? parser.value("errors") + QStringLiteral("-peer.tsv") : QString(),
                  &peer))
        return 1;
    if (peer.frames > 0) {
        report(QStringLiteral("peer (ola) 1x"), peer);
        compared(QStringLiteral("sacn 1x"), *oursAtOne, peer);
    }
    return 0;
}
