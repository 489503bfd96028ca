#pragma once

#include "sequencenumbers.h"

#include <QtGlobal>

#include <array>
#include <vector>

// Why a datagram or frame was not recorded.
enum class DropReason : int
{
    TooShort,         // shorter than the protocol's header
    NotThisProtocol,  // wrong identifier, preamble or opcode
    BadVector,        // a layer's vector, address type or increment
    BadLength,        // a layer or value count that does not match the datagram
    BadPriority,      // sACN priority above 200
    Preview,          // sACN preview data
    OtherStartCode,   // a START code other than levels (0xDD is noted per sender)
    UnlistedUniverse, // a universe that is not listened to
    WrongInterface,   // arrived on another network interface
    ForeignSubnet,    // an Art-Net sender outside the interface's subnet
    QueueFull,        // the capture's queue had no room
    Count
};

// What was heard on the network during one capture: per universe the frames delivered,
// their rate and gaps, and every sender with its sequence faults and comings and goings;
// datagrams dropped, by reason.
//
// Threads: counted by the capture's protocol thread only, without a lock; others read
// copies (Snapshot) that the capture publishes. The universes are fixed before the
// capture starts, so counting allocates only for a new sender or event.
class NetworkStatistics
{
public:
    static constexpr int kMaxSendersPerUniverse = 64;
    static constexpr int kMaxEventsPerUniverse = 256;
    static constexpr int kNameBytes = 64;
    static constexpr qint64 kRateWindowNs = 1000000000;

    struct Sender
    {
        bool hasCid = false; // sACN senders are told apart by CID, Art-Net ones by address
        std::array<quint8, 16> cid{};
        quint32 address = 0; // IPv4, host order, of its last packet
        std::array<char, kNameBytes> name{};
        int nameLength = 0;
        int priority = -1; // -1: the protocol has none
        bool preview = false;
        bool perAddressPriority = false; // sent START code 0xDD
        bool active = true;              // not terminated or timed out
        quint64 packets = 0;
        quint64 sequenceErrors = 0;
        quint64 skipped = 0; // sequence numbers skipped: packets lost on the way
        int lastSequence = -1;
        qint64 firstNs = 0;
        qint64 lastNs = 0;
    };

    enum class EventKind
    {
        Joined,
        Terminated,
        TimedOut,
    };
    struct Event
    {
        EventKind kind = EventKind::Joined;
        qint64 ns = 0;
        int sender = 0; // index into the universe's senders
    };

    struct Universe
    {
        quint16 index = 0;
        quint64 frames = 0;
        qint64 firstFrameNs = 0;
        qint64 lastFrameNs = 0;
        qint64 maxGapNs = 0;
        double currentRate = 0;
        double maxRate = 0; // the fastest whole rate window
        qint64 windowStartNs = 0;
        quint64 windowFrames = 0;
        quint64 sendersRefused = 0; // new senders beyond kMaxSendersPerUniverse
        quint64 eventsLeftOut = 0;  // beyond kMaxEventsPerUniverse
        std::vector<Sender> senders;
        std::vector<Event> events;
        // Frames per second from the first frame to the last.
        double meanRate() const;
        int activeSenders() const;
        // A universe worth a look: more than one sender, or sequence faults.
        bool hasLossOrErrors() const;
    };

    struct Snapshot
    {
        std::vector<Universe> universes;
        std::array<quint64, int(DropReason::Count)> dropped{};
        // Steady time the recording started (0: not yet) and the time of the copy.
        qint64 originNs = 0;
        qint64 takenNs = 0;
        const Universe* find(quint16 index) const;
    };

    // One data packet from a sender, as the receivers decoded it.
    struct Packet
    {
        quint16 universe = 0;        // index
        const quint8* cid = nullptr; // 16 bytes; null for Art-Net
        quint32 address = 0;
        const char* name = nullptr; // zero-terminated within nameLength bytes, or null
        int nameLength = 0;
        int priority = -1;
        SequenceRule rule = SequenceRule::Sacn;
        quint8 sequence = 0;
        bool preview = false;
        bool perAddressPriority = false;
        bool terminated = false;
    };

    // Before the capture: the universes counted (indexes); forgets everything.
    void reset(const std::vector<quint16>& universes);
    // The steady time stamped on what is counted until the next call.
    void setTime(qint64 ns) { m_now = ns; }
    qint64 time() const { return m_now; }

    void frame(quint16 universe, qint64 ns);
    void dropped(DropReason reason) { ++m_dropped[int(reason)]; }
    void packet(const Packet& p);
    void timedOut(quint16 universe, const quint8* cid);
    // An Art-Net node's short name from its ArtPollReply: given to its senders, now and later.
    void nodeName(quint32 address, const char* name, int length);
    // Closes the rate windows that have run their time.
    void updateRates(qint64 ns);

    Snapshot snapshot() const;

private:
    Universe* find(quint16 index);
    Sender* findSender(Universe& u, const Packet& p);
    void addEvent(Universe& u, EventKind kind, int sender);
    static void setName(Sender& s, const char* name, int length);

    std::vector<Universe> m_universes;
    std::array<quint64, int(DropReason::Count)> m_dropped{};
    struct NodeName
    {
        quint32 address;
        std::array<char, kNameBytes> name;
        int length;
    };
    std::vector<NodeName> m_nodeNames;
    qint64 m_now = 0;
    int m_lastHit = 0;
};

// The key a reason is written under ("too_short").
const char* dropReasonKey(DropReason reason);
