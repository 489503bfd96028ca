#include "universetext.h"

#include "dmxtypes.h"
#include "universenumbers.h"

QString universeText(int universe, int protocol)
{
    const auto dmxProtocol = static_cast<DmxProtocol>(static_cast<quint16>(protocol));
    if (dmxProtocol != DmxProtocol::ArtNet)
        return UniverseNumbers::shownNumber(universe, dmxProtocol);
    return QStringLiteral("%1/%2/%3 (%4)")
        .arg((universe / 256) % 128)
        .arg((universe / 16) % 16)
        .arg(universe % 16)
        .arg(universe);
}
