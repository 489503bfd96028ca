#pragma once

#include "datagramsocket.h"

#include <vector>

// Datagrams taken from a socket in batches and handed out one at a time. Those not yet
// handed out stay for the next call, so a caller that stops early (its queue is full)
// loses none. Not thread-safe: used by the one thread that reads the socket.
class DatagramBatch
{
public:
    // Room for `capacity` datagrams of up to datagramSize bytes each.
    explicit DatagramBatch(int datagramSize, int capacity = kDefaultCapacity);

    // What next() found when it returned nullptr.
    enum class End
    {
        Drained,     // nothing waits in the socket
        SocketError, // the next call tries again
    };

    // The next datagram, reading a new batch when this one is used up; nullptr when
    // none waits or the socket failed (see end()). Valid until the next call.
    const ReceivedDatagram* next(DatagramSocket& socket);
    End end() const { return m_end; }
    // Datagrams taken from the socket but not yet handed out.
    bool hasPending() const { return m_next < m_count; }
    // Forgets what was taken (the socket closed).
    void clear();

    static constexpr int kDefaultCapacity = 64;

private:
    std::vector<quint8> m_storage;
    std::vector<ReceivedDatagram> m_slots;
    int m_count = 0;
    int m_next = 0;
    End m_end = End::Drained;
};
