/*
 * Runs quorvel-cli record, and play when asked, as separate child processes inside the recorder's
 * namespace, polling each for memory, descriptors and threads while it runs. run drives the
 * sequence: it records into folder/name.tvcap, stops at a failed record exit, checks the file
 * through the Options check callback, plays it at rate 10 if requested, then deletes it.
 * runSampled does the waiting and sampling, raising the CliRun's maxima and the caller's peak RSS,
 * and appends to the shared m_samples at the sampling interval, timed on the soak's clock.
 * CliRun::passed judges the finished run.
 */
#include "clisoak.h"

#include "processsample.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

// Passes when there are no errors, record exited 0, play exited 0 or was skipped (-2), the check
// passed, and either no limit is set (rssLimitKb <= 0) or the largest sampled RSS is strictly
// below it: limit 500000 with maxRssKb 500000 fails.
bool CliRun::passed(qint64 rssLimitKb) const
{
    return errors.isEmpty() && recordExit == 0 && (playExit == 0 || playExit == -2) && check.passed() &&
           (rssLimitKb <= 0 || maxRssKb < rssLimitKb);
}

int CliSoak::runSampled(const QString& label, const QStringList& arguments, double timeoutSeconds,
                        CliRun* run, qint64* peakRssKb)
{
    QProcess process;
    process.setProcessEnvironment(m_options.environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output is discarded while standard error goes to this process's own.
    process.setStandardOutputFile(QProcess::nullDevice());
    // ip execs the program after entering the namespace: the child's pid is the recorder's.
    process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                    m_options.recorderNetns, m_options.cli} +
                                            arguments);
    // -1 when ip could not be started within 10 s.
    if (!process.waitForStarted(10000))
        return -1;
    const auto pid = pid_t(process.processId());
    QElapsedTimer running, sinceSample;
    running.start();
    sinceSample.start();
    // A sample that cannot be read is skipped. Peaks and maxima update on every call, but only
    // with keep is a point added to the time series, stamped in seconds on the soak's clock, which
    // must then be set.
    const auto sample = [&](bool keep) {
        const ProcessSample s = sampleProcess(pid);
        if (!s.valid())
            return;
        *peakRssKb = std::max(*peakRssKb, s.peakRssKb);
        run->maxRssKb = std::max(run->maxRssKb, s.rssKb);
        run->maxFds = std::max(run->maxFds, s.fds);
        run->maxThreads = std::max(run->maxThreads, s.threads);
        if (keep)
            m_samples.push_back({double(m_options.clock->elapsed()) / 1000, label, s.rssKb, s.fds});
    };
    // Each wait returns early as soon as the process ends, which ends the loop.
    while (!process.waitForFinished(200)) {
        // Peaks every 200 ms; the samples over time at the soak's interval.
        const bool keep = sinceSample.elapsed() >= qint64(m_options.sampleSeconds * 1000);
        if (keep)
            sinceSample.restart();
        sample(keep);
        // The limit counts from the start of the process; after kill it waits up to 5 s and
        // reports -1.
        if (running.elapsed() > qint64(timeoutSeconds * 1000)) {
            process.kill();
            process.waitForFinished(5000);
            return -1;
        }
    }
    // A crash gives -1, the same value as a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

CliRun CliSoak::run(const QString& name, const QString& universes, int firstIndex, double seconds, bool play)
{
    CliRun r;
    r.name = name;
    QElapsedTimer clock;
    clock.start();
    const QString file = QStringLiteral("%1/%2.tvcap").arg(m_options.folder, name);
    // The record timeout is seconds + max(300, seconds): 60 s of recording gets 360 s, 1000 s gets
    // 2000 s.
    r.recordExit =
        runSampled(QStringLiteral("record"),
                   {QStringLiteral("record"), QStringLiteral("-p"), QStringLiteral("sacn"),
                    QStringLiteral("-u"), universes, QStringLiteral("-i"), m_options.interfaceName,
                    QStringLiteral("--stop"), QStringLiteral("after:%1s").arg(seconds),
                    QStringLiteral("--quiet"), QStringLiteral("--force"), QStringLiteral("-o"), file},
                   // The save of a long recording at 1000 fps compresses tens of GB.
                   seconds + std::max(300.0, seconds), &r, &r.recordPeakRssKb);
    // On a failed record the file is neither checked, played nor removed, and seconds stays 0.
    if (r.recordExit != 0) {
        r.errors.append(QStringLiteral("record exited with %1").arg(r.recordExit));
        return r;
    }
    r.check = m_options.check(file, firstIndex);
    if (play) {
        // Play at 10x gets seconds / 10 + 120: a 600 s recording gets 180 s.
        r.playExit = runSampled(QStringLiteral("play"),
                                {QStringLiteral("play"), file, QStringLiteral("-p"), QStringLiteral("sacn"),
                                 QStringLiteral("-i"), m_options.interfaceName, QStringLiteral("--rate"),
                                 QStringLiteral("10")},
                                seconds / 10 + 120, &r, &r.playPeakRssKb);
        if (r.playExit != 0)
            r.errors.append(QStringLiteral("play exited with %1").arg(r.playExit));
    } else {
        r.playExit = -2; // not played
    }
    // Removed whether or not play succeeded.
    QFile::remove(file);
    r.seconds = double(clock.elapsed()) / 1000;
    return r;
}
