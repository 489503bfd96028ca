#include "artnetnode.h"

#include <QCoreApplication>

#include <algorithm>

#include "logging.h"
#include "networkinterfaces.h"
#include "udpsocket.h"

namespace {

constexpr quint32 kDataIndicatorStart = 50;
constexpr int kSendTimeoutMs = 20;
// A flood must not keep the protocol thread in one poll; what is left waits in the
// socket's buffer for the next call, which follows at once.
constexpr int kMaxDatagramsPerPoll = 4096;

} // namespace

ArtNetNode& ArtNetNode::instance()
{
    static ArtNetNode node;
    return node;
}

ArtNetNode::ArtNetNode() : ArtNetNode(std::make_unique<UdpSocket>(), &NetworkInterfaceTable::instance()) {}

ArtNetNode::ArtNetNode(std::unique_ptr<DatagramSocket> socket, NetworkInterfaceTable* interfaces,
                       UdpTableReader udpTables)
    : m_socket(std::move(socket)), m_interfaces(interfaces), m_udpTables(std::move(udpTables)),
      m_batch(ArtNet::kReceiveBufferSize)
{
}

ArtNetNode::~ArtNetNode()
{
    stop();
}

void ArtNetNode::setUniverseHandler(quint16 portAddress, ArtNetUniverseHandler handler)
{
    QMutexLocker lock(&m_mutex);
    auto entry = m_universes.find(portAddress);
    if (handler) {
        UniverseEntry& u = m_universes[portAddress];
        u.handler = std::move(handler);
        u.receiving = true;
    } else if (entry != m_universes.end()) {
        entry->second.handler = nullptr;
        entry->second.receiving = false;
        if (!entry->second.transmitting)
            m_universes.erase(entry);
    }
}

bool ArtNetNode::start(int interfaceIndex, quint16 oemCode, quint16 estaCode, const QByteArray& nodeNameUtf8)
{
    QMutexLocker lock(&m_mutex);
    m_startError.clear();
    m_startWarning.clear();
    if (!m_interfaces->isConnected(interfaceIndex)) {
        qCWarning(lcArtNet, "Interface %d not connected", interfaceIndex);
        m_startError = QCoreApplication::translate("ArtNetNode", "The network interface is not connected.");
        return false;
    }
    if (m_interfaces->address(interfaceIndex) == 0 || m_interfaces->netmask(interfaceIndex) == 0) {
        qCWarning(lcArtNet, "Interface %d has no IPv4 address", interfaceIndex);
        m_startError = QCoreApplication::translate(
            "ArtNetNode", "The network interface has no IPv4 address, so Art-Net senders cannot be checked.");
        return false;
    }
    if (m_interfaceIndex != -1)
        return false;
    m_interfaceIndex = interfaceIndex;
    // Non-blocking as well: Linux may report a datagram readable and then drop it
    // (bad checksum) before it is read, and a blocking read would stall the thread.
    const bool ok = m_socket->open(false, SocketOption::Broadcast | SocketOption::ReuseAddress |
                                              SocketOption::NonBlocking) &&
                    m_socket->bind(Ipv4Endpoint(0, ArtNet::kPort), interfaceIndex) &&
                    m_socket->setOptions(SocketOption::SendTimeout, kSendTimeoutMs);
    // A smaller queue than asked for (the system's limit) still works.
    if (ok && !m_socket->setOptions(SocketOption::ReceiveBuffer, kReceiveBufferBytes))
        qCInfo(lcArtNet, "Receive buffer of %d bytes refused: error %d", kReceiveBufferBytes,
               m_socket->lastError());
    if (!ok) {
        qCWarning(lcArtNet, "Failed to create ArtNet socket %d", m_socket->lastError());
        m_socket->close();
        m_interfaceIndex = -1;
        return false;
    }
    // Ours is bound now, so any further holder is another program (or another capture).
    if (m_udpTables && UdpSocketUsers::countBound(m_udpTables(), ArtNet::kPort) > 1) {
        qCWarning(lcArtNet, "Another socket on this machine holds UDP port %d", int(ArtNet::kPort));
        m_startWarning = QCoreApplication::translate(
            "ArtNetNode",
            "Another program on this computer also uses UDP port 6454. Art-Net sent to this computer's "
            "address reaches only one of them, so this recording may miss some or all of it; broadcast "
            "Art-Net reaches both.");
    }
    m_oemCode = oemCode;
    m_estaCode = estaCode;
    m_nodeName = ArtNet::truncateNodeName(nodeNameUtf8);
    const quint32 address = m_interfaces->address(interfaceIndex);
    m_netmask = m_interfaces->netmask(interfaceIndex);
    m_mac = m_interfaces->mac(interfaceIndex);
    m_ownEndpoint = Ipv4Endpoint(address, ArtNet::kPort);
    m_broadcast = address | ~m_netmask;
    m_network = address & m_netmask;
    m_pollReplyCount = 0;
    return true;
}

QString ArtNetNode::startError() const
{
    QMutexLocker lock(&m_mutex);
    return m_startError;
}

QString ArtNetNode::startWarning() const
{
    QMutexLocker lock(&m_mutex);
    return m_startWarning;
}

void ArtNetNode::stop()
{
    QMutexLocker lock(&m_mutex);
    m_socket->close();
    m_batch.clear();
    m_interfaceIndex = -1;
}

void ArtNetNode::setStatistics(NetworkStatistics* statistics)
{
    QMutexLocker lock(&m_mutex);
    m_statistics = statistics;
}

bool ArtNetNode::isStarted() const
{
    QMutexLocker lock(&m_mutex);
    return m_interfaceIndex != -1;
}

int ArtNetNode::interfaceIndex() const
{
    QMutexLocker lock(&m_mutex);
    return m_interfaceIndex;
}

quint32 ArtNetNode::pollReplyCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pollReplyCount;
}

bool ArtNetNode::waitForData(int timeoutMs)
{
    if (m_batch.hasPending())
        return true;
    return m_socket->isOpen() && m_socket->waitReadable(timeoutMs) > 0;
}

bool ArtNetNode::poll(int maxFrames)
{
    QMutexLocker lock(&m_mutex);
    if (m_interfaceIndex == -1)
        return false;
    // Only delivered frames count against the caller's room: junk is read and dropped
    // however much of it waits, so it cannot push valid frames out of the socket's queue.
    int delivered = 0;
    for (int taken = 0; delivered < maxFrames && taken < kMaxDatagramsPerPoll; ++taken) {
        const ReceivedDatagram* d = m_batch.next(*m_socket);
        if (!d)
            return m_batch.end() == DatagramBatch::End::Drained; // an error: the next poll tries again
        if (handleDatagram(d->data, d->length, d->source))
            ++delivered;
    }
    return false;
}

bool ArtNetNode::handleDatagram(const quint8* data, int length, const Ipv4Endpoint& sender)
{
    if ((sender.address() & m_netmask) != m_network) {
        countDrop(DropReason::ForeignSubnet);
        return false;
    }
    const std::optional<quint16> op = ArtNet::opCode(data, length);
    if (!op) {
        countDrop(length <= 10 ? DropReason::TooShort : DropReason::NotThisProtocol);
        return false;
    }
    if (*op == ArtNet::kOpPoll)
        answerPoll(data, length, sender);
    else if (*op == ArtNet::kOpDmx)
        return deliverDmx(data, length, sender);
    else if (*op == ArtNet::kOpPollReply && m_statistics && sender != m_ownEndpoint)
        notePollReply(data, length);
    return false;
}

bool ArtNetNode::deliverDmx(const quint8* data, int length, const Ipv4Endpoint& sender)
{
    const std::optional<ArtNet::Dmx> dmx = ArtNet::decodeDmx(data, length);
    if (!dmx) {
        countDrop(length < ArtNet::kDmxHeaderLength ? DropReason::TooShort : DropReason::BadLength);
        return false;
    }
    auto entry = m_universes.find(dmx->portAddress);
    if (entry == m_universes.end() || !entry->second.handler) {
        countDrop(DropReason::UnlistedUniverse);
        return false;
    }
    if (m_statistics) {
        NetworkStatistics::Packet p;
        p.universe = dmx->portAddress;
        p.address = sender.address();
        p.rule = SequenceRule::ArtNet;
        p.sequence = dmx->sequence;
        m_statistics->packet(p);
    }
    entry->second.handler(dmx->portAddress, dmx->values, dmx->count);
    entry->second.dataIndicator = kDataIndicatorStart;
    return true;
}

void ArtNetNode::notePollReply(const quint8* data, int length)
{
    const std::optional<ArtNet::PollReply> reply = ArtNet::decodePollReply(data, length);
    // Our own replies come back by broadcast.
    if (reply && reply->address != m_ownEndpoint.address())
        m_statistics->nodeName(reply->address, reply->shortName.constData(), int(reply->shortName.size()));
}

void ArtNetNode::answerPoll(const quint8* data, int length, const Ipv4Endpoint& sender)
{
    const ArtNet::PortAddressRange range = ArtNet::decodePollRange(data, length);
    const Ipv4Endpoint destination =
        sender == m_ownEndpoint ? m_ownEndpoint : Ipv4Endpoint(m_broadcast, ArtNet::kPort);
    ++m_pollReplyCount;

    std::vector<ArtNet::ReplyPort> ports;
    for (auto it = m_universes.lower_bound(range.bottom); it != m_universes.end() && it->first <= range.top;
         ++it) {
        UniverseEntry& u = it->second;
        if (!u.receiving && !u.transmitting)
            continue;
        ArtNet::ReplyPort port;
        port.portAddress = it->first;
        port.receiving = u.receiving;
        port.transmitting = u.transmitting;
        port.goodOutput = u.dataIndicator > 0;
        if (u.dataIndicator > 0)
            --u.dataIndicator;
        ports.push_back(port);
    }
    if (ports.empty())
        return;

    ArtNet::ReplyNode node;
    node.address = m_ownEndpoint.address();
    node.oemCode = m_oemCode;
    node.estaCode = m_estaCode;
    node.name = m_nodeName;
    node.mac = m_mac;
    node.pollReplyCount = m_pollReplyCount;
    for (const QByteArray& reply : ArtNet::buildPollReplies(node, ports)) {
        // A lost reply is answered again at the controller's next poll.
        if (m_socket->send(reply.constData(), reply.size(), destination) < 0)
            qCDebug(lcArtNet, "ArtPollReply not sent: error %d", m_socket->lastError());
    }
}
