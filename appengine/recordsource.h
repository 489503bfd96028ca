#pragma once

#include "dmxtypes.h"

#include <array>

// One stored record: a universe's values from a recording time on.
struct StoredRecord
{
    qint64 timeNs = 0; // since the recording started
    UniverseIndex universe = 0;
    std::array<quint8, kDmxChannels> values{};
    int count = 0;
};

// The records of a recording in time order across its universes. Used by one thread.
class RecordSource
{
public:
    virtual ~RecordSource() = default;
    // Starts over at fromNs: next() first gives every universe's state at fromNs (the
    // last record at or before it, with time fromNs), then the records after fromNs up to
    // and including toNs.
    virtual bool rewind(qint64 fromNs, qint64 toNs) = 0;
    // The next record; false at the end.
    virtual bool next(StoredRecord* record) = 0;
};
