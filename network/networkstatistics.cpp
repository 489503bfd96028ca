/*
 * Counts what a capture hears for a fixed, sorted set of universes: frames with their timing and
 * rates, senders told apart by CID or by address with their sequence faults, join, termination and
 * timeout events, and dropped datagrams by reason. reset() must come first, since it builds the
 * universe list that every count looks up. Packets, events and sender times are stamped with the
 * time last given to setTime, while frame() and updateRates() take their own time. Anything for a
 * universe not in the list is ignored without a count. snapshot() copies the whole state for other
 * threads.
 */
#include "networkstatistics.h"

#include <algorithm>
#include <cstring>

namespace {
// Cap on remembered Art-Net node names; once it is reached, names from new addresses are ignored.
constexpr int kMaxNodeNames = 256;
} // namespace

// Rate over frames - 1 intervals. Example: 45 frames, the first at 0 and the last at 1e9 ns, give
// 44 fps. Fewer than two frames, or no elapsed time, give 0.
double NetworkStatistics::Universe::meanRate() const
{
    const qint64 span = lastFrameNs - firstFrameNs;
    if (frames < 2 || span <= 0)
        return 0;
    return double(frames - 1) * 1e9 / double(span);
}

int NetworkStatistics::Universe::activeSenders() const
{
    return int(std::count_if(senders.begin(), senders.end(), [](const Sender& s) { return s.active; }));
}

bool NetworkStatistics::Universe::hasLossOrErrors() const
{
    return std::any_of(senders.begin(), senders.end(),
                       [](const Sender& s) { return s.skipped > 0 || s.sequenceErrors > 0; });
}

// The binary search relies on the universes being sorted ascending by index, as reset builds them.
const NetworkStatistics::Universe* NetworkStatistics::Snapshot::find(quint16 index) const
{
    const auto it = std::lower_bound(universes.begin(), universes.end(), index,
                                     [](const Universe& u, quint16 i) { return u.index < i; });
    return it != universes.end() && it->index == index ? &*it : nullptr;
}

// Sorts and removes duplicates, so {3, 1, 3} becomes universes 1 and 3. m_lastHit returns to 0,
// and find() checks it against the list size, so an empty list is handled.
void NetworkStatistics::reset(const std::vector<quint16>& universes)
{
    m_universes.clear();
    std::vector<quint16> sorted = universes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (quint16 index : sorted) {
        Universe u;
        u.index = index;
        m_universes.push_back(std::move(u));
    }
    m_dropped.fill(0);
    m_nodeNames.clear();
    m_now = 0;
    m_lastHit = 0;
}

NetworkStatistics::Universe* NetworkStatistics::find(quint16 index)
{
    // Frames of one universe tend to come in runs; the last hit is tried first.
    if (m_lastHit < int(m_universes.size()) && m_universes[size_t(m_lastHit)].index == index)
        return &m_universes[size_t(m_lastHit)];
    const auto it = std::lower_bound(m_universes.begin(), m_universes.end(), index,
                                     [](const Universe& u, quint16 i) { return u.index < i; });
    if (it == m_universes.end() || it->index != index)
        return nullptr;
    m_lastHit = int(it - m_universes.begin());
    return &*it;
}

// The first frame opens both the lifetime span and the first rate window. Later frames widen the
// largest gap: frames at 0, 25 and 70 ms give a maxGapNs of 45 ms.
void NetworkStatistics::frame(quint16 universe, qint64 ns)
{
    Universe* u = find(universe);
    if (!u)
        return;
    if (u->frames == 0) {
        u->firstFrameNs = ns;
        u->windowStartNs = ns;
    } else {
        u->maxGapNs = std::max(u->maxGapNs, ns - u->lastFrameNs);
    }
    u->lastFrameNs = ns;
    ++u->frames;
}

// A window closes only once at least kRateWindowNs (1 s) has passed since it opened. Example: 44
// frames over 1.1 s give 40 fps. A universe that stops getting frames drops to 0 at the next
// closed window.
void NetworkStatistics::updateRates(qint64 ns)
{
    for (Universe& u : m_universes) {
        if (u.frames == 0)
            continue;
        const qint64 span = ns - u.windowStartNs;
        if (span < kRateWindowNs)
            continue;
        u.currentRate = double(u.frames - u.windowFrames) * 1e9 / double(span);
        u.maxRate = std::max(u.maxRate, u.currentRate);
        u.windowStartNs = ns;
        u.windowFrames = u.frames;
    }
}

// A packet with a CID matches only senders that have a CID, comparing all 16 bytes. A packet
// without one matches only CID-less senders, by address.
NetworkStatistics::Sender* NetworkStatistics::findSender(Universe& u, const Packet& p)
{
    for (Sender& s : u.senders) {
        if (p.cid ? (s.hasCid && std::memcmp(s.cid.data(), p.cid, s.cid.size()) == 0)
                  : (!s.hasCid && s.address == p.address))
            return &s;
    }
    return nullptr;
}

void NetworkStatistics::setName(Sender& s, const char* name, int length)
{
    // The length is clamped to 0 through kNameBytes, cut at the first zero byte, then capped at 63
    // so the terminator fits. Example: 100 with no zero byte keeps 63 characters.
    length = int(std::min<size_t>(strnlen(name, size_t(std::clamp(length, 0, kNameBytes))), kNameBytes - 1));
    if (length == s.nameLength && std::memcmp(s.name.data(), name, size_t(length)) == 0)
        return;
    std::memcpy(s.name.data(), name, size_t(length));
    s.name[size_t(length)] = 0;
    s.nameLength = length;
}

void NetworkStatistics::addEvent(Universe& u, EventKind kind, int sender)
{
    // Each universe keeps at most 256 events; later ones are only counted.
    if (int(u.events.size()) >= kMaxEventsPerUniverse) {
        ++u.eventsLeftOut;
        return;
    }
    u.events.push_back({kind, m_now, sender});
}

void NetworkStatistics::packet(const Packet& p)
{
    Universe* u = find(p.universe);
    if (!u)
        return;
    Sender* s = findSender(*u, p);
    if (!s) {
        // Beyond 64 senders a new sender is not recorded at all; only the refusal counter grows.
        if (int(u->senders.size()) >= kMaxSendersPerUniverse) {
            ++u->sendersRefused;
            return;
        }
        u->senders.emplace_back();
        s = &u->senders.back();
        s->hasCid = p.cid != nullptr;
        if (p.cid)
            std::memcpy(s->cid.data(), p.cid, s->cid.size());
        s->address = p.address;
        s->firstNs = m_now;
        // A new sender starts inactive so that the code below records its Joined event.
        s->active = false;
        // A name learned earlier from an ArtPollReply at this address is applied to the new
        // sender.
        for (const NodeName& n : m_nodeNames) {
            if (n.address == p.address)
                setName(*s, n.name.data(), n.length);
        }
    }
    // The position in the vector serves as the event's sender index; nothing is appended after
    // this point, so the pointer stays valid.
    const int index = int(s - u->senders.data());
    // Tracks the latest address, so a CID sender that changes address is followed.
    s->address = p.address;
    s->lastNs = m_now;
    if (p.name)
        setName(*s, p.name, p.nameLength);
    // A terminating packet is not counted in packets and not checked for sequence. It records
    // Terminated only if the sender was active.
    if (p.terminated) {
        if (s->active)
            addEvent(*u, EventKind::Terminated, index);
        s->active = false;
        // The next packet of this sender starts its numbers afresh.
        s->lastSequence = -1;
        return;
    }
    // A packet after a termination or a timeout makes the sender rejoin, with a fresh Joined
    // event.
    if (!s->active) {
        s->active = true;
        addEvent(*u, EventKind::Joined, index);
    }
    ++s->packets;
    s->priority = p.priority;
    s->preview = s->preview || p.preview;
    s->perAddressPriority = s->perAddressPriority || p.perAddressPriority;
    // Late adds an error and keeps the remembered number, through step.last. Jump adds the skipped
    // count. First, Restart and Unused add nothing.
    const SequenceStep step = stepSequence(p.rule, s->lastSequence, p.sequence);
    if (step.verdict == SequenceVerdict::Late)
        ++s->sequenceErrors;
    else if (step.verdict == SequenceVerdict::Jump)
        s->skipped += quint64(step.skipped);
    s->lastSequence = step.last;
}

void NetworkStatistics::timedOut(quint16 universe, const quint8* cid)
{
    Universe* u = find(universe);
    if (!u)
        return;
    Packet p;
    p.cid = cid;
    Sender* s = findSender(*u, p);
    // Only an active sender can time out, so a second timeout, or one after a termination, records
    // nothing.
    if (!s || !s->active)
        return;
    s->active = false;
    s->lastSequence = -1;
    addEvent(*u, EventKind::TimedOut, int(s - u->senders.data()));
}

void NetworkStatistics::nodeName(quint32 address, const char* name, int length)
{
    auto known = std::find_if(m_nodeNames.begin(), m_nodeNames.end(),
                              [address](const NodeName& n) { return n.address == address; });
    if (known == m_nodeNames.end()) {
        if (int(m_nodeNames.size()) >= kMaxNodeNames)
            return;
        m_nodeNames.push_back({address, {}, 0});
        known = m_nodeNames.end() - 1;
    }
    // At most 63 bytes are kept, cut at the first zero. The stored name overwrites any earlier one
    // for the address, and the CID-less senders at that address are renamed at once.
    const int kept = int(strnlen(name, size_t(std::clamp(length, 0, kNameBytes - 1))));
    std::memcpy(known->name.data(), name, size_t(kept));
    known->name[size_t(kept)] = 0;
    known->length = kept;
    for (Universe& u : m_universes) {
        for (Sender& s : u.senders) {
            if (!s.hasCid && s.address == address)
                setName(s, name, kept);
        }
    }
}

NetworkStatistics::Snapshot NetworkStatistics::snapshot() const
{
    Snapshot copy;
    copy.universes = m_universes;
    copy.dropped = m_dropped;
    copy.takenNs = m_now;
    return copy;
}

// DropReason::Count, or any value outside the listed cases, gives "other".
const char* dropReasonKey(DropReason reason)
{
    switch (reason) {
    case DropReason::TooShort:
        return "too_short";
    case DropReason::NotThisProtocol:
        return "not_this_protocol";
    case DropReason::BadVector:
        return "bad_vector";
    case DropReason::BadLength:
        return "bad_length";
    case DropReason::BadPriority:
        return "bad_priority";
    case DropReason::Preview:
        return "preview";
    case DropReason::OtherStartCode:
        return "other_start_code";
    case DropReason::UnlistedUniverse:
        return "unlisted_universe";
    case DropReason::WrongInterface:
        return "wrong_interface";
    case DropReason::ForeignSubnet:
        return "foreign_subnet";
    case DropReason::QueueFull:
        return "queue_full";
    case DropReason::Count:
        break;
    }
    return "other";
}
