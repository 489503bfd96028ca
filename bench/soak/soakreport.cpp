/*
 * Turns the soak's recorder cycles and command-line runs into verdicts, a readable report, RESULT
 * lines and sample plots. judge() sets each target from the first and last cycles and from every
 * cycle and run; reportText() prints a row per cycle and per run, then each verdict; resultLines()
 * puts the worst or summed figures beside their baselines; writePlots() writes the samples as
 * columns separated by spaces and, if gnuplot is on the path, feeds it a script that draws them.
 */
#include "soakreport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>

namespace {

// 300 MB in kilobytes, 307200: the bound that a long command-line run's largest resident size must
// stay under.
constexpr qint64 kCliRssLimitKb = 300 * 1024;
// The largest p99 no-op delay, in ms, that a cycle may show while recording or playing and still
// count as responsive.
constexpr double kResponsiveMs = 50;

// Kilobytes as megabytes with one decimal: 1536 gives "1.5".
QString mb(qint64 kb)
{
    return QString::number(double(kb) / 1024, 'f', 1);
}

} // namespace

SoakTargets judge(const std::vector<GuiCycle>& gui, const std::vector<CliRun>& cli)
{
    SoakTargets t;
    if (!gui.empty()) {
        const GuiCycle& first = gui.front();
        const GuiCycle& last = gui.back();
        // Growth from the first cycle to the last, in MB: 204800 kB after the first and 208896 kB
        // after the last give 4.0, which leakFree() accepts as under 5.
        t.growthMb = double(last.after.rssKb - first.after.rssKb) / 1024;
        // Judged at the end: a descriptor that a cycle's sender or child process still held
        // when it was sampled is no leak when the count is back by the last cycle.
        t.countsReturned = last.after.fds <= first.after.fds && last.after.threads <= first.after.threads &&
                           last.workingFolders <= first.workingFolders;
        // A single cycle over the delay bound, with an error, or with a failed file check clears
        // its target for the whole soak.
        for (const GuiCycle& c : gui) {
            if (c.recordingP99Ms > kResponsiveMs || c.playingP99Ms > kResponsiveMs)
                t.responsive = false;
            if (!c.errors.isEmpty() || !c.check.passed())
                t.nothingLost = false;
        }
    }
    for (const CliRun& r : cli) {
        // Only runs whose names begin with "long" are held to the memory bound; every run counts
        // towards nothing lost.
        const bool longRun = r.name.startsWith(QLatin1String("long"));
        if (!r.passed(0))
            t.nothingLost = false;
        if (longRun && r.maxRssKb >= kCliRssLimitKb)
            t.cliMemoryBounded = false;
    }
    return t;
}

QString reportText(const std::vector<GuiCycle>& gui, const std::vector<CliRun>& cli, const SoakTargets& t)
{
    QString text;
    QTextStream out(&text);
    out << "recorder cycles (in-process window: record, stop, trim, save, close, open, play 10x to the "
           "network, "
           "close)\n";
    out << "cycle  seconds  save_ms  open_ms  play_ms  rss_MB  fds  threads  folders  rec_p99_ms  "
           "play_p99_ms  "
           "records  lost  doubled  bad  collapsed  capture_lost\n";
    // One row per cycle; its capture_lost column adds the capture's lost and doubled counts
    // together, and each error follows on its own indented line.
    for (const GuiCycle& c : gui) {
        out << QString::asprintf(
                   "%5d  %7.1f  %7lld  %7lld  %7lld  %6s  %3d  %7d  %7d  %10.1f  %11.1f  %7lld  %4lld  "
                   "%7lld  %3lld  %9lld  %12lld",
                   c.number, c.seconds, c.saveMs, c.openMs, c.playMs, qPrintable(mb(c.after.rssKb)),
                   c.after.fds, c.after.threads, c.workingFolders, c.recordingP99Ms, c.playingP99Ms,
                   c.check.records, c.check.lost, c.check.doubled, c.check.badValues, c.check.collapsed,
                   c.check.captureLost + c.check.captureDoubled)
            << "\n";
        for (const QString& e : c.errors)
            out << "       " << e << "\n";
        if (!c.check.error.isEmpty())
            out << "       " << c.check.error << "\n";
    }
    out << "\nquorvel-cli runs (record, then play of the saved file at 10x)\n";
    out << "run          seconds  rec_exit  play_exit  rec_peak_MB  play_peak_MB  max_rss_MB  max_fds  "
           "max_threads  "
           "records  lost  doubled  bad\n";
    for (const CliRun& r : cli) {
        out << QString::asprintf(
                   "%-11s  %7.1f  %8d  %9d  %11s  %12s  %10s  %7d  %11d  %7lld  %4lld  %7lld  %3lld",
                   qPrintable(r.name), r.seconds, r.recordExit, r.playExit, qPrintable(mb(r.recordPeakRssKb)),
                   qPrintable(mb(r.playPeakRssKb)), qPrintable(mb(r.maxRssKb)), r.maxFds, r.maxThreads,
                   r.check.records, r.check.lost, r.check.doubled, r.check.badValues)
            << "\n";
        for (const QString& e : r.errors)
            out << "       " << e << "\n";
        if (!r.check.error.isEmpty())
            out << "       " << r.check.error << "\n";
    }
    // Each target line shows its threshold beside the figure; growth is compared with 5 MB here as
    // in leakFree().
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    out << "\ntargets\n";
    out << QString::asprintf("  resident memory growth after the first cycle: %.1f MB (< 5 MB): %s\n",
                             t.growthMb, verdict(t.growthMb < 5));
    out << "  descriptors, threads and working folders back to their count after the first cycle: "
        << verdict(t.countsReturned) << "\n";
    out << "  GUI thread no-op delay p99 <= 50 ms while recording and playing: " << verdict(t.responsive)
        << "\n";
    out << "  every frame in every saved file, once: " << verdict(t.nothingLost) << "\n";
    out << "  long recordings below 300 MB resident: " << verdict(t.cliMemoryBounded) << "\n";
    return text;
}

QString resultLines(const std::vector<GuiCycle>& gui, const std::vector<CliRun>& cli)
{
    QString text;
    const auto line = [&text](const QString& measure, const QString& figure, const QString& baseline,
                              const QString& ratio, const QString& target) {
        // One tab-separated RESULT line: the measure, its figure, the baseline, their ratio and
        // the target, with "-" where a field has no value.
        text += QStringLiteral("RESULT\tsoak\t%1\t%2\t%3\t%4\t%5\n")
                    .arg(measure, figure, baseline, ratio, target);
    };
    const QString none = QStringLiteral("-");
    // Lost and doubled frames are summed over every cycle and every run, while the delays keep
    // only the worst cycle's p99.
    qint64 lost = 0, doubled = 0;
    double worstRecording = 0, worstPlaying = 0;
    for (const GuiCycle& c : gui) {
        lost += c.check.lost;
        doubled += c.check.doubled;
        worstRecording = std::max(worstRecording, c.recordingP99Ms);
        worstPlaying = std::max(worstPlaying, c.playingP99Ms);
    }
    for (const CliRun& r : cli) {
        lost += r.check.lost;
        doubled += r.check.doubled;
    }
    if (!gui.empty()) {
        const double first = double(gui.front().after.rssKb) / 1024,
                     last = double(gui.back().after.rssKb) / 1024;
        // Last over first resident size: 200.0 MB after the first cycle and 204.0 MB after the
        // last give a ratio of 1.020.
        line(QStringLiteral("recorder resident MB, last cycle vs first"), QString::number(last, 'f', 1),
             QString::number(first, 'f', 1), QString::number(last / first, 'f', 3),
             QStringLiteral("growth < 5 MB"));
        line(QStringLiteral("recorder descriptors, last cycle vs first"),
             QString::number(gui.back().after.fds), QString::number(gui.front().after.fds), none,
             QStringLiteral("equal"));
        line(QStringLiteral("GUI no-op delay p99 ms, worst cycle recording"),
             QString::number(worstRecording, 'f', 1), none, none, QStringLiteral("<= 50"));
        line(QStringLiteral("GUI no-op delay p99 ms, worst cycle playing 10x"),
             QString::number(worstPlaying, 'f', 1), none, none, QStringLiteral("<= 50"));
    }
    // Memory lines are written only for the long runs, the same ones judge() holds to the bound.
    for (const CliRun& r : cli) {
        if (r.name.startsWith(QLatin1String("long")))
            line(QStringLiteral("quorvel-cli %1 max resident MB").arg(r.name), mb(r.maxRssKb), none, none,
                 QStringLiteral("< 300"));
    }
    line(QStringLiteral("frames lost / doubled in all saved files"),
         QStringLiteral("%1 / %2").arg(lost).arg(doubled), none, none, QStringLiteral("0 / 0"));
    return text;
}

QStringList writePlots(const QString& folder, const std::vector<GuiSample>& gui,
                       const std::vector<CliSample>& cli)
{
    QStringList written;
    // Each table is written only if its file opens, and only files written are returned; the #
    // line names the columns whose numbers the gnuplot script uses.
    QFile g(folder + QStringLiteral("/recorder-samples.tsv"));
    if (g.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&g);
        out << "# seconds rss_MB fds threads cpu_s working_folders p99_ms phase\n";
        for (const GuiSample& s : gui)
            out << QString::asprintf("%.1f %.2f %d %d %.2f %d %.2f %d\n", s.at,
                                     double(s.process.rssKb) / 1024, s.process.fds, s.process.threads,
                                     s.process.cpuSeconds, s.workingFolders, s.p99Ms, s.phase);
        written << g.fileName();
    }
    QFile c(folder + QStringLiteral("/cli-samples.tsv"));
    if (c.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&c);
        out << "# seconds rss_MB fds command\n";
        for (const CliSample& s : cli)
            out << QString::asprintf("%.1f %.2f %d %s\n", s.at, double(s.rssKb) / 1024, s.fds,
                                     qPrintable(s.command));
        written << c.fileName();
    }
    // Without gnuplot on the path the tables are all that is returned.
    if (QStandardPaths::findExecutable(QStringLiteral("gnuplot")).isEmpty())
        return written;
    // %1 is the folder, %2 the recorder table and %3 the command-line table; "using 1:7" plots
    // column 7, the p99 delay, against the seconds in column 1.
    const QString script =
        QStringLiteral("set terminal pngcairo size 1000,500\n"
                       "set xlabel 'seconds'\nset grid\n"
                       "set output '%1/memory.png'\nset ylabel 'resident MB'\n"
                       "plot '%2' using 1:2 with lines title 'quorvel', "
                       "'%3' using 1:2 with points title 'quorvel-cli'\n"
                       "set output '%1/descriptors.png'\nset ylabel 'open descriptors / threads'\n"
                       "plot '%2' using 1:3 with lines title 'quorvel descriptors', "
                       "'%2' using 1:4 with lines title 'quorvel threads', "
                       "'%3' using 1:3 with points title 'quorvel-cli descriptors'\n"
                       "set output '%1/responsiveness.png'\nset ylabel 'GUI no-op delay p99, ms'\n"
                       "plot '%2' using 1:7 with linespoints title 'quorvel'\n")
            .arg(folder, g.fileName(), c.fileName());
    QProcess plot;
    // The script goes to gnuplot on its standard input; closing the write channel ends that input
    // so gnuplot can finish.
    plot.start(QStringLiteral("gnuplot"), QStringList{});
    plot.write(script.toUtf8());
    plot.closeWriteChannel();
    // The PNGs are listed only when gnuplot exits with 0 within 30 seconds.
    if (plot.waitForFinished(30000) && plot.exitCode() == 0) {
        for (const char* name : {"memory", "descriptors", "responsiveness"})
            written << QStringLiteral("%1/%2.png").arg(folder, QLatin1String(name));
    }
    return written;
}
