#pragma once

#include "countcheck.h"
#include "processsample.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ResponsivenessProbe;
class SessionRouter;
class SoakEngine;
class VersionedSettings;

// What one cycle of the recorder did and left behind.
struct GuiCycle
{
    int number = 0;
    double seconds = 0;
    qint64 saveMs = 0, openMs = 0, playMs = 0;
    double recordingP99Ms = 0, playingP99Ms = 0; // the GUI thread's no-op delay
    // The longest no-op delay of each step between Stop and Play, in the steps' order.
    std::vector<std::pair<QString, double>> stepMaxMs;
    ProcessSample after; // the process once the cycle closed its recording
    int workingFolders = 0;
    CountCheck check;
    QStringList errors;
};

// Drives the recorder's engine and window in this process through cycles of: a new sACN
// recording of the sender's universes, stop, trim, save, close, open, play to the network
// at 10x to the end, close. GUI thread only; the calls wait in nested event loops, so the
// window, the capture's events and the benchmark's timers run meanwhile.
class GuiSoak
{
public:
    enum class Phase
    {
        Other,
        Recording,
        Playing,
    };

    struct Options
    {
        int interfaceIndex = 0;
        int universes = 16;
        double recordSeconds = 30;
        QString folder;       // where the saved files go
        QString settingsFile; // the engine's settings
        // Checks a saved file against the working streams it was cut from (in a child
        // process, so that its memory is not the recorder's).
        std::function<CountCheck(const QString& path, const QString& workingFolder)> check;
    };

    explicit GuiSoak(const Options& options);
    ~GuiSoak();

    GuiCycle runCycle(int number);

    // The no-op delays measured since the last call (for the samples over time).
    std::vector<double> takeWindow();
    Phase phase() const { return m_phase; }

private:
    void setPhase(Phase phase);
    void drain();
    // Ends a step: lets the no-ops it held up run, then keeps their longest delay.
    void endStep(GuiCycle& c, const QString& name);

    Options m_options;
    std::unique_ptr<VersionedSettings> m_settings;
    std::unique_ptr<SoakEngine> m_engine;
    std::unique_ptr<SessionRouter> m_router;
    std::unique_ptr<ResponsivenessProbe> m_probe;
    Phase m_phase = Phase::Other;
    std::vector<double> m_window, m_recording, m_playing, m_step;
};

// Runs the application's event loop until done() holds or timeoutMs passes; done() is
// asked every 50 ms. False on the timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);
