#pragma once

#include "ipv4endpoint.h"

#include <QFlags>

// Options set through setOptions(); applied in the order Broadcast, NonBlocking,
// ReuseAddress, MulticastTtl, MulticastLoop, SendTimeout, ReceiveTimeout, NoDelay,
// KeepAlive, ReceiveBuffer, then the Linux additions MulticastAll and PacketInfo.
enum class SocketOption : quint32
{
    NonBlocking = 0x001,    // O_NONBLOCK (value 0 clears it)
    Broadcast = 0x002,      // SO_BROADCAST
    ReuseAddress = 0x004,   // SO_REUSEADDR
    MulticastTtl = 0x008,   // IP_MULTICAST_TTL
    MulticastLoop = 0x010,  // IP_MULTICAST_LOOP
    SendTimeout = 0x020,    // SO_SNDTIMEO, value in milliseconds
    ReceiveTimeout = 0x040, // SO_RCVTIMEO, value in milliseconds
    NoDelay = 0x080,        // TCP_NODELAY (stream sockets)
    KeepAlive = 0x100,      // SO_KEEPALIVE; a non-zero value is the idle time in seconds
    ReceiveBuffer = 0x200,  // SO_RCVBUF
    MulticastAll = 0x400,   // IP_MULTICAST_ALL; 0 keeps groups joined by other sockets out
    PacketInfo = 0x800,     // IP_PKTINFO; receive() then reports the arrival interface
};
Q_DECLARE_FLAGS(SocketOptions, SocketOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(SocketOptions)

// One slot of DatagramSocket::receiveMany: the caller gives the buffer, the socket
// fills in the rest.
struct ReceivedDatagram
{
    quint8* data = nullptr;
    int capacity = 0;         // bytes in data; a longer datagram is cut to it
    int length = 0;           // bytes received
    Ipv4Endpoint source;      // sender
    int arrivalInterface = 0; // with PacketInfo set, else 0
};

// The datagram operations the receivers use. UdpSocket is the real one; tests hand
// receivers a fake that feeds datagrams and records what is sent.
// Return conventions: receive and send give the byte count, 0 when the call would
// block, -1 on any other error (see lastError()). receive never blocks; after it,
// lastError() is EWOULDBLOCK when nothing waited and 0 when a datagram (perhaps an
// empty one) was taken, so a drain loop needs no readiness check per datagram.
class DatagramSocket
{
public:
    virtual ~DatagramSocket() = default;

    // Creates an IPv4 socket (datagram unless stream) and sets the options to 1,
    // ignoring their result. An open socket is closed first.
    virtual bool open(bool stream, SocketOptions options) = 0;
    virtual bool isOpen() const = 0;
    // Binds to the endpoint. A multicast endpoint binds the wildcard address with its
    // port; see UdpSocket::bind.
    virtual bool bind(const Ipv4Endpoint& endpoint, int interfaceIndex) = 0;
    // True when already closed or when closing succeeds.
    virtual bool close() = 0;
    // Readiness for reading within timeoutMs (INT_MAX waits without limit):
    // number of ready sockets, 0 on time-out, negative on error.
    virtual int waitReadable(int timeoutMs) = 0;
    // One datagram into buffer (truncated to size) and its sender. With PacketInfo
    // set, *arrivalInterface receives the index of the interface it came in on
    // (0 when unknown).
    virtual int receive(void* buffer, int size, Ipv4Endpoint* source, int* arrivalInterface = nullptr) = 0;
    // Up to count waiting datagrams, one per slot, without blocking: the number taken;
    // 0 when none waited (lastError() EWOULDBLOCK) or on an error (-1 when nothing was
    // taken). Fewer than count means the queue ran empty (or failed). UdpSocket takes
    // them in one system call; this one calls receive per datagram.
    virtual int receiveMany(ReceivedDatagram* batch, int count)
    {
        int taken = 0;
        while (taken < count) {
            ReceivedDatagram& d = batch[taken];
            const int n = receive(d.data, d.capacity, &d.source, &d.arrivalInterface);
            if (n < 0)
                return taken > 0 ? taken : -1;
            if (n == 0 && lastError() != 0)
                break; // would block
            d.length = n;
            ++taken;
        }
        return taken;
    }
    virtual int send(const void* data, int length, const Ipv4Endpoint& destination) = 0;
    // Joins or leaves a multicast group on the interface with that index.
    virtual bool setMembership(const Ipv4Endpoint& group, bool join, int interfaceIndex) = 0;
    // Outgoing multicast interface by address (IP_MULTICAST_IF).
    virtual bool setMulticastInterface(quint32 address) = 0;
    // Outgoing multicast interface by index.
    virtual bool setMulticastInterfaceIndex(int interfaceIndex) = 0;
    // Sets every option in flags to value; stops at the first failure.
    virtual bool setOptions(SocketOptions flags, int value) = 0;
    // errno of the last failed call.
    virtual int lastError() const = 0;
};
