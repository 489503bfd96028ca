/*
 * Stands in for DatagramSocket in tests: a test fills incoming with queue() and reads sent, the
 * flags and the recorded arguments straight from the public fields. receive and send work only
 * after a successful open, and close only clears that flag, so queued datagrams survive until the
 * next open. open, bind and setOptions fail on demand through their flags, and lastError reports
 * what the last failing bind or receive set.
 */
#pragma once

#include "datagramsocket.h"

#include <QByteArray>
#include <QList>
#include <cerrno>

// A socket without a network: receive() hands out the queued datagrams, send()
// records what was sent. Failures can be switched on per call.
class FakeDatagramSocket : public DatagramSocket
{
public:
    struct Datagram
    {
        QByteArray data;
        Ipv4Endpoint peer; // sender of a queued datagram, destination of a sent one
        // The interface index that receive() reports; sent datagrams always carry 0.
        int arrivalInterface = 0;
    };

    QList<Datagram> incoming;
    QList<Datagram> sent;
    bool failOpen = false;
    bool failBind = false;
    bool failOptions = false;
    int error = 0;
    bool opened = false;
    SocketOptions openOptions;
    Ipv4Endpoint boundTo;
    QList<QPair<quint32, bool>> memberships; // group, join

    void queue(const QByteArray& data, const Ipv4Endpoint& sender, int arrivalInterface = 0)
    {
        incoming.append({data, sender, arrivalInterface});
    }

    // The first argument is ignored; the options are kept so tests can check which ones were asked
    // for.
    bool open(bool, SocketOptions options) override
    {
        openOptions = options;
        opened = !failOpen;
        return opened;
    }
    bool isOpen() const override { return opened; }
    bool bind(const Ipv4Endpoint& endpoint, int) override
    {
        if (failBind) {
            error = 98; // EADDRINUSE
            return false;
        }
        boundTo = endpoint;
        return true;
    }
    bool close() override
    {
        opened = false;
        return true;
    }
    // Returns 1 only when open with something queued, otherwise 0; the timeout is ignored, so it
    // never blocks.
    int waitReadable(int) override { return opened && !incoming.isEmpty() ? 1 : 0; }
    int receive(void* buffer, int size, Ipv4Endpoint* source, int* arrivalInterface = nullptr) override
    {
        if (!opened)
            return -1;
        // Returns 0 with EWOULDBLOCK set; a queued zero-length datagram also returns 0 but leaves
        // error at 0, so the two cases can be told apart.
        if (incoming.isEmpty()) {
            error = EWOULDBLOCK;
            return 0;
        }
        error = 0;
        const Datagram d = incoming.takeFirst();
        // A datagram longer than the buffer is cut short and its rest lost, so 600 bytes into a
        // 512-byte buffer return 512; the datagram leaves the queue either way.
        const int n = qMin(size, int(d.data.size()));
        memcpy(buffer, d.data.constData(), size_t(n));
        if (source)
            *source = d.peer;
        if (arrivalInterface)
            *arrivalInterface = d.arrivalInterface;
        return n;
    }
    int send(const void* data, int length, const Ipv4Endpoint& destination) override
    {
        if (!opened)
            return -1;
        sent.append({QByteArray(static_cast<const char*>(data), length), destination, 0});
        return length;
    }
    bool setMembership(const Ipv4Endpoint& group, bool join, int) override
    {
        // Only the group address and the direction are recorded; the interface argument is
        // dropped.
        memberships.append({group.address(), join});
        return true;
    }
    bool setMulticastInterface(quint32) override { return true; }
    bool setMulticastInterfaceIndex(int) override { return true; }
    bool setOptions(SocketOptions, int) override { return !failOptions; }
    int lastError() const override { return error; }
};
