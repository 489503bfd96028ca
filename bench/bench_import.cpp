// Capture import and recording diff, each beside a baseline in the same run.
//
// import: a pcap capture of sACN, 16 universes at 44 frames per second with every frame a
//         change, written here; CaptureImport's datagrams per second against
//         `tcpdump -r CAPTURE -w /dev/null` reading the same file (target: at least half).
//         Once with the protocol and universes given, once chosen from a first reading.
// diff:   two recordings of --diff-minutes of 16 universes at 44 fps (the same show);
//         RecordingDiff::compare against opening both files (target: at most that time).
//
// Usage: bench_import [--seconds 300] [--diff-minutes 30] [--rounds 2]
#include "captureimport.h"
#include "capturewriter.h"
#include "quorvelproject.h"
#include "recordingdiff.h"
#include "recordingstore.h"
#include "sacnpacket.h"
#include "syntheticrecording.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Sixteen universes at 44 fps are used both for the capture and for the diff recordings. The
// capture numbers them 1 to 16 as sACN universes, while the import options set bits 0 to 15.
constexpr int kUniverses = 16;
constexpr int kFps = 44;

// Adds user and system time for `who`; callers subtract a reading taken before a step from one
// taken after it. With RUSAGE_CHILDREN, only children that have ended and been waited for count,
// so tcpdump's time appears only after waitForFinished.
double cpuSeconds(int who)
{
    rusage usage;
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes the capture piece by piece; returns the datagrams written.
qint64 writeCapture(const QString& path, int seconds)
{
    using namespace CaptureWriter;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(pcapHeader(Link::Ethernet));
    QByteArray chunk;
    quint8 values[512];
    qint64 count = 0;
    // Fixed start time in nanoseconds; every record's timestamp is an offset from it.
    const qint64 start = 1765650000LL * 1000000000;
    for (qint64 n = 0; n < qint64(seconds) * kFps; ++n) {
        for (int u = 1; u <= kUniverses; ++u) {
            // The low 8 bits of n + c*u change by one from each frame to the next, so every
            // channel changes in every frame. For example, with u=2 and c=3, frame 0 gives 6 and
            // frame 1 gives 7.
            for (int c = 0; c < 512; ++c)
                values[c] = quint8(n + c * u);
            Sacn::DataPacketHeader h;
            h.cid.fill(7);
            h.sourceName = "bench desk";
            // The sequence number wraps every 256 frames, along with the low byte of n.
            h.sequence = quint8(n);
            h.universe = quint16(u);
            const QByteArray payload = *Sacn::buildDataPacket(h, values, 512);
            // Frame n sits at n/44 s, and universe u is offset by u*20 µs, so the universes of one
            // frame get distinct, rising times. For example, n=44 and u=3 gives start + 1 000 000
            // 000 + 60 000 ns.
            const qint64 t = start + n * 1000000000 / kFps + u * 20000;
            appendPcapRecord(chunk,
                             {t, frame(Link::Ethernet, udpPacket(0xC6120002, Sacn::multicastGroup(quint16(u)),
                                                                 50000, 5568, payload))});
            ++count;
        }
        // Writing out and clearing the buffer once it passes 1 MiB keeps memory bounded for long
        // captures; the final partial chunk is written after the loop.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return count;
}

// Seconds of elapsed time and of CPU time; the timing functions return {-1, -1} when their step
// fails.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

Timing timeTcpdump(const QString& capture)
{
    QProcess process;
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("tcpdump"),
                  {QStringLiteral("-r"), capture, QStringLiteral("-w"), QStringLiteral("/dev/null")});
    // A timeout of -1 waits as long as tcpdump runs; a nonzero exit also counts as failure.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "tcpdump failed: %s\n", process.readAllStandardError().constData());
        return {-1, -1};
    }
    return {double(timer.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu0};
}

Timing timeImport(const QString& capture, const ImportOptions& options, qint64* datagrams)
{
    QuorvelProject project(true);
    CaptureImport import(capture, options);
    // The project and the importer are built before the clocks start, so only run() is timed.
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    const ImportStatus status = import.run(project);
    const Timing t{double(timer.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_SELF) - cpu0};
    if (status != ImportStatus::Imported) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(import.errorString()));
        return {-1, -1};
    }
    *datagrams = import.report().sacnDatagrams;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Test mode sends Qt's standard locations to test folders, so the project writes nothing into
    // a user's real locations.
    QStandardPaths::setTestModeEnabled(true);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("seconds"), QStringLiteral("Capture length."), QStringLiteral("s"),
                        QStringLiteral("300")},
                       {QStringLiteral("diff-minutes"), QStringLiteral("Recording length for the diff."),
                        QStringLiteral("m"), QStringLiteral("30")},
                       {QStringLiteral("rounds"), QStringLiteral("Alternating rounds."), QStringLiteral("n"),
                        QStringLiteral("2")}});
    parser.process(app);
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    const int minutes = parser.value(QStringLiteral("diff-minutes")).toInt();
    // At least one round runs, so each best time below is replaced by a measured value rather than
    // staying at 1e9.
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const QString capture = dir.filePath(QStringLiteral("show.pcap"));
    const qint64 written = writeCapture(capture, seconds);
    std::printf("capture: %lld datagrams, %.1f MB\n", written, double(QFile(capture).size()) / 1e6);
    ImportOptions given;
    given.protocol = DmxProtocol::Sacn;
    given.universes = bitvector(kUniverseCount);
    for (int u = 0; u < kUniverses; ++u)
        given.universes.set(u);
    // Each best is the smallest elapsed time over the rounds; 1e9 is a starting value that any
    // real run undercuts.
    double bestTcpdump = 1e9;
    double bestGiven = 1e9;
    double bestChosen = 1e9;
    qint64 imported = 0;
    // Each round runs tcpdump, the import with given options and the import that chooses its own,
    // one after another, so all three see similar cache and load conditions.
    for (int r = 0; r < rounds; ++r) {
        const Timing tcp = timeTcpdump(capture);
        const Timing ours = timeImport(capture, given, &imported);
        const Timing chosen = timeImport(capture, ImportOptions(), &imported);
        if (tcp.wall < 0 || ours.wall < 0 || chosen.wall < 0)
            return 1;
        std::printf(
            "round %d: tcpdump %.2f s (cpu %.2f)  import %.2f s (cpu %.2f)  import with choice %.2f s\n",
            r + 1, tcp.wall, tcp.cpu, ours.wall, ours.cpu, chosen.wall);
        bestTcpdump = std::min(bestTcpdump, tcp.wall);
        bestGiven = std::min(bestGiven, ours.wall);
        bestChosen = std::min(bestChosen, chosen.wall);
    }
    if (imported != written)
        std::printf("warning: %lld of %lld datagrams imported\n", imported, written);
    // Rates are datagrams divided by the best time. For example, 300 s gives 13200 frames × 16 =
    // 211200 datagrams; at 0.5 s for tcpdump that is 422400 per second. The printed ratio works
    // out to bestTcpdump / bestGiven.
    const double tcpRate = double(written) / bestTcpdump;
    std::printf("RESULT\timport\tdatagrams/s (vs tcpdump -r -w /dev/null)\t%.0f\t%.0f\t%.2f\t>= 0.50\n",
                double(written) / bestGiven, tcpRate, (double(written) / bestGiven) / tcpRate);
    std::printf("RESULT\timport\tdatagrams/s, protocol and universes chosen\t%.0f\t%.0f\t%.2f\t-\n",
                double(written) / bestChosen, tcpRate, (double(written) / bestChosen) / tcpRate);
    // The capture is deleted before the two recordings are written, so their disk use does not add
    // to it.
    QFile::remove(capture);

    // Two files of the same show: the diff reads every record of both.
    const qint64 frames = qint64(minutes) * 60 * kFps;
    // With the default of 30 minutes, each file holds 30 × 60 × 44 = 79200 frames per universe.
    const QString a = dir.filePath(QStringLiteral("a.tvcap"));
    const QString b = dir.filePath(QStringLiteral("b.tvcap"));
    // Both files come from the same pattern, so the diff is expected to report them as identical
    // and prints DIFFERENT otherwise.
    if (!SyntheticRecording::writeFile(a, kUniverses, kFps, frames, SyntheticRecording::Pattern::BusyShow) ||
        !SyntheticRecording::writeFile(b, kUniverses, kFps, frames, SyntheticRecording::Pattern::BusyShow)) {
        std::fprintf(stderr, "cannot write the recordings\n");
        return 1;
    }
    double bestOpen = 1e9;
    double bestDiff = 1e9;
    // Fresh projects each round make every round open both files again instead of reusing state.
    for (int r = 0; r < rounds; ++r) {
        QuorvelProject pa(false);
        QuorvelProject pb(false);
        QElapsedTimer timer;
        timer.start();
        if (!pa.open(a, nullptr, QuorvelProject::OpenPurpose::Reading) ||
            !pb.open(b, nullptr, QuorvelProject::OpenPurpose::Reading)) {
            std::fprintf(stderr, "cannot open the recordings\n");
            return 1;
        }
        const double open = double(timer.nsecsElapsed()) / 1e9;
        // The timer restarts so the diff time excludes the two opens measured just before.
        timer.restart();
        const DiffResult result = RecordingDiff::compare(*pa.store(), pa.recordingDuration(), *pb.store(),
                                                         pb.recordingDuration(), DiffOptions());
        const double diff = double(timer.nsecsElapsed()) / 1e9;
        std::printf("round %d: open both %.2f s  diff %.2f s  %s\n", r + 1, open, diff,
                    result.identical() ? "identical" : "DIFFERENT");
        bestOpen = std::min(bestOpen, open);
        bestDiff = std::min(bestDiff, diff);
    }
    std::printf(
        "RESULT\timport\tdiff s, %d min x %d universes (vs opening both)\t%.2f\t%.2f\t%.2f\t<= 1.00\n",
        minutes, kUniverses, bestDiff, bestOpen, bestDiff / bestOpen);
    return 0;
}
