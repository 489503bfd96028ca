/*
 * Factory functions that build the Art-Net or sACN receiving source behind the shared
 * AbstractDmxSource interface.
 */
#include "protocolsources.h"

#include "artnetsource.h"
#include "dmxsource.h"
#include "sacnsource.h"

std::unique_ptr<AbstractDmxSource> createArtNetSource(DmxSink* sink)
{
    return std::make_unique<ArtNetSource>(sink);
}

std::unique_ptr<AbstractDmxSource> createSacnSource(DmxSink* sink)
{
    return std::make_unique<SacnSource>(sink);
}
