#pragma once

#include "recordingsettings.h"

#include <chrono>
#include <memory>
#include <optional>

class AbstractDmxSource;
class DmxSink;
class RecordingStore;

// One source and its sink. The sink is made first; teardown stops the source,
// deletes the sink, then deletes the source.
class CaptureChain
{
public:
    CaptureChain(std::unique_ptr<AbstractDmxSource> source, std::unique_ptr<DmxSink> sink);
    ~CaptureChain();
    CaptureChain(const CaptureChain&) = delete;
    CaptureChain& operator=(const CaptureChain&) = delete;

    AbstractDmxSource* source() const { return m_source.get(); }
    DmxSink* sink() const { return m_sink.get(); }

private:
    std::unique_ptr<AbstractDmxSource> m_source; // may be absent
    std::unique_ptr<DmxSink> m_sink;
};

// Art-Net, sACN or the random source over a new sink; an unknown protocol gives a
// chain without a source.
std::unique_ptr<CaptureChain> createCaptureChain(DmxProtocol protocol, RecordingStore* store);

// The time limit of one recording (take): 30 minutes. The environment variable
// QUORVEL_RECORDING_LIMIT_MS shortens it, so that tests of what happens at the limit need
// not run for half an hour; it cannot lengthen it.
qint64 recordingLimitMs();
// The remaining time of a recording is shown from this long before its limit.
constexpr qint64 kRemainingTimeShownMs = 5 * 60 * 1000;
// The time left before limitMs as shown after elapsedMs: whole seconds rounded up, so that
// 0 is shown only at the limit itself; none while more than kRemainingTimeShownMs are left.
std::optional<std::chrono::milliseconds> shownRemainingTime(qint64 limitMs, qint64 elapsedMs);

// One recording session of a project. All operations run on the GUI thread.
class RecordingSession
{
public:
    explicit RecordingSession(const RecordingSettings& settings);
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Creates the capture chain over the store, sets the source up and starts it.
    void start(RecordingStore* store);
    // Stops the source and joins its threads; the store is no longer written afterwards.
    void stop();
    // The store of the next take (see DmxSink::setNextTake); ignored before start().
    void setNextTake(RecordingStore* store);

    const RecordingSettings& settings() const { return m_settings; }
    CaptureChain* chain() const { return m_chain.get(); }

private:
    std::unique_ptr<CaptureChain> m_chain;
    RecordingSettings m_settings;
};
