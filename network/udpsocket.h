#pragma once

#include "datagramsocket.h"

// A POSIX IPv4 socket. Not thread-safe: one thread uses a socket at a time.
class UdpSocket : public DatagramSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket() override;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool open(bool stream, SocketOptions options) override;
    bool isOpen() const override { return m_fd >= 0; }
    // Linux delivers no multicast datagrams to a socket bound to a unicast interface
    // address. So a multicast endpoint binds the wildcard address with the endpoint's
    // port, and the caller joins the group on the chosen interface with
    // setMembership(group, true, interfaceIndex) (and switches MulticastAll off, and
    // checks the arrival interface with PacketInfo, to keep other networks' traffic
    // out). A unicast or wildcard endpoint is bound as given.
    bool bind(const Ipv4Endpoint& endpoint, int interfaceIndex) override;
    bool close() override;
    int waitReadable(int timeoutMs) override;
    int receive(void* buffer, int size, Ipv4Endpoint* source, int* arrivalInterface = nullptr) override;
    // recvmmsg: one system call for a whole batch.
    int receiveMany(ReceivedDatagram* batch, int count) override;
    int send(const void* data, int length, const Ipv4Endpoint& destination) override;
    bool setMembership(const Ipv4Endpoint& group, bool join, int interfaceIndex) override;
    bool setMulticastInterface(quint32 address) override;
    bool setMulticastInterfaceIndex(int interfaceIndex) override;
    bool setOptions(SocketOptions flags, int value) override;
    int lastError() const override { return m_lastError; }

    // The bound address and port (for a socket bound to port 0).
    Ipv4Endpoint localEndpoint() const;
    int handle() const { return m_fd; }

private:
    bool fail();
    bool setIntOption(int level, int name, int value);
    bool setTimeout(int name, int milliseconds);

    int m_fd = -1;
    int m_lastError = 0;
};
