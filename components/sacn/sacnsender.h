#pragma once

#include "datagramsocket.h"
#include "dmxsender.h"
#include "sacnpacket.h"

#include <map>
#include <memory>

class NetworkInterfaceTable;

// Sends E1.31 data packets to each universe's multicast group on one interface, as one
// source (its CID) with one priority; each universe has its own sequence, 0 to 255. Our
// own packets are not looped back, so a receiver on this machine hears them only
// through the network.
class SacnSender : public DmxSender
{
public:
    static constexpr int kTerminationPackets = 3;
    static constexpr int kMulticastTtl = 20;

    // On a real socket and the process-wide interface table.
    SacnSender(const Sacn::Cid& cid, const QByteArray& sourceNameUtf8, quint8 priority);
    SacnSender(const Sacn::Cid& cid, const QByteArray& sourceNameUtf8, quint8 priority,
               std::unique_ptr<DatagramSocket> socket, NetworkInterfaceTable* interfaces);
    ~SacnSender() override;

    bool start(int interfaceIndex) override;
    bool sendDmx(quint16 universe, const quint8* values, int count) override;
    void service() override {}
    void stop() override;
    QString lastError() const override { return m_lastError; }

private:
    struct Stream
    {
        quint8 sequence = 0;
        QByteArray lastValues;
    };

    bool send(Stream& stream, quint16 universe, const quint8* values, int count, bool terminated);

    Sacn::DataPacketHeader m_header;
    std::unique_ptr<DatagramSocket> m_socket;
    NetworkInterfaceTable* m_interfaces;
    QString m_lastError;
    std::map<quint16, Stream> m_streams;
};
