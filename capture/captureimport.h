#pragma once

#include "dmxtypes.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <optional>

class ProgressReporter;
class QuorvelProject;

// Why a captured frame or datagram did not reach the receivers.
enum class ImportDrop : quint8
{
    NotIpv4,           // ARP, IPv6, unsupported link payloads
    NotUdp,            // TCP, ICMP, IGMP, ...
    Truncated,         // captured shorter than its headers say
    Malformed,         // IP or UDP headers that contradict themselves
    FragmentLost,      // a fragment whose datagram could not be put together
    OtherTraffic,      // UDP to ports other than Art-Net's and sACN's
    OtherHost,         // unicast to another host than the interface address
    NotDmxData,        // ArtPoll and other Art-Net operations, sACN sync and discovery
    InvalidPacket,     // Art-Net or sACN that its decoder refuses
    OtherProtocol,     // valid data of the protocol not imported
    UniverseNotChosen, // valid data of a universe not imported
};
constexpr int kImportDropCount = int(ImportDrop::UniverseNotChosen) + 1;

// The text of a drop reason ("not UDP", "fragments lost", ...), translated.
QString importDropText(ImportDrop drop);

// What an import is to take.
struct ImportOptions
{
    // None: the protocol with the most valid data datagrams.
    DmxProtocol protocol = DmxProtocol::None;
    // Empty: every universe of the protocol seen (at most kMaxUniverses).
    bitvector universes;
    // The recorder's address on the captured network (host order) and its prefix length:
    // Art-Net senders outside its subnet are refused as in a live recording, and unicast to
    // other hosts is dropped. 0: every sender is taken.
    quint32 interfaceAddress = 0;
    int prefixLength = 24;
};

// What a capture holds, as the import's choices need it.
struct CaptureSummary
{
    qint64 artNetDatagrams = 0; // valid ArtDmx
    qint64 sacnDatagrams = 0;   // valid E1.31 data packets
    std::map<UniverseIndex, qint64> artNetUniverses;
    std::map<UniverseIndex, qint64> sacnUniverses;
    // The protocol with the most valid data datagrams; None when there are none.
    DmxProtocol likelyProtocol() const;
    const std::map<UniverseIndex, qint64>& universes(DmxProtocol protocol) const;
};

// What an import read and did.
struct ImportReport
{
    qint64 frames = 0;    // captured frames read
    qint64 datagrams = 0; // whole UDP datagrams
    qint64 artNetDatagrams = 0;
    qint64 sacnDatagrams = 0;
    DmxProtocol protocol = DmxProtocol::None;
    bitvector universes;
    // Valid data datagrams of the imported protocol, per universe (chosen or not).
    std::map<UniverseIndex, qint64> perUniverse;
    std::array<qint64, kImportDropCount> dropped{};
    qint64 framesStored = 0; // frames the receivers delivered into the recording
    QDateTime startTime;     // the first stored frame's capture time
};

enum class ImportStatus : quint8
{
    Imported,
    NothingStored,    // no frame of the chosen universes reached the recording
    CaptureError,     // the file cannot be read (or is cut or damaged)
    NoDmx,            // neither Art-Net nor sACN data in the capture
    TooManyUniverses, // more than 16 universes seen and none chosen
    BadChoice,        // a chosen universe the protocol has no number for
    StoreError,       // the recording could not be written
    Cancelled,
};

// Replays a pcap or pcapng capture through the Art-Net node or the sACN receiver, with the
// capture's own timestamps as arrival times (one receive cycle per millisecond of capture,
// as the live protocol thread polls), into a new recording. The file is streamed: memory
// stays bounded whatever its size. Runs on the calling thread; the project must be one of
// that thread's.
class CaptureImport
{
public:
    static constexpr int kMaxUniverses = 16;

    CaptureImport(const QString& capturePath, const ImportOptions& options);

    // Reads the capture once for what it holds (used when a choice is to be made).
    ImportStatus scan(ProgressReporter* progress = nullptr);
    const CaptureSummary& summary() const { return m_summary; }

    // Scans first when the protocol or the universes are to be chosen, then fills the
    // project (new, with a working folder, nothing recorded) with an unsaved recording.
    ImportStatus run(QuorvelProject& project, ProgressReporter* progress = nullptr);

    const ImportReport& report() const { return m_report; }
    QString errorString() const { return m_error; }

private:
    ImportStatus replay(QuorvelProject& project, ProgressReporter* progress);

    QString m_path;
    ImportOptions m_options;
    bool m_scanned = false;
    CaptureSummary m_summary;
    ImportReport m_report;
    QString m_error;
};
