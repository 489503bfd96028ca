#pragma once

#include "clisoak.h"
#include "guisoak.h"

#include <QString>

#include <vector>

// One sample of the recorder's process over time.
struct GuiSample
{
    double at = 0; // seconds since the soak began
    ProcessSample process;
    int workingFolders = 0;
    double p99Ms = 0; // the no-op delay over the interval
    int phase = 0;    // GuiSoak::Phase
};

struct SoakTargets
{
    double growthMb = 0;          // resident memory after the last cycle minus after the first
    bool countsReturned = true;   // descriptors, threads, working folders
    bool responsive = true;       // p99 <= 50 ms while recording and playing
    bool nothingLost = true;      // every cycle's file holds every frame, once
    bool cliMemoryBounded = true; // the long recordings stay below 300 MB
    bool leakFree() const { return growthMb < 5 && countsReturned; }
};

// Judges the cycles against the targets.
SoakTargets judge(const std::vector<GuiCycle>& gui, const std::vector<CliRun>& cli);

// The report: a table per cycle and the targets, as text.
QString reportText(const std::vector<GuiCycle>& gui, const std::vector<CliRun>& cli,
                   const SoakTargets& targets);

// The figures as RESULT lines for scripts/bench.sh: each beside its baseline from the same run.
QString resultLines(const std::vector<GuiCycle>& gui, const std::vector<CliRun>& cli);

// Writes the samples as tab-separated files and, when gnuplot is installed, memory,
// descriptors and responsiveness over time as PNG; returns the files written.
QStringList writePlots(const QString& folder, const std::vector<GuiSample>& gui,
                       const std::vector<CliSample>& cli);
