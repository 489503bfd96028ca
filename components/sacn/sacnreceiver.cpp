#include "sacnreceiver.h"

#include "fileutilities.h"
#include "logging.h"
#include "networkinterfaces.h"
#include "udpsocket.h"

#include <algorithm>
#include <cstring>

namespace {

// A flood must not keep the protocol thread in one poll; what is left waits in the
// socket's buffer for the next call, which follows at once.
constexpr int kMaxDatagramsPerPoll = 4096;

// "error 98 (Address already in use)"
QByteArray errorText(int error)
{
    return QStringLiteral("error %1 (%2)").arg(error).arg(qt_error_string(error)).toLocal8Bit();
}

} // namespace

SacnReceiver& SacnReceiver::instance()
{
    static SacnReceiver receiver;
    return receiver;
}

SacnReceiver::SacnReceiver() : SacnReceiver(std::make_unique<UdpSocket>(), &NetworkInterfaceTable::instance())
{
}

SacnReceiver::SacnReceiver(std::unique_ptr<DatagramSocket> receiveSocket, NetworkInterfaceTable* interfaces,
                           MillisecondClock clock)
    : m_receiveSocket(std::move(receiveSocket)), m_interfaces(interfaces), m_clock(std::move(clock)),
      m_batch(Sacn::kReceiveBufferSize)
{
}

SacnReceiver::~SacnReceiver()
{
    stop();
}

bool SacnReceiver::setUniverseHandler(quint16 universe, SacnUniverseHandler handler)
{
    auto it = m_universes.find(universe);
    if (handler) {
        const bool added = it == m_universes.end();
        if (isStarted() && m_universes.empty() && !openReceiveSocket())
            return false;
        UniverseEntry& entry = m_universes[universe];
        entry.handler = std::move(handler);
        resetSources(entry);
        // A second join of the same group would fail; the membership is already there.
        if (isStarted() && added)
            join(universe, true);
        return true;
    }
    if (it == m_universes.end())
        return true;
    m_universes.erase(it);
    if (isStarted()) {
        if (m_universes.empty()) {
            m_receiveSocket->close();
            m_batch.clear();
        } else
            join(universe, false);
    }
    return true;
}

bool SacnReceiver::start(int interfaceIndex, const Sacn::Cid& cid, const QByteArray& sourceNameUtf8)
{
    if (isStarted())
        Assertion::reportFatal("sACN receiver started while already started", __LINE__, __FILE__);
    if (!m_interfaces->isConnected(interfaceIndex)) {
        qCWarning(lcSacn, "Interface %d not connected", interfaceIndex);
        return false;
    }
    m_interfaceIndex = interfaceIndex;
    m_fullSenderTableCount = 0;
    m_cid = cid;
    m_sourceName = Sacn::truncateSourceName(sourceNameUtf8);

    if (!m_universes.empty()) {
        if (!openReceiveSocket()) {
            stop();
            return false;
        }
        for (const auto& entry : m_universes)
            join(entry.first, true);
    }
    return true;
}

void SacnReceiver::stop()
{
    m_receiveSocket->close();
    m_batch.clear();
    m_interfaceIndex = -1;
    m_cid = {};
    m_sourceName.clear();
    // Senders and merge slots belong to the run that heard them.
    for (auto& entry : m_universes)
        resetSources(entry.second);
    m_pendingMerges.clear();
}

// Linux delivers no multicast to a socket bound to a unicast address, so the socket
// binds the wildcard address; it then keeps out groups that other sockets joined
// (MulticastAll off) and learns each datagram's arrival interface (PacketInfo) so that
// poll() can drop what came in on another network.
bool SacnReceiver::openReceiveSocket()
{
    const bool ok = m_receiveSocket->open(false, SocketOption::ReuseAddress | SocketOption::NonBlocking) &&
                    m_receiveSocket->setOptions(SocketOption::MulticastAll, 0) &&
                    m_receiveSocket->setOptions(SocketOption::PacketInfo, 1) &&
                    m_receiveSocket->bind(Ipv4Endpoint(0, Sacn::kPort), m_interfaceIndex);
    // A smaller queue than asked for (the system's limit) still works.
    if (ok && !m_receiveSocket->setOptions(SocketOption::ReceiveBuffer, kReceiveBufferBytes))
        qCInfo(lcSacn, "Receive buffer of %d bytes refused: %s", kReceiveBufferBytes,
               errorText(m_receiveSocket->lastError()).constData());
    if (!ok) {
        qCWarning(lcSacn, "Failed to open the sACN receive socket on port %d: %s", int(Sacn::kPort),
                  errorText(m_receiveSocket->lastError()).constData());
        m_receiveSocket->close();
    }
    return ok;
}

void SacnReceiver::join(quint16 universe, bool join)
{
    const Ipv4Endpoint group(Sacn::multicastGroup(universe), Sacn::kPort);
    // A universe whose group cannot be joined receives nothing; say why. Linux allows
    // net.ipv4.igmp_max_memberships (20 by default) groups per socket.
    if (!m_receiveSocket->setMembership(group, join, m_interfaceIndex))
        qCWarning(lcSacn, "Failed to %s group %s of universe %u on interface %d: %s", join ? "join" : "leave",
                  qPrintable(group.toString()), unsigned(universe), m_interfaceIndex,
                  errorText(m_receiveSocket->lastError()).constData());
}

void SacnReceiver::resetSources(UniverseEntry& entry)
{
    entry.sources.clear();
    entry.topCount = 0;
    entry.mergePending = false;
    entry.fullReported = false;
}

void SacnReceiver::removeSource(UniverseEntry& entry, SourceMap::iterator source)
{
    entry.sources.erase(source);
    if (int(entry.sources.size()) < kMaxSourcesPerUniverse)
        entry.fullReported = false;
}

std::vector<SacnReceiver::SenderInfo> SacnReceiver::senders(quint16 universe) const
{
    std::vector<SenderInfo> list;
    const auto it = m_universes.find(universe);
    if (it == m_universes.end())
        return list;
    for (const auto& s : it->second.sources)
        list.push_back({s.first, s.second.priority, s.second.lastPacketMs});
    return list;
}

bool SacnReceiver::waitForData(int timeoutMs)
{
    if (m_batch.hasPending())
        return true;
    return m_receiveSocket->isOpen() && m_receiveSocket->waitReadable(timeoutMs) > 0;
}

void SacnReceiver::timeOutSources(qint64 now)
{
    if (now < m_nextTimeoutScanMs)
        return;
    // The sender heard longest ago is the first that can time out.
    qint64 oldest = now;
    for (auto& universe : m_universes) {
        UniverseEntry& entry = universe.second;
        for (auto it = entry.sources.begin(); it != entry.sources.end();) {
            const auto next = std::next(it);
            if (now - it->second.lastPacketMs > Sacn::kSourceTimeoutMs) {
                if (m_statistics)
                    m_statistics->timedOut(quint16(universe.first - 1), it->first.data());
                removeSource(entry, it);
            } else
                oldest = std::min(oldest, it->second.lastPacketMs);
            it = next;
        }
    }
    m_nextTimeoutScanMs = oldest + Sacn::kSourceTimeoutMs + 1;
}

bool SacnReceiver::poll(int maxFrames)
{
    if (!isStarted())
        return false;
    const qint64 now = m_clock();
    timeOutSources(now);

    // Only delivered frames (merges included) count against the caller's room: junk is
    // read and dropped however much of it waits, so it cannot push valid frames out of
    // the socket's queue.
    bool drained = false;
    if (m_receiveSocket->isOpen()) {
        int delivered = 0;
        for (int taken = 0;
             delivered + int(m_pendingMerges.size()) < maxFrames && taken < kMaxDatagramsPerPoll; ++taken) {
            const ReceivedDatagram* d = m_batch.next(*m_receiveSocket);
            if (!d) {
                drained = m_batch.end() == DatagramBatch::End::Drained; // an error: the next poll tries again
                break;
            }
            // The socket listens on every interface; only the chosen network is recorded.
            if (d->length == 0 || d->arrivalInterface != m_interfaceIndex) {
                countDrop(d->length == 0 ? DropReason::TooShort : DropReason::WrongInterface);
                continue;
            }
            if (handleDatagram(d->data, d->length, d->source.address(), now))
                ++delivered;
        }
    }

    if (m_pendingMerges.empty())
        return drained;
    std::sort(m_pendingMerges.begin(), m_pendingMerges.end());
    for (quint16 universe : m_pendingMerges) {
        auto it = m_universes.find(universe);
        if (it == m_universes.end() || !it->second.mergePending)
            continue;
        UniverseEntry& entry = it->second;
        entry.mergePending = false;
        merge(entry);
        entry.handler(universe, m_merged, Sacn::kMaxValues);
    }
    m_pendingMerges.clear();
    return drained;
}

bool SacnReceiver::handleDatagram(const quint8* data, int length, quint32 sender, qint64 now)
{
    Sacn::Packet packet;
    DropReason reason = DropReason::Count;
    const Sacn::PacketKind kind = Sacn::inspectPacket(data, length, packet, reason);
    if (kind == Sacn::PacketKind::Invalid) {
        countDrop(reason);
        return false;
    }
    auto it = m_universes.find(packet.universe);
    if (it == m_universes.end() || !it->second.handler) {
        countDrop(DropReason::UnlistedUniverse);
        return false;
    }
    if (m_statistics) {
        NetworkStatistics::Packet p;
        p.universe = quint16(packet.universe - 1);
        p.cid = packet.cid.data();
        p.address = sender;
        p.name = packet.sourceName;
        p.nameLength = Sacn::kMaxSourceNameLength + 1;
        p.priority = packet.priority;
        p.rule = SequenceRule::Sacn;
        p.sequence = packet.sequence;
        p.preview = packet.preview;
        p.perAddressPriority = kind == Sacn::PacketKind::PerAddressPriority;
        p.terminated = packet.terminated;
        m_statistics->packet(p);
    }
    // Preview data is for visualisers, and per-address priorities are no levels.
    if (packet.preview) {
        countDrop(DropReason::Preview);
        return false;
    }
    if (kind == Sacn::PacketKind::PerAddressPriority)
        return false;
    UniverseEntry& entry = it->second;
    if (packet.terminated) {
        auto source = entry.sources.find(packet.cid);
        if (source != entry.sources.end())
            removeSource(entry, source);
        return false;
    }
    return acceptValues(packet.universe, entry, packet, now);
}

void SacnReceiver::merge(const UniverseEntry& entry)
{
    std::fill(std::begin(m_merged), std::end(m_merged), quint8(0));
    for (const auto& s : entry.sources) {
        if (!s.second.holdsValues)
            continue;
        const quint8* values = s.second.values.data();
        for (int i = 0; i < Sacn::kMaxValues; ++i)
            m_merged[i] = std::max(m_merged[i], values[i]);
    }
}

bool SacnReceiver::makeRoom(quint16 universe, UniverseEntry& entry, quint8 priority)
{
    ++m_fullSenderTableCount;
    auto victim = entry.sources.end();
    for (auto it = entry.sources.begin(); it != entry.sources.end(); ++it) {
        if (victim == entry.sources.end() || it->second.priority < victim->second.priority ||
            (it->second.priority == victim->second.priority &&
             it->second.lastPacketMs < victim->second.lastPacketMs))
            victim = it;
    }
    if (victim == entry.sources.end())
        return false;
    const int lowest = victim->second.priority;
    // Logged once per fill, not per packet of a flood.
    if (!entry.fullReported) {
        if (lowest < priority)
            qCWarning(lcSacn,
                      "Universe %u has %d senders; a new one at priority %d replaces one at priority %d",
                      unsigned(universe), kMaxSourcesPerUniverse, int(priority), lowest);
        else
            qCWarning(lcSacn,
                      "Universe %u has %d senders; new ones at priority %d or below are ignored until some "
                      "time out",
                      unsigned(universe), kMaxSourcesPerUniverse, lowest);
    }
    entry.fullReported = true;
    if (lowest >= priority)
        return false;
    entry.sources.erase(victim);
    return true;
}

bool SacnReceiver::acceptValues(quint16 universe, UniverseEntry& entry, const Sacn::Packet& packet,
                                qint64 now)
{
    auto it = entry.sources.find(packet.cid);
    if (it == entry.sources.end()) {
        if (int(entry.sources.size()) >= kMaxSourcesPerUniverse &&
            !makeRoom(universe, entry, packet.priority))
            return false;
        it = entry.sources.emplace(packet.cid, Source{}).first;
    }
    Source& source = it->second;
    source.priority = packet.priority;
    source.lastPacketMs = now;
    // Only lowers the bound when a clock was set back.
    m_nextTimeoutScanMs = std::min(m_nextTimeoutScanMs, now + Sacn::kSourceTimeoutMs + 1);

    int top = -1;
    int topCount = 0;
    for (const auto& s : entry.sources) {
        if (s.second.priority > top) {
            top = s.second.priority;
            topCount = 1;
        } else if (s.second.priority == top) {
            ++topCount;
        }
    }
    // A sender that left the top priority (a higher one appeared, or its own priority
    // fell) gives its values up, so merges only ever read current top senders.
    for (auto& s : entry.sources) {
        if (s.second.priority < top)
            s.second.holdsValues = false;
    }
    if (packet.priority < top)
        return false;
    entry.topCount = topCount;

    std::memcpy(source.values.data(), packet.values, packet.count);
    std::fill(source.values.begin() + packet.count, source.values.end(), quint8(0));
    source.holdsValues = true;
    if (topCount == 1) {
        entry.handler(universe, packet.values, packet.count);
        return true;
    }
    if (!entry.mergePending) {
        entry.mergePending = true;
        m_pendingMerges.push_back(universe);
    }
    return false; // the merge is delivered at the end of the poll
}
