#include "udpsocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in toSockaddr(const Ipv4Endpoint& endpoint)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(endpoint.port());
    sa.sin_addr.s_addr = htonl(endpoint.address());
    return sa;
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// The interface a received datagram came in on (IP_PKTINFO), 0 when not reported.
int arrivalInterfaceOf(msghdr* msg)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(msg); c; c = CMSG_NXTHDR(msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            return info.ipi_ifindex;
        }
    }
    return 0;
}

} // namespace

UdpSocket::~UdpSocket()
{
    close();
}

bool UdpSocket::fail()
{
    m_lastError = errno;
    return false;
}

bool UdpSocket::open(bool stream, SocketOptions options)
{
    close();
    m_fd = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail();
    setOptions(options, 1);
    return true;
}

bool UdpSocket::bind(const Ipv4Endpoint& endpoint, int interfaceIndex)
{
    Q_UNUSED(interfaceIndex) // the group is joined on the interface, not bound to it
    const Ipv4Endpoint local = endpoint.isMulticast() ? Ipv4Endpoint(0, endpoint.port()) : endpoint;
    const sockaddr_in sa = toSockaddr(local);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return fail();
    return true;
}

bool UdpSocket::close()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    m_fd = -1;
    // The descriptor is gone even when close reports an error; never close it twice.
    if (::close(fd) != 0)
        return fail();
    return true;
}

int UdpSocket::waitReadable(int timeoutMs)
{
    // poll rather than select: select cannot watch descriptors above FD_SETSIZE.
    pollfd p{};
    p.fd = m_fd;
    p.events = POLLIN;
    const int r = ::poll(&p, 1, timeoutMs == INT_MAX ? -1 : timeoutMs);
    if (r < 0) {
        m_lastError = errno;
        return errno == EINTR ? 0 : r;
    }
    return r;
}

int UdpSocket::receive(void* buffer, int size, Ipv4Endpoint* source, int* arrivalInterface)
{
    sockaddr_in from{};
    iovec iov{buffer, size_t(size < 0 ? 0 : size)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;

    const ssize_t n = ::recvmsg(m_fd, &msg, MSG_DONTWAIT);
    if (n < 0) {
        const int error = errno;
        m_lastError = wouldBlock(error) ? EWOULDBLOCK : error;
        return wouldBlock(error) ? 0 : -1;
    }
    m_lastError = 0;
    if (source)
        *source = Ipv4Endpoint(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
    if (arrivalInterface)
        *arrivalInterface = arrivalInterfaceOf(&msg);
    return int(n);
}

int UdpSocket::receiveMany(ReceivedDatagram* batch, int count)
{
    constexpr int kChunk = 64;
    sockaddr_in from[kChunk];
    iovec iov[kChunk];
    alignas(cmsghdr) char control[kChunk][CMSG_SPACE(sizeof(in_pktinfo))];
    mmsghdr msgs[kChunk];
    int taken = 0;
    while (taken < count) {
        const int n = std::min(count - taken, kChunk);
        for (int i = 0; i < n; ++i) {
            ReceivedDatagram& d = batch[taken + i];
            iov[i] = iovec{d.data, size_t(d.capacity < 0 ? 0 : d.capacity)};
            msgs[i] = mmsghdr{};
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            msgs[i].msg_hdr.msg_control = control[i];
            msgs[i].msg_hdr.msg_controllen = sizeof control[i];
        }
        const int got = ::recvmmsg(m_fd, msgs, unsigned(n), MSG_DONTWAIT, nullptr);
        if (got < 0) {
            const int error = errno;
            m_lastError = wouldBlock(error) ? EWOULDBLOCK : error;
            return taken > 0 || wouldBlock(error) ? taken : -1;
        }
        m_lastError = 0;
        for (int i = 0; i < got; ++i) {
            ReceivedDatagram& d = batch[taken + i];
            d.length = int(msgs[i].msg_len);
            d.source = Ipv4Endpoint(ntohl(from[i].sin_addr.s_addr), ntohs(from[i].sin_port));
            d.arrivalInterface = arrivalInterfaceOf(&msgs[i].msg_hdr);
        }
        taken += got;
        if (got < n)
            break; // the queue ran empty
    }
    return taken;
}

int UdpSocket::send(const void* data, int length, const Ipv4Endpoint& destination)
{
    const sockaddr_in sa = toSockaddr(destination);
    const ssize_t n = ::sendto(m_fd, data, size_t(length < 0 ? 0 : length), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0) {
        m_lastError = errno;
        return wouldBlock(errno) ? 0 : -1;
    }
    return int(n);
}

bool UdpSocket::setMembership(const Ipv4Endpoint& group, bool join, int interfaceIndex)
{
    ip_mreqn req{};
    req.imr_multiaddr.s_addr = htonl(group.address());
    req.imr_ifindex = interfaceIndex;
    if (::setsockopt(m_fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &req, sizeof req) != 0)
        return fail();
    return true;
}

bool UdpSocket::setMulticastInterface(quint32 address)
{
    in_addr a{};
    a.s_addr = htonl(address);
    if (::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) != 0)
        return fail();
    return true;
}

bool UdpSocket::setMulticastInterfaceIndex(int interfaceIndex)
{
    ip_mreqn req{};
    req.imr_ifindex = interfaceIndex;
    if (::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &req, sizeof req) != 0)
        return fail();
    return true;
}

bool UdpSocket::setIntOption(int level, int name, int value)
{
    if (::setsockopt(m_fd, level, name, &value, sizeof value) != 0)
        return fail();
    return true;
}

bool UdpSocket::setTimeout(int name, int milliseconds)
{
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    if (::setsockopt(m_fd, SOL_SOCKET, name, &tv, sizeof tv) != 0)
        return fail();
    return true;
}

bool UdpSocket::setOptions(SocketOptions flags, int value)
{
    if (flags.testFlag(SocketOption::Broadcast) && !setIntOption(SOL_SOCKET, SO_BROADCAST, value))
        return false;
    if (flags.testFlag(SocketOption::NonBlocking)) {
        const int fl = ::fcntl(m_fd, F_GETFL);
        if (fl < 0 || ::fcntl(m_fd, F_SETFL, value ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK)) < 0)
            return fail();
    }
    if (flags.testFlag(SocketOption::ReuseAddress) && !setIntOption(SOL_SOCKET, SO_REUSEADDR, value))
        return false;
    if (flags.testFlag(SocketOption::MulticastTtl) && !setIntOption(IPPROTO_IP, IP_MULTICAST_TTL, value))
        return false;
    if (flags.testFlag(SocketOption::MulticastLoop) && !setIntOption(IPPROTO_IP, IP_MULTICAST_LOOP, value))
        return false;
    if (flags.testFlag(SocketOption::SendTimeout) && !setTimeout(SO_SNDTIMEO, value))
        return false;
    if (flags.testFlag(SocketOption::ReceiveTimeout) && !setTimeout(SO_RCVTIMEO, value))
        return false;
    if (flags.testFlag(SocketOption::NoDelay) && !setIntOption(IPPROTO_TCP, TCP_NODELAY, value))
        return false;
    if (flags.testFlag(SocketOption::KeepAlive)) {
        if (!setIntOption(SOL_SOCKET, SO_KEEPALIVE, value != 0))
            return false;
        // Linux counts keep-alive times in whole seconds, so the probe interval is
        // the shortest it allows.
        if (value != 0 &&
            (!setIntOption(IPPROTO_TCP, TCP_KEEPIDLE, value) || !setIntOption(IPPROTO_TCP, TCP_KEEPINTVL, 1)))
            return false;
    }
    // With CAP_NET_ADMIN the size may pass net.core.rmem_max; otherwise the kernel caps it.
    if (flags.testFlag(SocketOption::ReceiveBuffer) && !setIntOption(SOL_SOCKET, SO_RCVBUFFORCE, value) &&
        !setIntOption(SOL_SOCKET, SO_RCVBUF, value))
        return false;
    if (flags.testFlag(SocketOption::MulticastAll) && !setIntOption(IPPROTO_IP, IP_MULTICAST_ALL, value))
        return false;
    if (flags.testFlag(SocketOption::PacketInfo) && !setIntOption(IPPROTO_IP, IP_PKTINFO, value))
        return false;
    return true;
}

Ipv4Endpoint UdpSocket::localEndpoint() const
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return {};
    return Ipv4Endpoint(ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port));
}
