#pragma once

#include "dmxtypes.h"
#include "recordconditions.h"

#include <QMetaType>

// Everything that describes one recording session; copied into every holder.
struct RecordingSettings
{
    StartRecordCondition startCondition;
    StopRecordCondition stopCondition;
    DmxProtocol protocol = DmxProtocol::ArtNet;
    qint32 interfaceIndex = 0;
    bitvector universes = bitvector(kUniverseCount);
};

Q_DECLARE_METATYPE(RecordingSettings)
