#pragma once

#include "dmxtypes.h"
#include "recordconditions.h"

#include <QMetaType>

// What happens when a recording reaches its time limit.
enum class TakeMode : quint8
{
    // The recording ends.
    Single,
    // It is kept as a take, and the capture goes on at once in a new recording.
    Consecutive,
};

// Everything that describes one recording session; copied into every holder.
struct RecordingSettings
{
    StartRecordCondition startCondition;
    StopRecordCondition stopCondition;
    DmxProtocol protocol = DmxProtocol::ArtNet;
    qint32 interfaceIndex = 0;
    bitvector universes = bitvector(kUniverseCount);
    // Consecutive takes apply to the time limit only, not to a chosen stop time.
    TakeMode takes = TakeMode::Single;
    bool continuesInTakes() const
    {
        return takes == TakeMode::Consecutive && stopCondition.kind() != ConditionType::AfterTime;
    }
};

Q_DECLARE_METATYPE(RecordingSettings)
