#pragma once

#include <QtGlobal>

#include <bitset>
#include <memory>
#include <vector>

// Puts IPv4 fragments of UDP datagrams back together, in bounded memory: at most
// kMaxPending datagrams at once, each at most 65535 bytes. A datagram whose fragments do
// not all arrive within kTimeoutNs of capture time, or that is pushed out by newer ones
// when the table is full, is lost and counted. Used by one thread.
class FragmentReassembler
{
public:
    static constexpr int kMaxPending = 64;
    // The reassembly time-out RFC 791 suggests.
    static constexpr qint64 kTimeoutNs = 30LL * 1000000000;

    FragmentReassembler();
    ~FragmentReassembler();
    FragmentReassembler(const FragmentReassembler&) = delete;
    FragmentReassembler& operator=(const FragmentReassembler&) = delete;

    enum class Result : quint8
    {
        Held,     // kept; the datagram is not whole yet
        Complete, // *payload and *length hold the whole IP payload
        Lost,     // a fragment that does not fit a datagram (overlong, inconsistent)
    };

    // One fragment: the IP payload bytes of a fragment at byte offset `offset` of its
    // datagram; more is the More Fragments flag. The key is the source, destination,
    // protocol and identification. A completed payload stays valid until the next call.
    Result add(quint32 source, quint32 destination, quint8 protocol, quint16 identification, int offset,
               bool more, const quint8* bytes, int length, qint64 timeNs, const quint8** payload,
               int* payloadLength);

    // Datagrams given up (timed out, pushed out, overlong) since construction.
    quint64 lostDatagrams() const { return m_lost; }
    int pendingCount() const;

private:
    struct Pending;
    void expire(qint64 timeNs);
    Pending* find(quint32 source, quint32 destination, quint8 protocol, quint16 identification);
    Pending* take(qint64 timeNs);

    std::vector<std::unique_ptr<Pending>> m_pending;
    std::vector<quint8> m_done; // the last completed payload
    quint64 m_lost = 0;
};
