/*
 * Builds and runs the capture pipeline of a recording: createCaptureChain pairs a protocol source
 * with a sink that writes into a store, and RecordingSession sets that source up with the
 * settings' conditions, starts it, and stops it on request or destruction. The recording time
 * limit and the countdown shown near it are worked out here too.
 */
#include "recordingsession.h"

#include "dmxsink.h"
#include "dmxsource.h"
#include "protocolsources.h"

#include <algorithm>

qint64 recordingLimitMs()
{
    bool ok = false;
    const qint64 ms = qEnvironmentVariable("QUORVEL_RECORDING_LIMIT_MS").toLongLong(&ok);
    // An unset, non-numeric, zero or negative value gives the full limit, and larger values are
    // capped: 60000 gives 60000, 99999999 gives kMaximumRecordingMs.
    return ok && ms > 0 ? std::min(ms, kMaximumRecordingMs) : kMaximumRecordingMs;
}

std::optional<std::chrono::milliseconds> shownRemainingTime(qint64 limitMs, qint64 elapsedMs)
{
    const qint64 left = limitMs - elapsedMs;
    if (left > kRemainingTimeShownMs)
        return std::nullopt;
    // Rounds up to whole seconds: 1 ms left shows 1000, 1000 shows 1000, 1001 shows 2000; at or
    // past the limit the result is 0.
    return std::chrono::milliseconds(std::max<qint64>(0, left + 999) / 1000 * 1000);
}

CaptureChain::CaptureChain(std::unique_ptr<AbstractDmxSource> source, std::unique_ptr<DmxSink> sink)
    : m_source(std::move(source)), m_sink(std::move(sink))
{
}

CaptureChain::~CaptureChain()
{
    // The source is stopped while the sink it delivers to still exists.
    if (m_source)
        m_source->stop();
    m_sink.reset();
    m_source.reset();
}

std::unique_ptr<CaptureChain> createCaptureChain(DmxProtocol protocol, RecordingStore* store)
{
    // The sink is made first because each source is built with a pointer to it; with None the
    // source stays null.
    auto sink = std::make_unique<DmxSink>(store);
    std::unique_ptr<AbstractDmxSource> source;
    switch (protocol) {
    case DmxProtocol::ArtNet:
        source = createArtNetSource(sink.get());
        break;
    case DmxProtocol::Sacn:
        source = createSacnSource(sink.get());
        break;
    case DmxProtocol::Random:
        source = std::make_unique<RandomSource>(sink.get());
        break;
    case DmxProtocol::None:
        break;
    }
    return std::make_unique<CaptureChain>(std::move(source), std::move(sink));
}

RecordingSession::RecordingSession(const RecordingSettings& settings) : m_settings(settings) {}

RecordingSession::~RecordingSession()
{
    stop();
}

void RecordingSession::start(RecordingStore* store)
{
    m_chain = createCaptureChain(m_settings.protocol, store);
    if (AbstractDmxSource* source = m_chain->source()) {
        // The copy keeps the settings' own duration unchanged; the limit used is the smaller of
        // the condition's duration and recordingLimitMs. Calling start again replaces the chain,
        // and destroying the old one stops its source.
        StopRecordCondition stop = m_settings.stopCondition;
        stop.setTimeLimit(std::min(stop.duration(), recordingLimitMs()));
        source->setup(m_settings.interfaceIndex, m_settings.universes, m_settings.startCondition, stop);
        source->start();
    }
}

void RecordingSession::setNextTake(RecordingStore* store)
{
    if (m_chain && m_chain->sink())
        m_chain->sink()->setNextTake(store);
}

void RecordingSession::stop()
{
    // The chain is kept, so setNextTake and chain() still reach it; it is released only when the
    // session is destroyed.
    if (m_chain && m_chain->source())
        m_chain->source()->stop();
}
