#pragma once

#include "artnetpackets.h"
#include "datagrambatch.h"
#include "datagramsocket.h"
#include "networkstatistics.h"
#include "udpsocketusers.h"

#include <QMutex>

#include <functional>
#include <map>
#include <memory>

class NetworkInterfaceTable;

// Receives the values of one ArtDmx: Port-Address, values, count (at most 512).
// The values point into the receive buffer and are valid only during the call.
using ArtNetUniverseHandler = std::function<void(quint16 portAddress, const quint8* values, quint32 count)>;

// Art-Net node: receives ArtDmx for the registered Port-Addresses and answers ArtPoll
// with output ports for them. It never transmits DMX.
//
// Threads: start, poll and stop run on the capture's protocol thread; handlers are
// called on that thread with the node's mutex held and must not call back into the
// node. setUniverseHandler may be called from any thread.
class ArtNetNode
{
public:
    // The process-wide node on a UDP socket and the process-wide interface table.
    static ArtNetNode& instance();

    // The kernel's UDP socket tables (/proc/net/udp text), to see who else holds the port.
    using UdpTableReader = std::function<QByteArray()>;

    ArtNetNode();
    // Runs on the given socket, interface table and socket tables (tests pass fakes).
    ArtNetNode(std::unique_ptr<DatagramSocket> socket, NetworkInterfaceTable* interfaces,
               UdpTableReader udpTables = UdpSocketUsers::systemTables);
    ~ArtNetNode();
    ArtNetNode(const ArtNetNode&) = delete;
    ArtNetNode& operator=(const ArtNetNode&) = delete;

    // Installs (or replaces) the handler of a Port-Address; an empty handler removes
    // the entry. Any thread.
    void setUniverseHandler(quint16 portAddress, ArtNetUniverseHandler handler);

    // Opens port 6454 on the wildcard address and answers for the interface.
    // False when the interface is not connected, the node is already started or the
    // socket cannot be set up. Protocol thread.
    // Also false on an interface without an IPv4 address: its zero mask would let the
    // subnet check accept every sender.
    bool start(int interfaceIndex, quint16 oemCode, quint16 estaCode, const QByteArray& nodeNameUtf8);
    // Why the last start failed, for the user; empty when no reason is known. Protocol thread.
    QString startError() const;
    // After a successful start: what the user should know about this capture, empty when
    // nothing. Another socket on this machine holding port 6454 takes (part of) the Art-Net
    // sent to this machine's address. Protocol thread.
    QString startWarning() const;
    // Closes the socket; registered handlers stay. Protocol thread.
    void stop();
    // Protocol thread. Handles the waiting datagrams, taken in batches, until maxFrames
    // frames were delivered; the rest stay queued for the next call, so a caller with
    // little room left takes no more frames than it can keep. Datagrams that deliver
    // nothing (junk, polls, other universes) do not count. Does nothing while stopped.
    // True when nothing more waits.
    bool poll(int maxFrames = kDefaultPollBudget);
    static constexpr int kDefaultPollBudget = 4096;
    // Protocol thread, the only one that uses the socket. Blocks until a datagram waits or
    // timeoutMs passed, so an idle capture does not wake every millisecond; true when one
    // waits.
    bool waitForData(int timeoutMs);
    // Asked of the kernel for the receive queue: about a quarter of a second of 16
    // universes at 1000 frames per second, so a stalled thread loses nothing.
    static constexpr int kReceiveBufferBytes = 4 << 20;

    // Protocol thread, while stopped: where the datagrams, senders, node names and drops
    // are counted (universe indexes are Port-Addresses); null counts nothing.
    void setStatistics(NetworkStatistics* statistics);

    bool isStarted() const;
    int interfaceIndex() const;
    quint32 pollReplyCount() const;

private:
    struct UniverseEntry
    {
        ArtNetUniverseHandler handler;
        bool receiving = false;
        bool transmitting = false; // this node never transmits
        quint32 dataIndicator = 0; // counts down once per reply describing the entry
    };

    // True when a frame was delivered.
    bool handleDatagram(const quint8* data, int length, const Ipv4Endpoint& sender);
    bool deliverDmx(const quint8* data, int length, const Ipv4Endpoint& sender);
    void notePollReply(const quint8* data, int length);
    void countDrop(DropReason reason)
    {
        if (m_statistics)
            m_statistics->dropped(reason);
    }
    void answerPoll(const quint8* data, int length, const Ipv4Endpoint& sender);

    mutable QMutex m_mutex; // guards everything below, and the receive loop
    std::unique_ptr<DatagramSocket> m_socket;
    NetworkInterfaceTable* m_interfaces;
    int m_interfaceIndex = -1;
    quint16 m_oemCode = ArtNet::kOemUnregistered;
    quint16 m_estaCode = ArtNet::kEstaPrototype;
    QByteArray m_nodeName;
    MacAddress m_mac;
    Ipv4Endpoint m_ownEndpoint;
    quint32 m_broadcast = 0;
    quint32 m_network = 0;
    quint32 m_netmask = 0;
    quint32 m_pollReplyCount = 0;
    QString m_startError;
    QString m_startWarning;
    UdpTableReader m_udpTables;
    std::map<quint16, UniverseEntry> m_universes;
    DatagramBatch m_batch;
    NetworkStatistics* m_statistics = nullptr;
};
