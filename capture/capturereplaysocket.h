#pragma once

#include "datagramsocket.h"

#include <QtGlobal>

#include <vector>

// The socket a receiver reads a capture through: the import queues the datagrams of one
// receive cycle, the receiver takes them as from the network. Each is reported as arrived
// on the configured interface; sends go nowhere. Used by the import's one thread.
class CaptureReplaySocket : public DatagramSocket
{
public:
    explicit CaptureReplaySocket(int interfaceIndex);

    // Queues a copy of a datagram from source that was captured at timeNs.
    void queue(const quint8* data, int length, const Ipv4Endpoint& source, qint64 timeNs);
    int queuedCount() const { return m_count - m_next; }
    // The capture time of the datagram taken last: the receivers' handlers run while it is
    // being handled.
    qint64 currentTimeNs() const { return m_currentNs; }
    quint64 sentCount() const { return m_sent; }

    bool open(bool stream, SocketOptions options) override;
    bool isOpen() const override { return m_open; }
    bool bind(const Ipv4Endpoint&, int) override { return m_open; }
    bool close() override;
    int waitReadable(int) override { return m_open && queuedCount() > 0 ? 1 : 0; }
    int receive(void* buffer, int size, Ipv4Endpoint* source, int* arrivalInterface = nullptr) override;
    // One at a time, so that currentTimeNs() names the datagram being handled.
    int receiveMany(ReceivedDatagram* batch, int count) override;
    int send(const void*, int length, const Ipv4Endpoint&) override;
    bool setMembership(const Ipv4Endpoint&, bool, int) override { return true; }
    bool setMulticastInterface(quint32) override { return true; }
    bool setMulticastInterfaceIndex(int) override { return true; }
    bool setOptions(SocketOptions, int) override { return true; }
    int lastError() const override { return m_error; }

    // The largest datagram kept; longer ones are cut, as a receive buffer cuts them.
    static constexpr int kMaxDatagram = 1472;

private:
    struct Slot
    {
        quint8 bytes[kMaxDatagram];
        int length = 0;
        Ipv4Endpoint source;
        qint64 timeNs = 0;
    };
    std::vector<Slot> m_slots; // reused from cycle to cycle
    int m_count = 0;
    int m_next = 0;
    int m_interfaceIndex;
    qint64 m_currentNs = 0;
    quint64 m_sent = 0;
    int m_error = 0;
    bool m_open = false;
};
