#include "protocolsources.h"

#include "dmxsource.h"

std::unique_ptr<AbstractDmxSource> createArtNetSource(DmxSink*)
{
    return nullptr;
}

std::unique_ptr<AbstractDmxSource> createSacnSource(DmxSink*)
{
    return nullptr;
}
