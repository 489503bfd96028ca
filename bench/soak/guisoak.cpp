/*
 * Drives the GUI application through cycles of record, trim, save, check, reopen and play to the
 * network, while a responsiveness probe measures event delays. The constructor builds settings,
 * engine and probe, then pages and router, and shows the window. drain moves the probe's delays
 * into three collections: the window since the last takeWindow, the current phase's bucket and the
 * current step; setPhase drains before switching so delays land in the phase they happened in.
 * runCycle pumps the event loop with waitUntil between actions, records each step's largest delay
 * with endStep, and ends by sampling its own process after trimming the heap.
 */
#include "guisoak.h"

#include "model/trimregion.h"
#include "networkoutput.h"
#include "quorvelapp.h"
#include "quorvelgui.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "responsivenessprobe.h"
#include "sessionrouter.h"
#include "soakengine.h"
#include "timelinepage.h"
#include "timelineplayer.h"
#include "timescalemodel.h"
#include "trimstate.h"
#include "versionedsettings.h"
#include "versionnumber.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>

#include <malloc.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Page = QuorvelAppEngine::Page;

bool onPage(SoakEngine& engine, Page page)
{
    // True when the GUI's current page index equals the page.
    return engine.gui()->currentPage() == int(page);
}

} // namespace

// Checks done at once, then every 50 ms inside a nested event loop, so timers and GUI work keep
// running; returns false when timeoutMs passes first. With a done that is always false it is a
// pumped sleep.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll, timeout;
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(50);
    timeout.setSingleShot(true);
    timeout.start(timeoutMs);
    loop.exec();
    return met;
}

// Member order matters: the settings are built before the engine that takes them by reference.
GuiSoak::GuiSoak(const Options& options)
    : m_options(options), m_settings(std::make_unique<VersionedSettings>(
                              VersionNumber(1, 0, 2), options.settingsFile, QSettings::IniFormat)),
      m_engine(std::make_unique<SoakEngine>(*m_settings)), m_probe(std::make_unique<ResponsivenessProbe>())
{
    // Pages are built before the router is created and the window shown.
    m_engine->gui()->buildPages();
    m_router = QuorvelApp::createSessionRouter(m_engine.get());
    m_engine->gui()->show();
}

GuiSoak::~GuiSoak() = default;

void GuiSoak::drain()
{
    const std::vector<double> delays = m_probe->take();
    m_window.insert(m_window.end(), delays.begin(), delays.end());
    // In Phase::Other no bucket takes the delays, though the window and the step still do.
    std::vector<double>* bucket = m_phase == Phase::Recording ? &m_recording
                                  : m_phase == Phase::Playing ? &m_playing
                                                              : nullptr;
    if (bucket)
        bucket->insert(bucket->end(), delays.begin(), delays.end());
    m_step.insert(m_step.end(), delays.begin(), delays.end());
}

void GuiSoak::endStep(GuiCycle& c, const QString& name)
{
    // 120 ms of event processing lets the step's own delays reach the probe before drain reads
    // them.
    waitUntil([] { return false; }, 120);
    drain();
    // A step with no delays records 0.
    c.stepMaxMs.emplace_back(name, m_step.empty() ? 0.0 : *std::max_element(m_step.begin(), m_step.end()));
    m_step.clear();
}

void GuiSoak::setPhase(Phase phase)
{
    drain();
    m_phase = phase;
}

std::vector<double> GuiSoak::takeWindow()
{
    drain();
    std::vector<double> out;
    // swap leaves m_window empty for the next window.
    out.swap(m_window);
    return out;
}

GuiCycle GuiSoak::runCycle(int number)
{
    GuiCycle c;
    c.number = number;
    QElapsedTimer cycleClock, step;
    cycleClock.start();
    // The phase buckets are per cycle; the window is not reset here.
    m_recording.clear();
    m_playing.clear();
    SoakEngine& engine = *m_engine;
    engine.messages.clear();
    const auto fail = [&c, &engine](const QString& what) {
        c.errors.append(what);
        c.errors.append(engine.messages);
        engine.messages.clear();
    };

    RecordingSettings settings;
    settings.protocol = DmxProtocol::Sacn;
    settings.interfaceIndex = m_options.interfaceIndex;
    // Universes 0 to universes - 1 are recorded.
    for (int u = 0; u < m_options.universes; ++u)
        settings.universes.set(size_t(u));
    engine.startRecordingSession(settings);
    // Checked right after the call, so the page must already have switched.
    if (!onPage(engine, Page::Recording)) {
        fail(QStringLiteral("the recording did not start"));
        return c;
    }
    setPhase(Phase::Recording);
    // The whole recording time is spent pumping events, with delays going to m_recording.
    waitUntil([] { return false; }, int(m_options.recordSeconds * 1000));
    setPhase(Phase::Other);
    // Cleared so the stop step's maximum covers only the stop.
    m_step.clear();
    engine.stopRecording();
    const bool stopped = waitUntil([&engine] { return onPage(engine, Page::Timeline); }, 60000);
    endStep(c, QStringLiteral("stop"));
    if (!stopped) {
        fail(QStringLiteral("Stop did not show the timeline"));
        return c;
    }

    // Trim a tenth off each end, as a user drags the handles and commits.
    TrimState* trim = engine.trimState();
    // A length of 60000 ms gives trim in at 6000 ms and trim out at 54000 ms.
    const std::chrono::milliseconds length = engine.timescale()->length();
    trim->enterTrimMode();
    trim->region()->setTrimIn(length / 10);
    trim->region()->setTrimOut(length * 9 / 10);
    trim->commit();
    endStep(c, QStringLiteral("trim"));

    engine.savePath = QStringLiteral("%1/cycle-%2.tvcap").arg(m_options.folder).arg(number);
    step.start();
    if (!engine.saveRecording()) {
        fail(QStringLiteral("Save failed"));
        return c;
    }
    c.saveMs = step.elapsed();
    endStep(c, QStringLiteral("save"));
    // Checked while the working streams are still there: the capture whole, the file cut.
    c.check = m_options.check(engine.savePath, engine.project()->store()->folderPath());
    endStep(c, QStringLiteral("check"));
    engine.exitRecording();
    endStep(c, QStringLiteral("close"));

    step.start();
    if (!engine.openRecording(engine.savePath) ||
        !waitUntil([&engine] { return onPage(engine, Page::Timeline); }, 30000)) {
        fail(QStringLiteral("Open of the saved file failed"));
        return c;
    }
    c.openMs = step.elapsed();
    endStep(c, QStringLiteral("open"));

    auto* page = engine.gui()->findChild<TimelinePage*>();
    NetworkOutput* output = page ? page->networkOutput() : nullptr;
    if (!output) {
        fail(QStringLiteral("no timeline page with a network output"));
        return c;
    }
    NetworkOutput::Settings out;
    out.protocol = DmxProtocol::Sacn;
    out.interfaceIndex = m_options.interfaceIndex;
    output->setSettings(out);
    output->playToNetworkAction()->setChecked(true);
    if (!output->isOn())
        fail(QStringLiteral("Play to network did not start: %1").arg(output->lastError()));
    TimelinePlayer* player = engine.player();
    player->setRateFromSlider(100); // 10x
    step.start();
    player->togglePlayback();
    setPhase(Phase::Playing);
    // The limit is a tenth of the length plus 30 s: 60000 ms gives 36000 ms.
    const qint64 playLimitMs = engine.timescale()->length().count() / 10 + 30000;
    const bool ended = waitUntil([player] { return !player->isPlaying(); }, int(playLimitMs));
    setPhase(Phase::Other);
    // Cleared so the closing step does not include playback delays.
    m_step.clear();
    c.playMs = step.elapsed();
    if (!ended)
        fail(QStringLiteral("playback did not reach the end"));
    output->playToNetworkAction()->setChecked(false);
    player->setRateFromSlider(50);
    engine.exitRecording();
    waitUntil([&engine] { return onPage(engine, Page::Welcome); }, 10000);
    endStep(c, QStringLiteral("close after play"));

    // The 99th percentile of each phase's delays in this cycle.
    c.recordingP99Ms = quantile(m_recording, 0.99);
    c.playingP99Ms = quantile(m_playing, 0.99);
    QFile::remove(engine.savePath);
    // Let deferred deletions run before the process is measured.
    waitUntil([] { return false; }, 500);
    // Heap pages freed by the cycle go back to the system first: what stays is what the
    // recorder still holds, not what the allocator keeps cached for the next cycle.
    ::malloc_trim(0);
    // Sampled after the wait and the heap trim, so the figures reflect what the process still
    // holds.
    c.after = sampleProcess(::getpid());
    // Counted once the recording has been closed and its file removed.
    c.workingFolders = countEntries(QuorvelProject::workingFoldersRoot());
    c.seconds = double(cycleClock.elapsed()) / 1000;
    // Any message left from the later steps fails the cycle; fail also copies the messages into
    // the errors.
    if (!engine.messages.isEmpty())
        fail(QStringLiteral("messages shown"));
    return c;
}
