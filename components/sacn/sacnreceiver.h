#pragma once

#include "datagrambatch.h"
#include "datagramsocket.h"
#include "millisecondclock.h"
#include "sacnpacket.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class NetworkInterfaceTable;

// Receives the values of one universe: universe number, values, count (at most 512).
// The values are valid only during the call.
using SacnUniverseHandler = std::function<void(quint32 universe, const quint8* values, quint32 count)>;

// sACN receiver: joins the multicast group of every registered universe on one
// interface, validates the data packets, tracks the senders of each universe and
// delivers the values of the highest-priority sender; senders sharing the top
// priority are merged channel by channel, highest value first. It sends nothing, so it
// has no socket to send from.
//
// Threads: every operation runs on the capture's protocol thread (registration
// before start and after stop, polling in between), so the receiver takes no lock.
// Handlers run on that thread and must not call back into the receiver.
class SacnReceiver
{
public:
    // At most this many senders per universe, so a flood of made-up CIDs cannot grow
    // memory without bound. A new sender that finds the table full replaces the
    // lowest-priority, longest-silent one when its priority is higher, and is ignored
    // otherwise: low-priority junk cannot lock a console out.
    static constexpr int kMaxSourcesPerUniverse = 64;

    // One sender heard on a universe.
    struct SenderInfo
    {
        Sacn::Cid cid{};
        quint8 priority = 0;
        qint64 lastPacketMs = 0;
    };

    // The process-wide receiver on a UDP socket, the process-wide interface table and
    // the monotonic clock.
    static SacnReceiver& instance();

    SacnReceiver();
    // Runs on the given socket, interface table and clock (tests pass fakes).
    SacnReceiver(std::unique_ptr<DatagramSocket> receiveSocket, NetworkInterfaceTable* interfaces,
                 MillisecondClock clock = monotonicMilliseconds);
    ~SacnReceiver();
    SacnReceiver(const SacnReceiver&) = delete;
    SacnReceiver& operator=(const SacnReceiver&) = delete;

    // Installs (or replaces) the handler of a universe and forgets its senders; an
    // empty handler removes the universe. While started, the first universe opens the
    // receive socket (false, nothing registered, when that fails), each new universe
    // joins its group and a removed one leaves it; the last one closes the socket.
    // Protocol thread.
    bool setUniverseHandler(quint16 universe, SacnUniverseHandler handler);

    // Opens the receive socket when universes are registered and joins their groups on
    // the interface. False when the interface is not connected or the socket cannot be
    // set up. Starting a started receiver is a programming error and ends the program.
    // Protocol thread.
    bool start(int interfaceIndex, const Sacn::Cid& cid, const QByteArray& sourceNameUtf8);
    // Closes the socket and forgets the senders heard; the universes stay.
    // Protocol thread.
    void stop();
    // Protocol thread. Times out silent senders, then handles the waiting datagrams,
    // taken in batches, until maxFrames frames (merges included) are to be delivered; the
    // rest stay queued for the next call. Datagrams that deliver nothing (junk, lower
    // priorities, other interfaces) do not count. Then delivers the merges. Does nothing
    // while stopped. True when nothing more waits.
    bool poll(int maxFrames = kDefaultPollBudget);
    static constexpr int kDefaultPollBudget = 4096;
    // Protocol thread, the only one that uses the sockets. Blocks until a datagram waits
    // or timeoutMs passed, so an idle capture does not wake every millisecond; true when
    // one waits.
    bool waitForData(int timeoutMs);
    // Asked of the kernel for the receive queue, so a stalled thread loses nothing.
    static constexpr int kReceiveBufferBytes = 4 << 20;

    // Protocol thread. The senders of a universe in CID order.
    std::vector<SenderInfo> senders(quint16 universe) const;
    // Protocol thread. How often a new sender met a full sender table since start (it
    // replaced a sender or was ignored); each fill is also logged once.
    quint64 fullSenderTableCount() const { return m_fullSenderTableCount; }

    // Protocol thread, while stopped: where the datagrams, senders and drops are counted
    // (universe indexes are universe numbers - 1); null counts nothing.
    void setStatistics(NetworkStatistics* statistics) { m_statistics = statistics; }

    bool isStarted() const { return m_interfaceIndex != -1; }
    int interfaceIndex() const { return m_interfaceIndex; }
    const QByteArray& sourceName() const { return m_sourceName; }

private:
    struct Source
    {
        quint8 priority = 0;
        qint64 lastPacketMs = 0;
        // The values of its last packet at the top priority, the rest zero. A sender
        // that leaves the top gives them up, so a merge never reads stale values.
        bool holdsValues = false;
        std::array<quint8, Sacn::kMaxValues> values{};
    };
    using SourceMap = std::map<Sacn::Cid, Source>;

    struct UniverseEntry
    {
        SacnUniverseHandler handler;
        SourceMap sources;
        int topCount = 0; // senders sharing the top priority at the last accepted packet
        bool mergePending = false;
        bool fullReported = false; // the sender limit was logged
    };

    bool openReceiveSocket();
    void join(quint16 universe, bool join);
    static void resetSources(UniverseEntry& entry);
    static void removeSource(UniverseEntry& entry, SourceMap::iterator source);
    // True when a frame was delivered at once.
    bool handleDatagram(const quint8* data, int length, quint32 sender, qint64 now);
    void countDrop(DropReason reason)
    {
        if (m_statistics)
            m_statistics->dropped(reason);
    }
    void timeOutSources(qint64 now);
    bool acceptValues(quint16 universe, UniverseEntry& entry, const Sacn::Packet& packet, qint64 now);
    // A new sender's place in a full table: the lowest-priority, longest-silent sender
    // is removed when the newcomer's priority is higher. False: the newcomer is ignored.
    bool makeRoom(quint16 universe, UniverseEntry& entry, quint8 priority);
    // Highest-takes-precedence over the senders holding values, into m_merged.
    void merge(const UniverseEntry& entry);

    std::unique_ptr<DatagramSocket> m_receiveSocket;
    NetworkInterfaceTable* m_interfaces;
    MillisecondClock m_clock;
    int m_interfaceIndex = -1; // -1 while stopped
    Sacn::Cid m_cid{};
    QByteArray m_sourceName;
    std::map<quint16, UniverseEntry> m_universes;
    // No sender can time out before this: the senders are scanned only then, not on
    // every poll.
    qint64 m_nextTimeoutScanMs = 0;
    std::vector<quint16> m_pendingMerges;
    DatagramBatch m_batch;
    quint64 m_fullSenderTableCount = 0;
    NetworkStatistics* m_statistics = nullptr;
    quint8 m_merged[Sacn::kMaxValues];
};
