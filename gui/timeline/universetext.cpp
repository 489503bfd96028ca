#include "universetext.h"

#include "dmxtypes.h"

QString universeText(int universe, int protocol)
{
    switch (static_cast<DmxProtocol>(static_cast<quint16>(protocol))) {
    case DmxProtocol::ArtNet:
        return QStringLiteral("%1/%2/%3 (%4)")
            .arg((universe / 256) % 128)
            .arg((universe / 16) % 16)
            .arg(universe % 16)
            .arg(universe);
    case DmxProtocol::Sacn:
        return QString::number(universe + 1);
    case DmxProtocol::Random:
        return QString::number(universe);
    default:
        return QString();
    }
}
