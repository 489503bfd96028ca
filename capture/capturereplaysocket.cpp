/*
 * Feeds queued datagrams to a receiver as if they had arrived on a socket. queue copies each
 * payload into a reusable slot with its source and capture time, and receive hands them out in
 * order, keeping the last one's time. send only counts.
 */
#include "capturereplaysocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CaptureReplaySocket::CaptureReplaySocket(int interfaceIndex) : m_interfaceIndex(interfaceIndex) {}

void CaptureReplaySocket::queue(const quint8* data, int length, const Ipv4Endpoint& source, qint64 timeNs)
{
    // Once everything queued has been received, slots are reused from the start. Slots grow one at
    // a time and are never freed; payloads beyond kMaxDatagram are cut.
    if (m_next == m_count) {
        m_next = 0;
        m_count = 0;
    }
    if (m_count == int(m_slots.size()))
        m_slots.emplace_back();
    Slot& slot = m_slots[size_t(m_count++)];
    slot.length = std::clamp(length, 0, kMaxDatagram);
    if (slot.length > 0)
        std::memcpy(slot.bytes, data, size_t(slot.length));
    slot.source = source;
    slot.timeNs = timeNs;
}

bool CaptureReplaySocket::open(bool, SocketOptions)
{
    m_open = true;
    m_error = 0;
    return true;
}

bool CaptureReplaySocket::close()
{
    m_open = false;
    m_next = m_count = 0;
    return true;
}

int CaptureReplaySocket::receive(void* buffer, int size, Ipv4Endpoint* source, int* arrivalInterface)
{
    if (!m_open) {
        m_error = EBADF;
        return -1;
    }
    // An empty queue returns 0 with EWOULDBLOCK, not -1.
    if (m_next == m_count) {
        m_error = EWOULDBLOCK;
        return 0;
    }
    m_error = 0;
    const Slot& slot = m_slots[size_t(m_next++)];
    // A buffer smaller than the datagram gets only its first size bytes.
    const int n = std::min(size, slot.length);
    if (n > 0)
        std::memcpy(buffer, slot.bytes, size_t(n));
    if (source)
        *source = slot.source;
    if (arrivalInterface)
        *arrivalInterface = m_interfaceIndex;
    m_currentNs = slot.timeNs;
    return n;
}

int CaptureReplaySocket::receiveMany(ReceivedDatagram* batch, int count)
{
    // The base implementation is given at most one datagram per call.
    return DatagramSocket::receiveMany(batch, std::min(count, 1));
}

// Nothing leaves the socket; the datagram is counted and reported as fully sent.
int CaptureReplaySocket::send(const void*, int length, const Ipv4Endpoint&)
{
    if (!m_open)
        return -1;
    ++m_sent;
    return length;
}
