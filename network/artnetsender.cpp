/*
 * Sending goes through three calls in order. start() finds the interface's address and directed
 * broadcast, opens and binds the socket, then calls service() at once so the first ArtPoll goes
 * out. sendDmx() moves that universe's sequence on, builds one ArtDmx and sends it to every
 * address destinations() gives. service() must be called repeatedly: it drains ArtPollReplies into
 * m_nodes, drops nodes not heard from lately and sends the next poll. m_nodes is filled by
 * service() and read by destinations().
 */
#include "artnetsender.h"

#include "artnetpackets.h"
#include "networkinterfaces.h"
#include "udpsocket.h"

#include <QCoreApplication>

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ArtNetSender)
};
} // namespace

ArtNetSender::ArtNetSender(Destination destination)
    : ArtNetSender(destination, std::make_unique<UdpSocket>(), &NetworkInterfaceTable::instance(),
                   monotonicMilliseconds)
{
}

ArtNetSender::ArtNetSender(Destination destination, std::unique_ptr<DatagramSocket> socket,
                           NetworkInterfaceTable* interfaces, MillisecondClock clock)
    : m_destination(destination), m_socket(std::move(socket)), m_interfaces(interfaces),
      m_clock(std::move(clock))
{
}

ArtNetSender::~ArtNetSender()
{
    m_socket->close();
}

bool ArtNetSender::start(int interfaceIndex)
{
    const quint32 address = interfaceAddress(*m_interfaces, interfaceIndex, &m_lastError);
    if (address == 0)
        return false;
    m_broadcast = address | ~m_interfaces->netmask(interfaceIndex);
    // Bound to the Art-Net port, which the nodes' replies go to; shared with a recorder
    // on the same machine.
    if (!m_socket->open(false,
                        SocketOption::Broadcast | SocketOption::ReuseAddress | SocketOption::NonBlocking) ||
        !m_socket->bind(Ipv4Endpoint(0, ArtNet::kPort), interfaceIndex)) {
        m_lastError = Texts::tr("Unable to open the Art-Net socket (error %1).").arg(m_socket->lastError());
        // Closing here keeps isOpen() false, so later service() calls return at once.
        m_socket->close();
        return false;
    }
    // A due time of now makes the service() call below send the first poll immediately, in
    // PolledNodes mode.
    m_nextPollMs = m_clock();
    service();
    return true;
}

std::vector<quint32> ArtNetSender::destinations(quint16 universe) const
{
    std::vector<quint32> to;
    if (m_destination == Destination::PolledNodes) {
        const auto nodes = m_nodes.find(universe);
        if (nodes != m_nodes.end()) {
            for (const auto& node : nodes->second)
                to.push_back(node.first);
        }
    }
    // In Broadcast mode, or when no node lists the universe, the single directed broadcast address
    // is the only destination.
    if (to.empty())
        to.push_back(m_broadcast);
    return to;
}

bool ArtNetSender::sendDmx(quint16 universe, const quint8* values, int count)
{
    // emplace keeps an existing counter; a new universe starts at 0, so its first frame carries 1.
    // The counter advances even when the packet is then refused.
    auto sequence = m_sequences.emplace(universe, quint8(0)).first;
    sequence->second = ArtNet::nextSequence(sequence->second);
    const std::optional<QByteArray> packet = ArtNet::buildDmx(sequence->second, universe, values, count);
    if (!packet)
        return false;
    bool ok = true;
    // send() stands left of ok, so every destination is tried even after a failure; one short or
    // failed send makes the result false.
    for (quint32 address : destinations(universe))
        ok = m_socket->send(packet->constData(), packet->size(), Ipv4Endpoint(address, ArtNet::kPort)) ==
                 packet->size() &&
             ok;
    return ok;
}

void ArtNetSender::service()
{
    if (!m_socket->isOpen())
        return;
    const qint64 now = m_clock();
    quint8 buffer[ArtNet::kReceiveBufferSize];
    Ipv4Endpoint from;
    int n;
    // An empty datagram (0 with lastError() 0) keeps the loop going; 0 with an error set (would
    // block) or -1 ends it.
    while ((n = m_socket->receive(buffer, sizeof buffer, &from)) > 0 ||
           (n == 0 && m_socket->lastError() == 0)) {
        const std::optional<ArtNet::PollReply> reply = ArtNet::decodePollReply(buffer, n);
        if (!reply || reply->address == 0)
            continue;
        for (quint16 port : reply->outputPortAddresses)
            m_nodes[port][reply->address] = now;
    }
    // With kNodeExpiryMs 10000, a node last heard at 1000 is dropped at 11001 but kept at 11000.
    // An emptied universe is erased, so destinations() falls back to broadcast for it.
    for (auto u = m_nodes.begin(); u != m_nodes.end();) {
        for (auto node = u->second.begin(); node != u->second.end();)
            node = now - node->second > kNodeExpiryMs ? u->second.erase(node) : std::next(node);
        u = u->second.empty() ? m_nodes.erase(u) : std::next(u);
    }
    if (m_destination == Destination::PolledNodes && now >= m_nextPollMs) {
        const QByteArray poll = ArtNet::buildPoll();
        // The send result is ignored; the next poll is still scheduled kPollIntervalMs later.
        m_socket->send(poll.constData(), poll.size(), Ipv4Endpoint(m_broadcast, ArtNet::kPort));
        m_nextPollMs = now + kPollIntervalMs;
    }
}

void ArtNetSender::stop()
{
    // Only the socket closes; m_nodes and m_sequences stay as they are.
    m_socket->close();
}
