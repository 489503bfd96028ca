#pragma once

#include "dmxtypes.h"

#include <vector>

class RecordingStore;

// Where recording B's times are put against A's.
enum class DiffAlign : quint8
{
    Start,       // both from their own start
    FirstChange, // B moved so that its first change falls on A's first change
};

struct DiffOptions
{
    // The universes compared; empty: every universe of either recording.
    bitvector universes;
    // How much earlier or later than in A a change may come in B.
    qint64 toleranceNs = 0;
    DiffAlign align = DiffAlign::Start;
};

// A channel whose output differs beyond the tolerance.
struct ChannelDifference
{
    UniverseIndex universe = 0;
    int channel = 0;    // 1 to 512
    qint64 firstNs = 0; // where the first differing span begins, in A's time
    int valueA = -1;    // the values there; -1: no data yet
    int valueB = -1;
    int spans = 0;          // differing spans
    qint64 differingNs = 0; // their total length
};

// A compared universe that one recording or both lack.
struct MissingUniverse
{
    UniverseIndex universe = 0;
    bool inA = false;
    bool inB = false;
};

struct DiffResult
{
    bool identical() const { return channels.empty() && missing.empty(); }
    std::vector<ChannelDifference> channels; // by universe, then channel
    std::vector<MissingUniverse> missing;
    qint64 differingNs = 0; // the channels' differing time added up
    qint64 offsetNs = 0;    // added to B's times
    qint64 endNs = 0;       // how far the comparison ran, in A's time
};

// Compares what two recordings output over time, in one pass over both stores' records,
// merged in time order: memory does not grow with their length. Each channel's value goes
// through a sequence of changes in each recording; where the values differ, the span is
// forgiven when both recordings went through the same changes in it, each within the
// tolerance of the other. A recording that ended holds its last look, and a universe holds
// no value before its first record. Both stores must be open for reading. Calling thread.
class RecordingDiff
{
public:
    static DiffResult compare(const RecordingStore& a, qint64 durationAMs, const RecordingStore& b,
                              qint64 durationBMs, const DiffOptions& options);
    // Of one differing span, the changes kept to pair them; a span with more is a difference.
    static constexpr int kMaxSpanChanges = 64;
};
