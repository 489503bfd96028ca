#pragma once

#include <memory>

class AbstractDmxSource;
class DmxSink;

// The network sources over the process-wide receivers.
std::unique_ptr<AbstractDmxSource> createArtNetSource(DmxSink* sink);
std::unique_ptr<AbstractDmxSource> createSacnSource(DmxSink* sink);
