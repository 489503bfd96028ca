// Recording store throughput, lookup latency and index memory, each beside a
// baseline measured in the same run:
//   write: store.writeFrame of changed 512-value frames vs. plain buffered writes of
//          the same record bytes (formatting excluded);
//   index: the store's sparse index vs. a full index of every distinct time (what the
//          store kept before), built in this run from the same files;
//   read:  readFrame (sparse index, then a scan of one block) vs. a lookup in that full
//          index and a pread and decode of the value line it gives.
// Usage: bench_recordingstore [records (default 1000000)] [folder]
#include "recordingstore.h"
#include "streamformat.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Elapsed time from a to b in seconds; the read loop multiplies it by 1e6 to get microseconds.
double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Takes v by value, so sorting leaves the caller's samples in order. Picks a rank by truncation:
// with 20000 samples and p = 0.99, the index is floor(0.99 * 19999) = 19799.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The record count is at least 16, so each of the 16 universes gets at least one frame. A
    // non-numeric argument gives 0 from atoll and so becomes 16.
    const qint64 records = argc > 1 ? std::max(16LL, std::atoll(argv[1])) : 1000000;
    // With a folder argument, XXXXXX is replaced to make a unique subfolder there. The folder and
    // its files are removed when tmp goes out of scope.
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/storebench-XXXXXX" : QString());
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const int universes = 16;
    // Integer division drops the remainder: 1000003 records give 62500 per universe, and 1000000
    // frames are written.
    const qint64 perUniverse = records / universes;
    // Only the first 16 universes are selected for the store.
    bitvector set(kUniverseCount);
    for (int u = 0; u < universes; ++u)
        set.set(u);

    std::printf("recording store: %d universes x %lld changed 512-value frames (%lld records)\n", universes,
                perUniverse, perUniverse * universes);

    // Baseline: the same record bytes, pre-formatted, through one buffered FILE per universe.
    std::vector<quint8> values(512);
    double baseSecs = 0;
    {
        std::vector<FILE*> files;
        for (int u = 0; u < universes; ++u)
            files.push_back(
                std::fopen(tmp.filePath(QString("base%1").arg(u)).toLocal8Bit().constData(), "wb"));
        // One value line holds 1024 formatted characters plus a newline at index 1024, and 1025
        // bytes are written per record. formatHex runs before the timer, so formatting is excluded
        // from the baseline.
        char line[1100];
        StreamFormat::formatHex(values.data(), 512, line);
        line[1024] = '\n';
        const auto t0 = Clock::now();
        for (qint64 i = 0; i < perUniverse; ++i) {
            for (int u = 0; u < universes; ++u) {
                std::fprintf(files[static_cast<size_t>(u)], "%lld\n", static_cast<long long>(i * 22727272));
                // Flipping one byte per record makes every line differ from the last, matching the
                // store's always-changed frames.
                line[static_cast<size_t>(i % 1024)] ^= 1; // a changed line each time
                std::fwrite(line, 1, 1025, files[static_cast<size_t>(u)]);
            }
        }
        // fclose flushes the FILE buffers inside the timed section, so all bytes count.
        for (FILE* f : files)
            std::fclose(f);
        baseSecs = seconds(t0, Clock::now());
        for (int u = 0; u < universes; ++u)
            QFile::remove(tmp.filePath(QString("base%1").arg(u)));
    }

    double writeSecs = 0;
    {
        RecordingStore store(tmp.path(), set, 0);
        if (!store.open(true)) {
            std::fprintf(stderr, "cannot open the store\n");
            return 1;
        }
        std::mt19937 rng(7);
        const auto t0 = Clock::now();
        for (qint64 i = 0; i < perUniverse; ++i) {
            for (int u = 0; u < universes; ++u) {
                // Universes share one values buffer, so each frame carries the edits of the frames
                // before it.
                values[static_cast<size_t>((i + u) % 512)] = static_cast<quint8>(rng());
                // XOR on byte i % 512 changes the frame even when the random byte equals the old
                // value.
                values[static_cast<size_t>(i % 512)] ^= 0x80; // always a change
                store.writeFrame(static_cast<UniverseIndex>(u), values.data(), 512, i * 22727272);
            }
        }
        // The flush is timed so pending data counts toward write throughput.
        store.flush();
        writeSecs = seconds(t0, Clock::now());
    }
    const double frames = static_cast<double>(perUniverse * universes);
    // The printed ratio is a time ratio (lower is better), while the RESULT line gives baseSecs /
    // writeSecs. With write 2 s and base 1 s, these print 2.00 and 0.50.
    std::printf("  write:  %10.0f frames/s   baseline (plain writes) %10.0f frames/s   ratio %.2f   target "
                ">= 200000\n",
                frames / writeSecs, frames / baseSecs, writeSecs / baseSecs);
    std::printf("RESULT\trecordingstore\twrite frames/s\t%.0f\t%.0f\t%.2f\t>= 200000\n", frames / writeSecs,
                frames / baseSecs, baseSecs / writeSecs);

    // The duration in ms: 62500 frames per universe give 62500 * 22727272 / 1000000 = 1420454.
    RecordingStore store(tmp.path(), set, perUniverse * 22727272 / 1000000);
    // Reopening is timed because open(false) rebuilds the store's index from its files.
    const auto o0 = Clock::now();
    if (!store.open(false)) {
        std::fprintf(stderr, "cannot reopen the store\n");
        return 1;
    }
    const double openSecs = seconds(o0, Clock::now());
    qint64 stored = 0;
    for (int u = 0; u < universes; ++u)
        stored += store.recordCount(static_cast<UniverseIndex>(u));
    std::printf("  open:   index rebuild of %lld records in %.3f s\n", stored, openSecs);
    // Baseline: the full index, one entry per distinct time of each stream.
    std::vector<StreamFormat::Index> fullIndexes(static_cast<size_t>(universes));
    qint64 fullBytes = 0;
    {
        // Each stream file is read in pieces of kIndexReadPiece bytes and fed to IndexBuilder;
        // finish() ends the build.
        std::vector<char> piece(static_cast<size_t>(RecordingStore::kIndexReadPiece));
        for (int u = 0; u < universes; ++u) {
            QFile file(store.filePath(static_cast<UniverseIndex>(u)));
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            StreamFormat::IndexBuilder builder(&fullIndexes[static_cast<size_t>(u)]);
            for (qint64 n; (n = file.read(piece.data(), qint64(piece.size()))) > 0;)
                builder.feed(piece.data(), n);
            builder.finish();
            // Shrinking first lets capacity reflect the entry count rather than growth slack.
            fullIndexes[static_cast<size_t>(u)].shrink_to_fit();
            fullBytes +=
                qint64(fullIndexes[static_cast<size_t>(u)].capacity() * sizeof(StreamFormat::IndexEntry));
        }
    }
    // Both sizes are divided by the same record count, so their ratio compares the two indexes
    // directly.
    const double perRecord = static_cast<double>(store.indexMemory()) / static_cast<double>(stored);
    const double fullPerRecord = static_cast<double>(fullBytes) / static_cast<double>(stored);
    std::printf("  index:  %.2f bytes per record   baseline (full index) %.2f   ratio %.3f   target <= 2\n",
                perRecord, fullPerRecord, perRecord / fullPerRecord);
    std::printf("RESULT\trecordingstore\tindex rebuild s (%lld records)\t%.3f\t-\t-\t-\n",
                static_cast<long long>(stored), openSecs);
    std::printf("RESULT\trecordingstore\tindex bytes per record\t%.2f\t%.2f\t%.3f\t<= 2\n", perRecord,
                fullPerRecord, perRecord / fullPerRecord);

    const int lookups = 20000;
    std::mt19937_64 rng(11);
    std::vector<double> readUs, baseUs;
    readUs.reserve(lookups);
    baseUs.reserve(lookups);
    std::vector<int> fds;
    for (int u = 0; u < universes; ++u)
        fds.push_back(
            ::open(store.filePath(static_cast<UniverseIndex>(u)).toLocal8Bit().constData(), O_RDONLY));
    quint8 out[512];
    char buf[1025];
    for (int i = 0; i < lookups; ++i) {
        const auto u = static_cast<UniverseIndex>(rng() % universes);
        // Adding 1 includes the last millisecond, so ms ranges over [0, duration].
        const qint64 ms = static_cast<qint64>(rng() % static_cast<quint64>(store.duration() + 1));
        auto t0 = Clock::now();
        store.readFrame(u, ms, out);
        readUs.push_back(seconds(t0, Clock::now()) * 1e6);

        t0 = Clock::now();
        // Converts ms to record-time units. Adding 999999 looks up the latest time within that
        // millisecond, matching what readFrame is asked for.
        const auto* e = StreamFormat::indexLookup(fullIndexes[u], ms * 1000000 + 999999);
        // pread takes the entry's offset and moves no file position, so each descriptor serves
        // every lookup without a seek. It reads 1025 bytes, one value line and its newline.
        const ssize_t n = ::pread(fds[u], buf, sizeof buf, e->second);
        StreamFormat::decodeHex(buf, n, out, 512);
        baseUs.push_back(seconds(t0, Clock::now()) * 1e6);
    }
    for (int fd : fds)
        ::close(fd);
    std::printf(
        "  read:   median %.2f us  p99 %.2f us   baseline full index + pread median %.2f us  p99 %.2f us   "
        "median ratio %.2f   target median <= 20 us\n",
        percentile(readUs, 0.5), percentile(readUs, 0.99), percentile(baseUs, 0.5), percentile(baseUs, 0.99),
        percentile(readUs, 0.5) / percentile(baseUs, 0.5));
    // The RESULT line gives readFrame's median, the baseline's median and their ratio.
    std::printf("RESULT\trecordingstore\treadFrame median us\t%.2f\t%.2f\t%.2f\t<= 20 us\n",
                percentile(readUs, 0.5), percentile(baseUs, 0.5),
                percentile(readUs, 0.5) / percentile(baseUs, 0.5));
    return 0;
}
