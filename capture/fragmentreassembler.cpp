#include "fragmentreassembler.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kMaxPayload = 65535 - 20; // the largest IP payload
constexpr int kBlock = 8;               // fragment offsets count in 8-byte blocks
constexpr int kBlocks = (kMaxPayload + kBlock - 1) / kBlock;
} // namespace

struct FragmentReassembler::Pending
{
    bool used = false;
    quint32 source = 0;
    quint32 destination = 0;
    quint8 protocol = 0;
    quint16 identification = 0;
    qint64 firstNs = 0;
    int total = -1;   // known once the last fragment arrived
    int received = 0; // blocks received
    std::bitset<kBlocks> have;
    std::vector<quint8> bytes = std::vector<quint8>(kMaxPayload);
};

FragmentReassembler::FragmentReassembler() = default;
FragmentReassembler::~FragmentReassembler() = default;

int FragmentReassembler::pendingCount() const
{
    return int(std::count_if(m_pending.begin(), m_pending.end(), [](const auto& p) { return p->used; }));
}

void FragmentReassembler::expire(qint64 timeNs)
{
    for (auto& p : m_pending) {
        if (p->used && timeNs - p->firstNs > kTimeoutNs) {
            p->used = false;
            ++m_lost;
        }
    }
}

FragmentReassembler::Pending* FragmentReassembler::find(quint32 source, quint32 destination, quint8 protocol,
                                                        quint16 identification)
{
    for (auto& p : m_pending) {
        if (p->used && p->source == source && p->destination == destination && p->protocol == protocol &&
            p->identification == identification)
            return p.get();
    }
    return nullptr;
}

FragmentReassembler::Pending* FragmentReassembler::take(qint64 timeNs)
{
    Pending* slot = nullptr;
    for (auto& p : m_pending) {
        if (!p->used) {
            slot = p.get();
            break;
        }
    }
    if (!slot && int(m_pending.size()) < kMaxPending) {
        m_pending.push_back(std::make_unique<Pending>());
        slot = m_pending.back().get();
    }
    if (!slot) {
        // Full: the oldest datagram is the least likely to be completed.
        slot = std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
                   return a->firstNs < b->firstNs;
               })->get();
        ++m_lost;
    }
    slot->used = true;
    slot->firstNs = timeNs;
    slot->total = -1;
    slot->received = 0;
    slot->have.reset();
    return slot;
}

FragmentReassembler::Result FragmentReassembler::add(quint32 source, quint32 destination, quint8 protocol,
                                                     quint16 identification, int offset, bool more,
                                                     const quint8* bytes, int length, qint64 timeNs,
                                                     const quint8** payload, int* payloadLength)
{
    expire(timeNs);
    // Every fragment but the last carries whole blocks.
    if (offset < 0 || length < 0 || offset + length > kMaxPayload ||
        (more && (length == 0 || length % kBlock)))
        return Result::Lost;
    Pending* p = find(source, destination, protocol, identification);
    if (!p) {
        p = take(timeNs);
        p->source = source;
        p->destination = destination;
        p->protocol = protocol;
        p->identification = identification;
    }
    const int end = offset + length;
    const int endBlock = (end + kBlock - 1) / kBlock;
    bool consistent = true;
    if (!more) {
        // Two different ends, or data already held beyond this end, cannot be one datagram.
        consistent = p->total < 0 || p->total == end;
        for (int b = endBlock; consistent && b < kBlocks; ++b)
            consistent = !p->have.test(size_t(b));
        p->total = end;
    } else if (p->total >= 0 && end > p->total) {
        consistent = false;
    }
    if (!consistent) {
        p->used = false;
        ++m_lost;
        return Result::Lost;
    }
    std::memcpy(p->bytes.data() + offset, bytes, size_t(length));
    const int firstBlock = offset / kBlock;
    for (int b = firstBlock; b < endBlock; ++b) {
        if (!p->have.test(size_t(b))) {
            p->have.set(size_t(b));
            ++p->received;
        }
    }
    if (p->total < 0 || p->received < (p->total + kBlock - 1) / kBlock)
        return Result::Held;
    m_done.assign(p->bytes.begin(), p->bytes.begin() + p->total);
    p->used = false;
    *payload = m_done.data();
    *payloadLength = p->total;
    return Result::Complete;
}
