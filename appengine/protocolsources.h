#pragma once

#include <memory>

class AbstractDmxSource;
class DmxSink;

// The network sources; null until their receivers are part of the build.
std::unique_ptr<AbstractDmxSource> createArtNetSource(DmxSink* sink);
std::unique_ptr<AbstractDmxSource> createSacnSource(DmxSink* sink);
