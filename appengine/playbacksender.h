#pragma once

#include "artnetsender.h"
#include "dmxtypes.h"

#include <memory>

// The sender that plays a recording onto the network, for quorvel-cli play and the
// recorder's Play to network alike. Art-Net goes to destination; sACN goes out as this
// machine's one source (the CID kept in the preferences, the name "Quorvel") at
// sacnPriority. Reads the preferences, so call it on the thread that owns them.
std::unique_ptr<DmxSender> makePlaybackSender(DmxProtocol protocol, ArtNetSender::Destination destination,
                                              quint8 sacnPriority);
