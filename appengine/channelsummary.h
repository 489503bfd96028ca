#pragma once

#include "dmxtypes.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <vector>

class RecordingStore;

// What every channel of a recording did over time, kept in memory so that drawing and
// searching never read the store: per universe the distinct record times, per channel the
// records at which its value changed, and per block of kBlockNs each channel's lowest and
// highest value and how many channels changed in it.
//
// A change is a record whose value differs from the record before it; the first record
// of a universe is compared with zeros, which is what a channel reads before it. Of
// records at one time only the first counts, as the store's index keeps only that one.
//
// Changes are held as runs of consecutive changing records, so a channel that changes in
// every frame costs as little as one that changes once. Filled by one thread (the capture's
// consumer while recording, a worker at open); read only after it was handed over.
class ChannelSummary
{
public:
    static constexpr qint64 kBlockNs = 1000000000;

    struct Range
    {
        quint8 min = 0;
        quint8 max = 0;
    };

    // Adds a stored record; count values, channels beyond it read 0. A time before or
    // equal to the universe's last one is ignored.
    void addRecord(UniverseIndex universe, qint64 timeNs, const quint8* values, int count);
    // Every record of an open store, read through its streams. Worker thread: the store
    // must stay open and unchanged meanwhile. Empty when a stream cannot be read; partial
    // when cancel (set by another thread) turns true.
    static ChannelSummary fromStore(const RecordingStore& store, const std::atomic<bool>* cancel = nullptr);

    // Gives back the room containers kept for growth, once the last record was added.
    void squeeze();

    bool contains(UniverseIndex universe) const { return m_universes.count(universe) != 0; }
    int recordCount(UniverseIndex universe) const;

    // The first change of the channel (0..511) at or after fromNs; none after the last.
    std::optional<qint64> nextChange(UniverseIndex universe, int channel, qint64 fromNs) const;
    // The last change of the channel before beforeNs; none before the first.
    std::optional<qint64> previousChange(UniverseIndex universe, int channel, qint64 beforeNs) const;
    // The same over several channels (a coarse and fine pair, a selection): the earliest
    // next and the latest previous change of any of them.
    std::optional<qint64> nextChange(UniverseIndex universe, const std::vector<int>& channels,
                                     qint64 fromNs) const;
    std::optional<qint64> previousChange(UniverseIndex universe, const std::vector<int>& channels,
                                         qint64 beforeNs) const;
    // Whether the channel changed at a record in [fromNs, toNs).
    bool changedWithin(UniverseIndex universe, int channel, qint64 fromNs, qint64 toNs) const;
    // The channel's change times in [fromNs, toNs), ascending.
    std::vector<qint64> changeTimes(UniverseIndex universe, int channel, qint64 fromNs, qint64 toNs) const;

    // Block b covers [b * kBlockNs, (b + 1) * kBlockNs). Only blocks holding a record are
    // kept; in the others the values of the record before them hold.
    qint64 blockCount(UniverseIndex universe) const; // up to the one of the last record
    // The channel's lowest and highest value over the blocks [firstBlock, endBlock).
    Range range(UniverseIndex universe, int channel, qint64 firstBlock, qint64 endBlock) const;
    // How many channels changed at a record inside the block.
    int changedChannels(UniverseIndex universe, qint64 block) const;

    // Bytes held, containers' spare capacity included.
    qint64 memory() const;

private:
    struct Run
    {
        quint32 first; // record indexes, inclusive
        quint32 last;
    };
    struct Block
    {
        qint64 number;
        std::array<quint8, kDmxChannels> min;
        std::array<quint8, kDmxChannels> max;
        std::array<quint8, kDmxChannels> end; // the values it ends with
        quint16 changed;                      // channels that changed in it
    };
    struct Universe
    {
        std::vector<qint64> times; // distinct record times, ascending
        std::array<std::vector<Run>, kDmxChannels> runs;
        std::vector<Block> blocks; // ascending by number
        std::array<quint8, kDmxChannels> last{};
    };

    const Universe* find(UniverseIndex universe) const;
    // The last kept block at or before number; null when there is none.
    static const Block* blockAtOrBefore(const Universe& u, qint64 number);
    // The first record index at or after timeNs.
    static quint32 recordAt(const Universe& u, qint64 timeNs);
    // The first change at a record index >= from; none when there is none.
    static std::optional<quint32> changeFrom(const std::vector<Run>& runs, quint32 from);

    std::map<UniverseIndex, Universe> m_universes;
};
