#include "protocolsources.h"

#include "artnetsource.h"
#include "dmxsource.h"

std::unique_ptr<AbstractDmxSource> createArtNetSource(DmxSink* sink)
{
    return std::make_unique<ArtNetSource>(sink);
}

std::unique_ptr<AbstractDmxSource> createSacnSource(DmxSink*)
{
    return nullptr;
}
