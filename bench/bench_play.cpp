// Playback timing over the real network path: quorvel-cli play sends a recording whose
// universes all change every frame from namespace B, and quorvel-cli record stores it in
// namespace A. Each frame's recorded time (from the receiver's first frame) is compared
// with the file's time (from its first frame) scaled by the rate: the median and p99 of
// the absolute error, the drift (mean error in the last second minus that in the first),
// frames lost, and the player's CPU. The receiver stamps frames on its 1 ms service
// cadence, so its stamps alone carry up to 1 ms of jitter.
//
// Needs root (network namespaces). Usage:
//   bench_play [--seconds 60] [--rates 1,10] [--universes 16] [--fps 44] [--protocol sacn|artnet]
#include "netns.h"
#include "quorvelproject.h"
#include "recordingreader.h"
#include "recordingsettings.h"
#include "recordingstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

using Times = std::vector<std::vector<qint64>>; // per universe, recorded times in ns

// Every universe changes every frame: a counting channel and a moving one.
bool writeSource(const QString& path, int universes, int fps, int seconds)
{
    QuorvelProject project(true);
    RecordingSettings settings;
    settings.protocol = DmxProtocol::None; // a chain without a source: written directly
    for (int u = 0; u < universes; ++u)
        settings.universes.set(u);
    project.startRecording(settings);
    RecordingStore* store = project.store();
    if (!store || !store->open(true))
        return false;
    std::array<quint8, 512> v{};
    const qint64 frames = qint64(fps) * seconds;
    for (qint64 k = 0; k < frames; ++k) {
        const qint64 t = k * 1000000000 / fps;
        for (int u = 0; u < universes; ++u) {
            v.fill(0);
            v[0] = quint8(k);
            v[1] = quint8(k >> 8);
            v[size_t(2 + (k + u) % 500)] = 255;
            store->writeFrame(UniverseIndex(u), v.data(), 512, t);
        }
    }
    project.stopRecording();
    store->flush();
    project.setDescription(QStringLiteral("Play benchmark"));
    return project.save(path);
}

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
            (*times)[record.universe].push_back(record.timeNs);
    }
    return true;
}

qint64 firstTime(const Times& times)
{
    qint64 first = std::numeric_limits<qint64>::max();
    for (const auto& t : times) {
        if (!t.empty())
            first = std::min(first, t.front());
    }
    return first;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures
{
    double medianMs = 0, p99Ms = 0, driftMs = 0, cpuSeconds = 0;
    qint64 frames = 0, lost = 0;
};

Figures compare(const Times& sent, const Times& got, double rate)
{
    Figures f;
    const qint64 s0 = firstTime(sent), r0 = firstTime(got);
    std::vector<double> errors; // ms, signed
    std::vector<std::pair<qint64, double>> byTime;
    for (size_t u = 0; u < sent.size(); ++u) {
        f.frames += qint64(sent[u].size());
        f.lost += qint64(sent[u].size()) - qint64(std::min(sent[u].size(), got[u].size()));
        for (size_t i = 0; i < std::min(sent[u].size(), got[u].size()); ++i) {
            const double expected = double(sent[u][i] - s0) / rate;
            const double e = (double(got[u][i] - r0) - expected) / 1e6;
            errors.push_back(e);
            byTime.emplace_back(qint64(expected), e);
        }
    }
    if (errors.empty())
        return f;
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
    parser.process(app);
    const int seconds = parser.value("seconds").toInt();
    const int universes = parser.value("universes").toInt();
    const int fps = parser.value("fps").toInt();
    const QString protocol = parser.value("protocol");
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/quorvel-cli");

    if (!NetnsPair::haveRoot()) {
        std::printf("bench_play: skipped, %s\n", qPrintable(NetnsPair::skipReason()));
        return 0;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.tvcap"));
    if (!writeSource(source, universes, fps, seconds)) {
        std::fprintf(stderr, "cannot write the source recording\n");
        return 1;
    }
    Times sent;
    if (!readTimes(source, universes, &sent))
        return 1;
    NetnsPair pair;
    if (!pair.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(pair.error()));
        return 1;
    }
    // Recorded universe numbers: sACN shows index + 1.
    const QString numbers = protocol == QLatin1String("sacn") ? QStringLiteral("1-%1").arg(universes)
                                                              : QStringLiteral("0-%1").arg(universes - 1);
    std::printf("play: %d universes x %d fps x %d s, %s, %s\n", universes, fps, seconds, qPrintable(protocol),
                qPrintable(cli));

    for (const QString& rateText : parser.value("rates").split(',')) {
        const double rate = rateText.toDouble();
        const QString received = dir.filePath(QStringLiteral("received-%1.tvcap").arg(rateText));
        QProcess recorder;
        recorder.start("ip", {"netns", "exec", pair.nameA(), cli, "record", "-p", protocol, "-u", numbers,
                              "-i", pair.vethA(), "-o", received});
        QByteArray err;
        if (!waitForText(recorder, "Waiting for data", 10000, &err)) {
            std::fprintf(stderr, "recorder did not start: %s\n", err.constData());
            return 1;
        }
        const double cpuBefore = childCpuSeconds();
        QProcess player;
        player.start("ip", {"netns", "exec", pair.nameB(), cli, "play", source, "-p", protocol, "-i",
                            pair.vethB(), "--rate", rateText, "-q"});
        if (!player.waitForFinished(seconds * 1000 * 2 / int(std::max(1.0, rate)) + 30000) ||
            player.exitCode() != 0) {
            std::fprintf(stderr, "play failed: %s\n", player.readAllStandardError().constData());
            return 1;
        }
        const double cpu = childCpuSeconds() - cpuBefore;
        QThread::msleep(300);
        recorder.terminate(); // SIGTERM: stop and save
        if (!recorder.waitForFinished(60000) || recorder.exitCode() != 0) {
            std::fprintf(stderr, "recorder failed: %s\n", recorder.readAllStandardError().constData());
            return 1;
        }
        Times got;
        if (!readTimes(received, universes, &got))
            return 1;
        Figures f = compare(sent, got, rate);
        f.cpuSeconds = cpu;
        std::printf("rate %sx: %lld frames, %lld lost; error median %.3f ms, p99 %.3f ms, drift %.3f ms; "
                    "player cpu %.2f s\n",
                    qPrintable(rateText), static_cast<long long>(f.frames), static_cast<long long>(f.lost),
                    f.medianMs, f.p99Ms, f.driftMs, f.cpuSeconds);
        const QByteArray what = QStringLiteral("%1 %2x").arg(protocol, rateText).toUtf8();
        std::printf("RESULT\tplay\t%s: median error ms\t%.3f\t-\t-\t<= 0.5\n", what.constData(), f.medianMs);
        std::printf("RESULT\tplay\t%s: p99 error ms\t%.3f\t-\t-\t<= 2\n", what.constData(), f.p99Ms);
        std::printf("RESULT\tplay\t%s: drift ms\t%.3f\t-\t-\t<= 1\n", what.constData(), std::fabs(f.driftMs));
        std::printf("RESULT\tplay\t%s: frames lost\t%lld\t-\t-\t0\n", what.constData(),
                    static_cast<long long>(f.lost));
        std::printf("RESULT\tplay\t%s: player cpu s\t%.2f\t-\t-\t-\n", what.constData(), f.cpuSeconds);
    }
    // The peer player is compared only where its package is installed (bench/peer).
    if (QStandardPaths::findExecutable(QStringLiteral("ola_recorder")).isEmpty())
        std::printf("peer: ola is not installed (bench/peer/install-peer.sh); skipped\n");
    else
        std::printf("peer: ola found; its playback run is not part of this benchmark yet\n");
    return 0;
}
