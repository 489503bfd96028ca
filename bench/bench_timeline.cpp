// The timeline page over a generated recording in which every frame changes every
// channel, each figure beside a baseline from the same run:
//   cursor change: a new cursor time until the page (1280 x 800, offscreen) has repainted
//                  the grid, vs. the bare readFrame of the same universe and time;
//   playing:       the GUI thread's CPU while playing at 10x for 10 s, vs. the same event
//                  loop standing still.
// Usage: bench_timeline [minutes (default 30)] [folder]
#include "korrinslider.h"
#include "quorvelfonts.h"
#include "quorvelstyle.h"
#include "recordingstore.h"
#include "themeresources.h"
#include "timecursor.h"
#include "timelinepage.h"
#include "timelineplayer.h"
#include "timelineview.h"
#include "timescalemodel.h"
#include "trimregion.h"
#include "trimstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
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
