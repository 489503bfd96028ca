/*
 * One contiguous buffer is cut into capacity slots of datagramSize bytes each, and receiveMany
 * fills those slots in place. next() then hands the slots out one by one.
 */
#include "datagrambatch.h"

DatagramBatch::DatagramBatch(int datagramSize, int capacity)
    : m_storage(size_t(datagramSize) * size_t(capacity)), m_slots(size_t(capacity))
{
    for (int i = 0; i < capacity; ++i) {
        m_slots[size_t(i)].data = m_storage.data() + size_t(i) * size_t(datagramSize);
        m_slots[size_t(i)].capacity = datagramSize;
    }
}

const ReceivedDatagram* DatagramBatch::next(DatagramSocket& socket)
{
    // A new batch is read only after every slot of the last one has been handed out, so pending
    // datagrams survive an early stop.
    if (m_next == m_count) {
        m_next = 0;
        m_count = 0;
        const int n = socket.receiveMany(m_slots.data(), int(m_slots.size()));
        if (n <= 0) {
            m_end = n == 0 ? End::Drained : End::SocketError;
            return nullptr;
        }
        m_count = n;
    }
    return &m_slots[size_t(m_next++)];
}

void DatagramBatch::clear()
{
    m_count = 0;
    m_next = 0;
}
