#pragma once

#include <QString>

#include <sys/types.h>

// What the soak watches of a process: read from /proc, so it works on any process of this
// machine, the benchmark itself included.
struct ProcessSample
{
    qint64 rssKb = -1;     // resident memory now
    qint64 peakRssKb = -1; // the process's high-water mark
    int fds = -1;          // open file descriptors
    int threads = -1;
    double cpuSeconds = -1; // user + system since the process started
    bool valid() const { return rssKb >= 0; }
};

// A sample of pid; invalid when the process is gone.
ProcessSample sampleProcess(pid_t pid);

// Entries directly inside a folder (the working folders of a settings home); 0 when the
// folder does not exist.
int countEntries(const QString& folder);
