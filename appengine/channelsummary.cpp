/*
 * Builds and queries the in-memory channel summary. addRecord appends each record's time, extends
 * the changing channels' runs and updates the current block's per-channel min, max and end values.
 * fromStore reserves room per universe from the store's index, feeds every record through
 * addRecord and then squeezes. Time queries binary-search the record times to get a record index,
 * then binary-search the channel's runs. Block queries binary-search the blocks by number.
 */
#include "channelsummary.h"

#include "recordingreader.h"
#include "recordingstore.h"

#include <algorithm>
#include <limits>

void ChannelSummary::addRecord(UniverseIndex universe, qint64 timeNs, const quint8* values, int count)
{
    Universe& u = m_universes[universe];
    // Times must rise strictly, and the record count must fit in quint32 so that Run can hold
    // every record index.
    if (timeNs < 0 || (!u.times.empty() && timeNs <= u.times.back()) ||
        u.times.size() >= std::numeric_limits<quint32>::max())
        return;
    const auto record = static_cast<quint32>(u.times.size());
    u.times.push_back(timeNs);
    // For example, timeNs 2500000000 falls in block 2.
    const qint64 number = timeNs / kBlockNs;
    if (u.blocks.empty() || u.blocks.back().number != number) {
        // A record after the block's start finds the held values there first.
        Block block{number, u.last, u.last, u.last, 0};
        // A record exactly at the block's start defines the start value itself, so the held values
        // are dropped from min and max; at 3000000000 the block is 3 and both are refilled.
        if (timeNs == number * kBlockNs) {
            block.min.fill(255);
            block.max.fill(0);
        }
        u.blocks.push_back(block);
    }
    Block& block = u.blocks.back();
    count = std::clamp(count, 0, kDmxChannels);
    for (int c = 0; c < kDmxChannels; ++c) {
        // Channels past count read 0, so a short frame can count as a change to 0.
        const quint8 v = c < count ? values[c] : quint8(0);
        const auto i = static_cast<size_t>(c);
        block.min[i] = std::min(block.min[i], v);
        block.max[i] = std::max(block.max[i], v);
        if (v == u.last[i])
            continue;
        u.last[i] = v;
        std::vector<Run>& runs = u.runs[i];
        // Counted at the channel's first change in the block.
        if (runs.empty() || u.times[runs.back().last] < number * kBlockNs)
            ++block.changed;
        // Runs join consecutive records. Run {4,5} plus record 6 becomes {4,6}, while record 8
        // opens {8,8}.
        if (!runs.empty() && runs.back().last + 1 == record)
            runs.back().last = record;
        else
            runs.push_back({record, record});
    }
    // end always holds the values after the latest record, which a later block takes over as its
    // held values.
    block.end = u.last;
}

ChannelSummary ChannelSummary::fromStore(const RecordingStore& store, const std::atomic<bool>* cancel)
{
    ChannelSummary summary;
    // Sized once from the index: growing by doubling would hold up to twice the memory.
    const bitvector universes = store.universes();
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const auto index = static_cast<UniverseIndex>(u);
        const UniverseStream* stream = store.stream(index);
        if (!stream || stream->index.empty())
            continue;
        Universe& entry = summary.m_universes[index];
        entry.times.reserve(stream->index.size());
        // Each kept block holds at least one record, so the estimate is capped by the index size.
        // A last index time of 10.5e9 gives 11.
        const qint64 blocks = stream->index.back().first / kBlockNs + 1;
        entry.blocks.reserve(
            static_cast<size_t>(std::min<qint64>(blocks, static_cast<qint64>(stream->index.size()))));
    }
    RecordingReader reader(store);
    // The reserved universes stay in the summary even when nothing could be read.
    if (!reader.rewind(0, std::numeric_limits<qint64>::max()))
        return summary;
    StoredRecord record;
    // Cancel is checked before each record, and a partial summary is still squeezed.
    while ((!cancel || !cancel->load(std::memory_order_relaxed)) && reader.next(&record))
        summary.addRecord(record.universe, record.timeNs, record.values.data(), record.count);
    summary.squeeze();
    return summary;
}

void ChannelSummary::squeeze()
{
    for (auto& [number, u] : m_universes) {
        Q_UNUSED(number)
        u.times.shrink_to_fit();
        u.blocks.shrink_to_fit();
        for (std::vector<Run>& runs : u.runs)
            runs.shrink_to_fit();
    }
}

const ChannelSummary::Universe* ChannelSummary::find(UniverseIndex universe) const
{
    const auto it = m_universes.find(universe);
    return it == m_universes.end() ? nullptr : &it->second;
}

int ChannelSummary::recordCount(UniverseIndex universe) const
{
    const Universe* u = find(universe);
    return u ? static_cast<int>(u->times.size()) : 0;
}

quint32 ChannelSummary::recordAt(const Universe& u, qint64 timeNs)
{
    // The result is times.size() when every time is earlier, and every query treats that as
    // "none".
    return static_cast<quint32>(std::lower_bound(u.times.begin(), u.times.end(), timeNs) - u.times.begin());
}

std::optional<quint32> ChannelSummary::changeFrom(const std::vector<Run>& runs, quint32 from)
{
    // Runs are disjoint and ascending, so the first run ending at or after from holds the first
    // change. With runs {2,4},{9,9}: from 3 gives 3, from 5 gives 9.
    const auto it = std::lower_bound(runs.begin(), runs.end(), from,
                                     [](const Run& run, quint32 r) { return run.last < r; });
    if (it == runs.end())
        return std::nullopt;
    return std::max(it->first, from);
}

std::optional<qint64> ChannelSummary::nextChange(UniverseIndex universe, int channel, qint64 fromNs) const
{
    const Universe* u = find(universe);
    if (!u || channel < 0 || channel >= kDmxChannels)
        return std::nullopt;
    // Changes at fromNs itself are included, because recordAt returns the first record at or after
    // it.
    const std::optional<quint32> r = changeFrom(u->runs[static_cast<size_t>(channel)], recordAt(*u, fromNs));
    if (!r)
        return std::nullopt;
    return u->times[*r];
}

std::optional<qint64> ChannelSummary::previousChange(UniverseIndex universe, int channel,
                                                     qint64 beforeNs) const
{
    const Universe* u = find(universe);
    if (!u || channel < 0 || channel >= kDmxChannels)
        return std::nullopt;
    const quint32 end = recordAt(*u, beforeNs); // records before it are candidates
    if (end == 0)
        return std::nullopt;
    const std::vector<Run>& runs = u->runs[static_cast<size_t>(channel)];
    // The last run starting before end.
    auto it = std::upper_bound(runs.begin(), runs.end(), end - 1,
                               [](quint32 r, const Run& run) { return r < run.first; });
    if (it == runs.begin())
        return std::nullopt;
    --it;
    // The run may reach past end - 1, so it is capped. With runs {2,4},{9,9} and end 4, the search
    // stops at {9,9}, steps back to {2,4}, and the result is record 3.
    return u->times[std::min(it->last, end - 1)];
}

std::optional<qint64> ChannelSummary::nextChange(UniverseIndex universe, const std::vector<int>& channels,
                                                 qint64 fromNs) const
{
    std::optional<qint64> best;
    for (int channel : channels) {
        const std::optional<qint64> t = nextChange(universe, channel, fromNs);
        // On equal times the channel listed first is kept; the value is the same either way.
        if (t && (!best || *t < *best))
            best = t;
    }
    return best;
}

std::optional<qint64> ChannelSummary::previousChange(UniverseIndex universe, const std::vector<int>& channels,
                                                     qint64 beforeNs) const
{
    std::optional<qint64> best;
    for (int channel : channels) {
        const std::optional<qint64> t = previousChange(universe, channel, beforeNs);
        if (t && (!best || *t > *best))
            best = t;
    }
    return best;
}

bool ChannelSummary::changedWithin(UniverseIndex universe, int channel, qint64 fromNs, qint64 toNs) const
{
    const Universe* u = find(universe);
    if (!u || channel < 0 || channel >= kDmxChannels || toNs <= fromNs)
        return false;
    const std::optional<quint32> r = changeFrom(u->runs[static_cast<size_t>(channel)], recordAt(*u, fromNs));
    // A change index below recordAt(toNs) has a time before toNs, which makes the interval
    // half-open.
    return r && *r < recordAt(*u, toNs);
}

std::vector<qint64> ChannelSummary::changeTimes(UniverseIndex universe, int channel, qint64 fromNs,
                                                qint64 toNs) const
{
    std::vector<qint64> times;
    const Universe* u = find(universe);
    if (!u || channel < 0 || channel >= kDmxChannels)
        return times;
    const quint32 end = recordAt(*u, toNs);
    const std::vector<Run>& runs = u->runs[static_cast<size_t>(channel)];
    // Each step searches again from the next record, so a run of n records yields n times.
    for (std::optional<quint32> r = changeFrom(runs, recordAt(*u, fromNs)); r && *r < end;
         r = changeFrom(runs, *r + 1))
        times.push_back(u->times[*r]);
    return times;
}

const ChannelSummary::Block* ChannelSummary::blockAtOrBefore(const Universe& u, qint64 number)
{
    // The element before the upper bound is the last block with a number at or below the one asked
    // for.
    auto it = std::upper_bound(u.blocks.begin(), u.blocks.end(), number,
                               [](qint64 n, const Block& block) { return n < block.number; });
    return it == u.blocks.begin() ? nullptr : &*(it - 1);
}

qint64 ChannelSummary::blockCount(UniverseIndex universe) const
{
    const Universe* u = find(universe);
    // Blocks skipped for lack of records are still counted.
    return u && !u->blocks.empty() ? u->blocks.back().number + 1 : 0;
}

ChannelSummary::Range ChannelSummary::range(UniverseIndex universe, int channel, qint64 firstBlock,
                                            qint64 endBlock) const
{
    const Universe* u = find(universe);
    if (!u || channel < 0 || channel >= kDmxChannels)
        return {};
    const auto c = static_cast<size_t>(channel);
    const Block* before = blockAtOrBefore(*u, firstBlock);
    Range range;
    auto it = u->blocks.begin();
    // A kept first block's min and max already include the values held at its start, which
    // addRecord seeded.
    if (before && before->number == firstBlock) {
        range = {before->min[c], before->max[c]};
        it += (before - u->blocks.data()) + 1;
    } else {
        // Held from the record before the first block.
        const quint8 held = before ? before->end[c] : quint8(0);
        // Before any block, every channel reads 0, as it does before the first record.
        range = {held, held};
        if (before)
            it += (before - u->blocks.data()) + 1;
    }
    // Skipped blocks only hold the previous kept block's end values, which that block's own range
    // already contains.
    for (; it != u->blocks.end() && it->number < endBlock; ++it) {
        range.min = std::min(range.min, it->min[c]);
        range.max = std::max(range.max, it->max[c]);
    }
    return range;
}

int ChannelSummary::changedChannels(UniverseIndex universe, qint64 block) const
{
    const Universe* u = find(universe);
    if (!u)
        return 0;
    const Block* b = blockAtOrBefore(*u, block);
    // A block without records reports 0 even when the values held through it changed earlier.
    return b && b->number == block ? b->changed : 0;
}

qint64 ChannelSummary::memory() const
{
    qint64 bytes = sizeof(*this);
    for (const auto& [number, u] : m_universes) {
        Q_UNUSED(number)
        bytes += static_cast<qint64>(sizeof(u) + 4 * sizeof(void*)); // the map's node
        // Capacity rather than size is counted, so the total falls after squeeze.
        bytes += static_cast<qint64>(u.times.capacity() * sizeof(qint64));
        bytes += static_cast<qint64>(u.blocks.capacity() * sizeof(Block));
        for (const std::vector<Run>& runs : u.runs)
            bytes += static_cast<qint64>(runs.capacity() * sizeof(Run));
    }
    return bytes;
}
