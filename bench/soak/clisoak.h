#pragma once

#include "countcheck.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A run of quorvel-cli record followed by play of what it saved, or one long recording.
struct CliRun
{
    QString name;
    double seconds = 0;
    int recordExit = -1, playExit = -1;
    qint64 recordPeakRssKb = 0, playPeakRssKb = 0, maxRssKb = 0;
    int maxFds = 0, maxThreads = 0;
    CountCheck check;
    QStringList errors;
    bool passed(qint64 rssLimitKb) const;
};

// One sample of the running quorvel-cli, at seconds since the soak began.
struct CliSample
{
    double at = 0;
    QString command;
    qint64 rssKb = 0;
    int fds = 0;
};

// Runs quorvel-cli in the recorder's namespace, one process at a time, sampling each while it
// runs. Blocking: meant for a thread of its own beside the window's cycles.
class CliSoak
{
public:
    struct Options
    {
        QString cli;           // quorvel-cli
        QString recorderNetns; // where quorvel-cli runs
        QString interfaceName; // its interface there
        QString folder;        // its files
        QProcessEnvironment environment;
        double sampleSeconds = 10;
        const QElapsedTimer* clock = nullptr; // the soak's time base
        std::function<CountCheck(const QString& path, int firstIndex)> check;
    };

    explicit CliSoak(const Options& options) : m_options(options) {}

    // Records universes (a list such as "1-16") for seconds, checks the file, then plays it at
    // 10x when play is set.
    CliRun run(const QString& name, const QString& universes, int firstIndex, double seconds, bool play);

    const std::vector<CliSample>& samples() const { return m_samples; }

private:
    // Runs one command to its end, sampling it; returns its exit code (-1 when it crashed or
    // did not end in time) and the peaks it reached.
    int runSampled(const QString& label, const QStringList& arguments, double timeoutSeconds, CliRun* run,
                   qint64* peakRssKb);

    Options m_options;
    std::vector<CliSample> m_samples;
};
