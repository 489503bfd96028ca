#include "playbacksender.h"

#include "quorvelpreferences.h"
#include "sacnsender.h"

#include <algorithm>

std::unique_ptr<DmxSender> makePlaybackSender(DmxProtocol protocol, ArtNetSender::Destination destination,
                                              quint8 sacnPriority)
{
    if (protocol != DmxProtocol::Sacn)
        return std::make_unique<ArtNetSender>(destination);
    QuorvelPreferences preferences;
    const QByteArray uuid = preferences.sacnCid().toRfc4122();
    Sacn::Cid cid{};
    std::copy(uuid.begin(), uuid.end(), cid.begin());
    return std::make_unique<SacnSender>(cid, QByteArrayLiteral("Quorvel"), sacnPriority);
}
