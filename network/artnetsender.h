#pragma once

#include "datagramsocket.h"
#include "dmxsender.h"
#include "millisecondclock.h"

#include <map>
#include <memory>

class NetworkInterfaceTable;

// Sends ArtDmx. A universe goes by unicast to every node whose ArtPollReply lists it as
// an output port, else to the interface's directed broadcast; an ArtPoll goes out at
// start and every kPollIntervalMs, and a node that stops answering is dropped after
// kNodeExpiryMs. Each universe has its own sequence, 1 to 255.
class ArtNetSender : public DmxSender
{
public:
    enum class Destination
    {
        PolledNodes, // unicast to the nodes that answered, broadcast for the rest
        Broadcast,   // always the directed broadcast
    };

    static constexpr qint64 kPollIntervalMs = 3000;
    static constexpr qint64 kNodeExpiryMs = 3 * kPollIntervalMs + 1000;

    // On a real socket, the process-wide interface table and the monotonic clock.
    explicit ArtNetSender(Destination destination);
    ArtNetSender(Destination destination, std::unique_ptr<DatagramSocket> socket,
                 NetworkInterfaceTable* interfaces, MillisecondClock clock);
    ~ArtNetSender() override;

    bool start(int interfaceIndex) override;
    bool sendDmx(quint16 universe, const quint8* values, int count) override;
    void service() override;
    void stop() override;
    QString lastError() const override { return m_lastError; }

    // Where the next frame of a universe goes (for tests and diagnostics).
    std::vector<quint32> destinations(quint16 universe) const;

private:
    Destination m_destination;
    std::unique_ptr<DatagramSocket> m_socket;
    NetworkInterfaceTable* m_interfaces;
    MillisecondClock m_clock;
    quint32 m_broadcast = 0;
    qint64 m_nextPollMs = 0;
    QString m_lastError;
    std::map<quint16, quint8> m_sequences;
    // Port-Address -> node address -> when its reply was last heard.
    std::map<quint16, std::map<quint32, qint64>> m_nodes;
};
