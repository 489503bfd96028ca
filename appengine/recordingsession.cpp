#include "recordingsession.h"

#include "dmxsink.h"
#include "dmxsource.h"
#include "protocolsources.h"

CaptureChain::CaptureChain(std::unique_ptr<AbstractDmxSource> source, std::unique_ptr<DmxSink> sink)
    : m_source(std::move(source))
    , m_sink(std::move(sink))
{
}

CaptureChain::~CaptureChain()
{
    if (m_source)
        m_source->stop();
    m_sink.reset();
    m_source.reset();
}

std::unique_ptr<CaptureChain> createCaptureChain(DmxProtocol protocol, RecordingStore* store)
{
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

RecordingSession::RecordingSession(const RecordingSettings& settings)
    : m_settings(settings)
{
}

RecordingSession::~RecordingSession()
{
    stop();
}

void RecordingSession::start(RecordingStore* store)
{
    m_chain = createCaptureChain(m_settings.protocol, store);
    if (AbstractDmxSource* source = m_chain->source()) {
        source->setup(m_settings.interfaceIndex, m_settings.universes, m_settings.startCondition,
                      m_settings.stopCondition);
        source->start();
    }
}

void RecordingSession::stop()
{
    if (m_chain && m_chain->source())
        m_chain->source()->stop();
}
