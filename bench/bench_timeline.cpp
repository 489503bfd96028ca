// The timeline page over a generated recording in which every frame changes every
// channel, each figure beside a baseline from the same run:
//   cursor change: a new cursor time until the page (1280 x 800, offscreen) has repainted
//                  the grid, vs. the bare readFrame of the same universe and time;
//   playing:       the GUI thread's CPU while playing at 10x for 10 s, vs. the same event
//                  loop standing still;
//   summary:       building the channel summary from the streams, vs. opening the store
//                  (indexing the same streams), and the summary's memory;
//   next change:   the summary's search for a channel's next change from a random time, vs.
//                  a linear scan of the records from there;
//   traces:        repainting the band with 8 traces at full zoom-out and at 1 s per screen.
// Usage: bench_timeline [minutes (default 30)] [folder]
#include "channelsummary.h"
#include "channelsummaryloader.h"
#include "korrinslider.h"
#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "recordingreader.h"
#include "recordingstore.h"
#include "themeresources.h"
#include "timecursor.h"
#include "timelinepage.h"
#include "timelineplayer.h"
#include "timelineview.h"
#include "timescalemodel.h"
#include "traceband.h"
#include "traceset.h"
#include "trimregion.h"
#include "trimstate.h"
#include "universechannelsheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <time.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kUniverses = 16;
constexpr int kFramesPerSecond = 44;

double microseconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// CPU time of the calling thread: on a busy machine the wall-clock figures include waits
// for a core, this does not.
double threadCpuMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The share of one core the GUI thread uses while the event loop runs for ms.
double cpuShareOverLoop(int ms)
{
    const double cpu0 = threadCpuMicroseconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (threadCpuMicroseconds() - cpu0) / (static_cast<double>(wall.elapsed()) * 1000.0);
}

bool writeRecording(const QString& folder, const bitvector& set, qint64 frames)
{
    RecordingStore store(folder, set, 0);
    if (!store.open(true))
        return false;
    std::array<quint8, 512> values{};
    const qint64 frameNs = 1000000000LL / kFramesPerSecond;
    for (qint64 f = 0; f < frames; ++f) {
        for (int u = 0; u < kUniverses; ++u) {
            for (int c = 0; c < 512; ++c)
                values[static_cast<size_t>(c)] = static_cast<quint8>(c * 7 + f * 3 + u);
            store.writeFrame(static_cast<UniverseIndex>(u), values.data(), 512, f * frameNs);
        }
    }
    return store.finish(frames * frameNs);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 minutes = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 30;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/timelinebench-XXXXXX" : QString());
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    ThemeResources::initialise();
    ThemeResources::apply(ThemeResources::darkTheme());
    ThemeResources::registerFonts();
    auto* style = new QuorvelStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QApplication::setFont(quorvelFont(FontWeight::Normal, 2));

    bitvector set(kUniverseCount);
    for (int u = 0; u < kUniverses; ++u)
        set.set(u);
    const qint64 frames = minutes * 60 * kFramesPerSecond;
    std::printf("timeline page: %d universes x %lld frames, every channel changing (%lld records)\n",
                kUniverses, frames, frames * kUniverses);
    if (!writeRecording(tmp.path(), set, frames)) {
        std::fprintf(stderr, "cannot write the recording\n");
        return 1;
    }
    const qint64 durationMs = frames * 1000 / kFramesPerSecond;
    RecordingStore store(tmp.path(), set, durationMs);
    if (!store.open(false)) {
        std::fprintf(stderr, "cannot open the recording\n");
        return 1;
    }

    TimeCursor cursor;
    TimescaleModel timescale;
    TrimState trimState(&cursor, &timescale);
    TimelinePlayer player(&cursor, &trimState);
    timescale.setLength(milliseconds(store.duration()));
    timescale.zoomToFit();
    trimState.region()->reset();
    TimelinePage page(&cursor, &timescale, &trimState, &player);
    RecordingMetadata metadata;
    metadata.protocol = DmxProtocol::ArtNet;
    metadata.universes = set;
    metadata.duration = store.duration();
    page.setRecording(&store, metadata);
    page.refreshUniverses();
    page.resize(1280, 800);
    page.show();
    QApplication::processEvents();

    // Times 1 frame apart at least, so that every cell changes each step.
    const int steps = 2000;
    std::mt19937_64 rng(5);
    std::vector<qint64> times;
    for (int i = 0; i < steps; ++i)
        times.push_back(static_cast<qint64>(rng() % static_cast<quint64>(store.duration())));
    std::vector<double> changeUs, changeCpuUs, readUs;
    quint8 out[512];
    for (qint64 t : times) {
        const double cpu0 = threadCpuMicroseconds();
        auto t0 = Clock::now();
        cursor.setTime(milliseconds(t));
        QApplication::processEvents();
        changeUs.push_back(microseconds(t0, Clock::now()));
        changeCpuUs.push_back(threadCpuMicroseconds() - cpu0);

        t0 = Clock::now();
        store.readFrame(0, t, out);
        readUs.push_back(microseconds(t0, Clock::now()));
    }
    const double changeMedian = percentile(changeUs, 0.5) / 1000.0;
    const double changeP99 = percentile(changeUs, 0.99) / 1000.0;
    const double readMedian = percentile(readUs, 0.5) / 1000.0;
    std::printf(
        "  cursor change: median %.3f ms  p99 %.3f ms   baseline readFrame median %.3f ms  p99 %.3f ms   "
        "target median <= 2 ms, p99 <= 8 ms\n",
        changeMedian, changeP99, readMedian, percentile(readUs, 0.99) / 1000.0);
    std::printf("  cursor change, GUI thread CPU only: median %.3f ms  p99 %.3f ms\n",
                percentile(changeCpuUs, 0.5) / 1000.0, percentile(changeCpuUs, 0.99) / 1000.0);
    std::printf("RESULT\ttimeline\tcursor change to repainted grid median ms\t%.3f\t%.3f\t%.2f\t<= 2 ms\n",
                changeMedian, readMedian, changeMedian / readMedian);
    std::printf("RESULT\ttimeline\tcursor change to repainted grid p99 ms\t%.3f\t%.3f\t%.2f\t<= 8 ms\n",
                changeP99, percentile(readUs, 0.99) / 1000.0,
                changeP99 / (percentile(readUs, 0.99) / 1000.0));

    {
        // The summary as an open builds it, beside the store's own open of the same streams.
        auto t0 = Clock::now();
        RecordingStore reopened(tmp.path(), set, durationMs);
        if (!reopened.open(false)) {
            std::fprintf(stderr, "cannot open the recording\n");
            return 1;
        }
        const double openMs = microseconds(t0, Clock::now()) / 1000.0;
        t0 = Clock::now();
        const ChannelSummary summary = ChannelSummary::fromStore(reopened);
        const double buildMs = microseconds(t0, Clock::now()) / 1000.0;
        const double mib = static_cast<double>(summary.memory()) / (1024.0 * 1024.0);
        std::printf("  summary build: %.0f ms (%.0f %% of the store's open, %.0f ms)   memory %.1f MiB   "
                    "target <= 15 %% of the open, <= 64 MB\n",
                    buildMs, 100.0 * buildMs / openMs, openMs, mib);
        std::printf("RESULT\ttimeline\tsummary build ms\t%.1f\t%.1f\t%.2f\t<= 0.15 of the open\n", buildMs,
                    openMs, buildMs / openMs);
        std::printf("RESULT\ttimeline\tsummary memory MiB\t%.1f\t-\t-\t<= 61 MiB (64 MB)\n", mib);

        // Next change of one channel from random times; the baseline reads the records on.
        std::vector<double> searchUs, scanUs;
        RecordingReader reader(reopened);
        for (int i = 0; i < 200; ++i) {
            const qint64 from = static_cast<qint64>(rng() % static_cast<quint64>(durationMs)) * 1000000;
            const int channel = static_cast<int>(rng() % 512);
            const auto u = static_cast<UniverseIndex>(rng() % kUniverses);
            auto s0 = Clock::now();
            const std::optional<qint64> found = summary.nextChange(u, channel, from);
            searchUs.push_back(microseconds(s0, Clock::now()));
            if (i >= 50)
                continue;
            s0 = Clock::now();
            reader.rewind(from, std::numeric_limits<qint64>::max());
            StoredRecord r;
            int before = -1;
            qint64 scanned = -1;
            while (reader.next(&r)) {
                if (r.universe != u)
                    continue;
                const int v = r.values[static_cast<size_t>(channel)];
                if (before >= 0 && v != before) {
                    scanned = r.timeNs;
                    break;
                }
                before = v;
            }
            scanUs.push_back(microseconds(s0, Clock::now()));
            if (found && scanned >= 0 && *found < scanned) {
                std::fprintf(stderr, "the summary found %lld, the scan %lld\n",
                             static_cast<long long>(*found), static_cast<long long>(scanned));
                return 1;
            }
        }
        const double searchMedian = percentile(searchUs, 0.5) / 1000.0;
        const double scanMedian = percentile(scanUs, 0.5) / 1000.0;
        std::printf("  next change: median %.4f ms   baseline linear scan median %.3f ms   target <= 1 ms\n",
                    searchMedian, scanMedian);
        std::printf("RESULT\ttimeline\tnext change median ms\t%.4f\t%.3f\t%.4f\t<= 1 ms\n", searchMedian,
                    scanMedian, searchMedian / scanMedian);
    }

    // Eight traces, channel 1 of universes 0 to 7, read once, then the band repainted.
    {
        QElapsedTimer wait;
        wait.start();
        while (!page.summaryLoader()->summary() && wait.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        for (int u = 0; u < 8; ++u) {
            page.channelSheet()->setUniverse(u);
            page.channelSheet()->moveCurrent(0, SelectionMode::Replace);
            page.traces()->toggleSelected();
        }
        const auto allRead = [&page] {
            for (const Trace& t : page.traces()->traces())
                if (!t.series)
                    return false;
            return page.traces()->traces().size() == 8;
        };
        while (!allRead() && wait.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        QApplication::processEvents();
        const auto repaintTimes = [&page, &timescale, &rng, &store](qint64 windowMs) {
            std::vector<double> us;
            for (int i = 0; i < 300; ++i) {
                if (windowMs > 0) {
                    const qint64 start =
                        static_cast<qint64>(rng() % static_cast<quint64>(store.duration() - windowMs));
                    timescale.setRange(milliseconds(start), milliseconds(start + windowMs));
                } else {
                    timescale.zoomToFit();
                }
                const auto t0 = Clock::now();
                page.traceBand()->repaint();
                us.push_back(microseconds(t0, Clock::now()));
            }
            return us;
        };
        for (const auto& [label, windowMs] :
             {std::make_pair("full zoom-out", qint64(0)), std::make_pair("1 s per screen", qint64(1000))}) {
            const std::vector<double> us = repaintTimes(windowMs);
            const double median = percentile(us, 0.5) / 1000.0;
            const double p99 = percentile(us, 0.99) / 1000.0;
            std::printf(
                "  8 traces, %s: repaint median %.3f ms  p99 %.3f ms   target median <= 4 ms, p99 <= 12 ms\n",
                label, median, p99);
            std::printf("RESULT\ttimeline\t8 traces repaint %s median ms\t%.3f\t-\t-\t<= 4 ms\n", label,
                        median);
            std::printf("RESULT\ttimeline\t8 traces repaint %s p99 ms\t%.3f\t-\t-\t<= 12 ms\n", label, p99);
        }
        timescale.zoomToFit();
    }

    const int playMs = 10000;
    const double idle = cpuShareOverLoop(playMs);
    cursor.setTime(milliseconds(0));
    page.timelineView()->rateSlider()->setValue(100);
    player.togglePlayback();
    const double playing = cpuShareOverLoop(playMs);
    player.pause();
    std::printf("  playing at %.1fx: GUI thread %.3f of a core   baseline idle loop %.3f   target <= 0.25\n",
                static_cast<double>(player.rate()), playing, idle);
    std::printf("RESULT\ttimeline\tGUI thread CPU share playing 10x\t%.3f\t%.3f\t-\t<= 0.25\n", playing,
                idle);
    return 0;
}
