#include "recordingdiff.h"

#include "recordingreader.h"
#include "recordingstore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

struct Change
{
    qint64 timeNs;
    qint16 value;
};

// One channel of one universe in both recordings.
struct Channel
{
    std::array<qint16, 2> value{{-1, -1}};
    bool open = false; // inside a differing span
    bool overflow = false;
    qint64 openNs = 0;
    std::array<qint16, 2> openValue{{-1, -1}};
    std::array<std::vector<Change>, 2> changes;
};

struct Universe
{
    std::array<Channel, kDmxChannels> channels;
    std::array<ChannelDifference, kDmxChannels> found;
};

class Comparison
{
public:
    explicit Comparison(qint64 toleranceNs) : m_tolerance(toleranceNs) {}

    Universe& universe(UniverseIndex u)
    {
        auto& slot = m_universes[u];
        if (!slot)
            slot = std::make_unique<Universe>();
        return *slot;
    }

    void apply(Universe& u, UniverseIndex index, int side, qint64 t, const quint8* values)
    {
        for (int c = 0; c < kDmxChannels; ++c) {
            Channel& ch = u.channels[size_t(c)];
            const qint16 v = values[c];
            if (ch.value[size_t(side)] != v)
                change(u, index, c, ch, side, t, v);
        }
    }

    void finish(qint64 endNs, DiffResult* result)
    {
        for (auto& [index, u] : m_universes) {
            for (int c = 0; c < kDmxChannels; ++c) {
                Channel& ch = u->channels[size_t(c)];
                // Still differing at the end: no later change can make up for it.
                if (ch.open)
                    close(*u, index, c, ch, std::max(endNs, ch.openNs), false);
                if (u->found[size_t(c)].spans > 0) {
                    result->channels.push_back(u->found[size_t(c)]);
                    result->differingNs += u->found[size_t(c)].differingNs;
                }
            }
        }
    }

private:
    void change(Universe& u, UniverseIndex index, int c, Channel& ch, int side, qint64 t, qint16 v)
    {
        const bool wasEqual = ch.value[0] == ch.value[1];
        if (wasEqual) {
            ch.open = true;
            ch.overflow = false;
            ch.openNs = t;
            ch.changes[0].clear();
            ch.changes[1].clear();
        }
        ch.value[size_t(side)] = v;
        if (wasEqual)
            ch.openValue = ch.value;
        std::vector<Change>& list = ch.changes[size_t(side)];
        if (int(list.size()) < RecordingDiff::kMaxSpanChanges)
            list.push_back({t, v});
        else
            ch.overflow = true;
        if (ch.value[0] == ch.value[1])
            close(u, index, c, ch, t, true);
    }

    bool forgiven(const Channel& ch) const
    {
        if (ch.overflow || ch.changes[0].size() != ch.changes[1].size())
            return false;
        for (size_t i = 0; i < ch.changes[0].size(); ++i) {
            const Change& a = ch.changes[0][i];
            const Change& b = ch.changes[1][i];
            if (a.value != b.value || std::llabs(a.timeNs - b.timeNs) > m_tolerance)
                return false;
        }
        return true;
    }

    void close(Universe& u, UniverseIndex index, int c, Channel& ch, qint64 t, bool equalAgain)
    {
        ch.open = false;
        if (equalAgain && forgiven(ch))
            return;
        ChannelDifference& d = u.found[size_t(c)];
        if (d.spans == 0) {
            d.universe = index;
            d.channel = c + 1;
            d.firstNs = ch.openNs;
            d.valueA = ch.openValue[0];
            d.valueB = ch.openValue[1];
        }
        ++d.spans;
        d.differingNs += t - ch.openNs;
    }

    qint64 m_tolerance;
    std::map<UniverseIndex, std::unique_ptr<Universe>> m_universes;
};

// The time of the first record that follows an earlier one of its universe: the first
// change of the look the recording opened with. -1 when nothing changes.
qint64 firstChangeNs(const RecordingStore& store, const bitvector& universes, qint64 endNs)
{
    RecordingReader reader(store);
    if (!reader.rewind(0, endNs))
        return -1;
    bitvector seen(kUniverseCount);
    StoredRecord r;
    while (reader.next(&r)) {
        if (!universes.test(r.universe))
            continue;
        if (seen.test(r.universe))
            return r.timeNs;
        seen.set(r.universe);
    }
    return -1;
}

} // namespace

DiffResult RecordingDiff::compare(const RecordingStore& a, qint64 durationAMs, const RecordingStore& b,
                                  qint64 durationBMs, const DiffOptions& options)
{
    DiffResult result;
    bitvector universes = options.universes;
    universes.resize(kUniverseCount);
    const bitvector inA = a.universes();
    const bitvector inB = b.universes();
    if (universes.findFirst() == bitvector::npos) {
        for (int u = inA.findFirst(); u != bitvector::npos; u = inA.findNext(u))
            universes.set(u);
        for (int u = inB.findFirst(); u != bitvector::npos; u = inB.findNext(u))
            universes.set(u);
    }
    bitvector compared(kUniverseCount);
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const bool hasA = inA.test(u);
        const bool hasB = inB.test(u);
        if (hasA && hasB)
            compared.set(u);
        else
            result.missing.push_back({UniverseIndex(u), hasA, hasB});
    }

    const qint64 endA = durationAMs * 1000000;
    const qint64 endB = durationBMs * 1000000;
    // A duration counts whole milliseconds: a record later in its last millisecond is in it.
    constexpr qint64 kLastMillisecond = 999999;
    if (options.align == DiffAlign::FirstChange) {
        const qint64 changeA = firstChangeNs(a, compared, endA + kLastMillisecond);
        const qint64 changeB = firstChangeNs(b, compared, endB + kLastMillisecond);
        if (changeA >= 0 && changeB >= 0)
            result.offsetNs = changeA - changeB;
    }
    result.endNs = std::max(endA, endB + result.offsetNs);

    Comparison comparison(options.toleranceNs);
    RecordingReader readerA(a);
    RecordingReader readerB(b);
    readerA.rewind(0, endA + kLastMillisecond);
    // B moved earlier starts with its look at the moment that lands on A's start.
    readerB.rewind(std::max<qint64>(0, -result.offsetNs), endB + kLastMillisecond);
    StoredRecord records[2];
    bool has[2] = {readerA.next(&records[0]), readerB.next(&records[1])};
    RecordingReader* readers[2] = {&readerA, &readerB};
    while (has[0] || has[1]) {
        // Equal times: A first, so that a change B makes at the same moment closes the span.
        const qint64 tA = records[0].timeNs;
        const qint64 tB = records[1].timeNs + result.offsetNs;
        const int side = !has[1] || (has[0] && tA <= tB) ? 0 : 1;
        const StoredRecord& r = records[side];
        if (compared.test(r.universe))
            comparison.apply(comparison.universe(r.universe), r.universe, side, side == 0 ? tA : tB,
                             r.values.data());
        has[side] = readers[side]->next(&records[side]);
    }
    comparison.finish(result.endNs, &result);
    return result;
}
