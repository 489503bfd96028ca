#pragma once

#include <QString>

// A universe as its protocol numbers it for people: Art-Net "net/subnet/universe (index)",
// sACN the universe number (index + 1), the random source the index; empty for any
// other protocol. protocol is the DmxProtocol value.
QString universeText(int universe, int protocol);
