#include "sacnsender.h"

#include "networkinterfaces.h"
#include "udpsocket.h"

#include <QCoreApplication>

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(SacnSender)
};
} // namespace

SacnSender::SacnSender(const Sacn::Cid& cid, const QByteArray& sourceNameUtf8, quint8 priority)
    : SacnSender(cid, sourceNameUtf8, priority, std::make_unique<UdpSocket>(),
                 &NetworkInterfaceTable::instance())
{
}

SacnSender::SacnSender(const Sacn::Cid& cid, const QByteArray& sourceNameUtf8, quint8 priority,
                       std::unique_ptr<DatagramSocket> socket, NetworkInterfaceTable* interfaces)
    : m_socket(std::move(socket)), m_interfaces(interfaces)
{
    m_header.cid = cid;
    m_header.sourceName = Sacn::truncateSourceName(sourceNameUtf8);
    m_header.priority = priority;
}

SacnSender::~SacnSender()
{
    m_socket->close();
}

bool SacnSender::start(int interfaceIndex)
{
    const quint32 address = interfaceAddress(*m_interfaces, interfaceIndex, &m_lastError);
    if (address == 0)
        return false;
    if (!m_socket->open(false, SocketOptions()) ||
        !m_socket->bind(Ipv4Endpoint(address, 0), interfaceIndex) ||
        !m_socket->setMulticastInterfaceIndex(interfaceIndex) ||
        !m_socket->setOptions(SocketOption::MulticastLoop, 0) ||
        !m_socket->setOptions(SocketOption::MulticastTtl, kMulticastTtl)) {
        m_lastError = Texts::tr("Unable to open the sACN socket (error %1).").arg(m_socket->lastError());
        m_socket->close();
        return false;
    }
    return true;
}

bool SacnSender::send(Stream& stream, quint16 universe, const quint8* values, int count, bool terminated)
{
    Sacn::DataPacketHeader header = m_header;
    header.universe = universe;
    header.sequence = stream.sequence;
    header.terminated = terminated;
    const std::optional<QByteArray> packet = Sacn::buildDataPacket(header, values, count);
    if (!packet)
        return false;
    ++stream.sequence; // wraps from 255 to 0
    return m_socket->send(packet->constData(), packet->size(),
                          Ipv4Endpoint(Sacn::multicastGroup(universe), Sacn::kPort)) == packet->size();
}

bool SacnSender::sendDmx(quint16 universe, const quint8* values, int count)
{
    Stream& stream = m_streams[universe];
    if (!send(stream, universe, values, count, false))
        return false;
    stream.lastValues = QByteArray(reinterpret_cast<const char*>(values), count);
    return true;
}

void SacnSender::stop()
{
    if (!m_socket->isOpen())
        return;
    // The last values go with the termination, so a receiver that ignores the option
    // still holds the last look.
    for (auto& s : m_streams) {
        const auto* values = reinterpret_cast<const quint8*>(s.second.lastValues.constData());
        for (int i = 0; i < kTerminationPackets; ++i)
            send(s.second, s.first, values, s.second.lastValues.size(), true);
    }
    m_streams.clear();
    m_socket->close();
}
