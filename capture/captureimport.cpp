/*
 * Imports a capture file into a recording, reading it in up to two passes. scan decodes each frame
 * to a UDP datagram, classifies it by destination port, and counts valid Art-Net and sACN data
 * datagrams per universe. run uses those counts to pick the protocol and universes when the
 * options leave them open, checks each index against the protocol's range, and then calls replay.
 * replay reads the file again and drops what a live receiver would not have taken. It queues the
 * rest on a CaptureReplaySocket owned by an ArtNetNode or SacnReceiver, whose universe handlers
 * write frames into the take's RecordingStore. replay relies on run having set m_report.protocol
 * and m_report.universes.
 */
#include "captureimport.h"

#include "artnetnode.h"
#include "artnetpackets.h"
#include "capturefile.h"
#include "capturereplaysocket.h"
#include "fragmentreassembler.h"
#include "logging.h"
#include "networkinterfaces.h"
#include "progressreporter.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "sacnpacket.h"
#include "sacnreceiver.h"
#include "universenumbers.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

// The only interface in the made-up interface table; the replay socket reports it as the arrival
// interface, and the receivers start on it.
constexpr int kInterfaceIndex = 1;
// Without an interface address the receivers see one made-up network, every sender on it:
// the capture holds only what reached the captured interface.
constexpr quint32 kAnyNetworkAddress = 0x0A000001; // 10.0.0.1/8
// The source every datagram gets when no interface address is set: one above kAnyNetworkAddress,
// inside its /8, so every sender looks local.
constexpr quint32 kAnySenderAddress = 0x0A000002;
// Datagrams captured within this span of a cycle's first datagram are handed over in one service
// call.
constexpr qint64 kCycleNs = 1000000; // the live protocol thread polls every millisecond
// A burst larger than this within one cycle is handed over in parts, so the queue stays small.
constexpr int kMaxCycleDatagrams = 1024;
// Progress and cancellation are checked only once per this many frames, so the check costs little
// per frame.
constexpr int kProgressFrames = 4096;
// Indexes are universe numbers minus one, so sACN universe 63999 is index 63998.
constexpr quint32 kSacnLastIndex = 63998;
// The largest 15-bit port address.
constexpr quint32 kArtNetLastIndex = 0x7FFF;

// A valid data datagram's protocol and universe index, or why it is dropped.
struct Classified
{
    // Stays None whenever drop is set; universe means something only when protocol is set.
    DmxProtocol protocol = DmxProtocol::None;
    UniverseIndex universe = 0;
    std::optional<ImportDrop> drop;
};

// Only the destination port decides the protocol. Any port other than Art-Net's or sACN's gives
// OtherTraffic without the payload being looked at.
Classified classify(const CapturedDatagram& d)
{
    Classified c;
    if (d.destinationPort == ArtNet::kPort) {
        const std::optional<quint16> op = ArtNet::opCode(d.payload, d.length);
        if (!op) {
            // An Art-Net payload whose opcode cannot be read is invalid. A readable opcode other
            // than ArtDmx counts as non-data.
            c.drop = ImportDrop::InvalidPacket;
        } else if (*op != ArtNet::kOpDmx) {
            c.drop = ImportDrop::NotDmxData;
        } else if (const auto dmx = ArtNet::decodeDmx(d.payload, d.length)) {
            c.protocol = DmxProtocol::ArtNet;
            // The Art-Net port address is used directly as the zero-based index.
            c.universe = dmx->portAddress;
        } else {
            c.drop = ImportDrop::InvalidPacket;
        }
        return c;
    }
    if (d.destinationPort == Sacn::kPort) {
        if (const auto packet = Sacn::decodePacket(d.payload, d.length)) {
            // universe >= 1 is tested first so that universe - 1u cannot wrap. For example,
            // universe 1 becomes index 0, while universe 0 or anything above 63999 is
            // InvalidPacket.
            if (packet->universe >= 1 && packet->universe - 1u <= kSacnLastIndex) {
                c.protocol = DmxProtocol::Sacn;
                c.universe = UniverseIndex(packet->universe - 1);
                return c;
            }
            c.drop = ImportDrop::InvalidPacket;
            return c;
        }
        // The root layer's vector says whether it is data (4) or sync and discovery (8).
        constexpr int kRootVector = 18;
        // The length test keeps the four byte reads (offsets 18 to 21, read as one big-endian
        // value) inside the payload. Only a failed decode with vector 8 counts as non-data;
        // everything else is invalid.
        const bool extended = d.length >= kRootVector + 4 && d.payload[kRootVector] == 0 &&
                              d.payload[kRootVector + 1] == 0 && d.payload[kRootVector + 2] == 0 &&
                              d.payload[kRootVector + 3] == 8;
        c.drop = extended ? ImportDrop::NotDmxData : ImportDrop::InvalidPacket;
        return c;
    }
    c.drop = ImportDrop::OtherTraffic;
    return c;
}

// Datagram and FragmentHeld both give no drop, so callers must still tell them apart. The last
// return covers values outside the enum.
std::optional<ImportDrop> verdictDrop(FrameVerdict verdict)
{
    switch (verdict) {
    case FrameVerdict::Datagram:
    case FrameVerdict::FragmentHeld:
        return std::nullopt;
    case FrameVerdict::FragmentLost:
        return ImportDrop::FragmentLost;
    case FrameVerdict::NotIpv4:
        return ImportDrop::NotIpv4;
    case FrameVerdict::NotUdp:
        return ImportDrop::NotUdp;
    case FrameVerdict::Truncated:
        return ImportDrop::Truncated;
    case FrameVerdict::Malformed:
        return ImportDrop::Malformed;
    }
    return ImportDrop::Malformed;
}

// Free functions translate under the same "CaptureImport" context as the file's messages.
QString tr(const char* text)
{
    return QCoreApplication::translate("CaptureImport", text);
}

// The receivers behind one interface on the captured network; registered for the chosen
// universes of one protocol.
class Receivers
{
public:
    // The enumerator lambda lists one connected interface with the given address and mask.
    // enumerate runs it at once, so the table is filled before either receiver gets it.
    Receivers(DmxProtocol protocol, quint32 address, quint32 netmask)
        : m_protocol(protocol), m_interfaces([address, netmask](QList<NetworkInterfaceInfo>* list) {
              NetworkInterfaceInfo info;
              info.index = kInterfaceIndex;
              info.friendlyName = info.adapterName = QStringLiteral("capture");
              info.address = address;
              info.netmask = netmask;
              info.connected = true;
              list->append(info);
              return true;
          })
    {
        m_interfaces.enumerate();
        // A raw pointer is kept before ownership moves into the node or receiver; it stays valid
        // as long as that owner lives.
        auto socket = std::make_unique<CaptureReplaySocket>(kInterfaceIndex);
        m_socket = socket.get();
        if (protocol == DmxProtocol::ArtNet)
            m_artNet =
                std::make_unique<ArtNetNode>(std::move(socket), &m_interfaces, ArtNetNode::UdpTableReader());
        else
            m_sacn =
                std::make_unique<SacnReceiver>(std::move(socket), &m_interfaces, [this] { return m_nowMs; });
    }

    // Gives both protocols one handler signature taking a zero-based index. For sACN, index 0
    // registers universe 1, and the callback maps 1 back to 0.
    void listen(UniverseIndex universe, std::function<void(UniverseIndex, const quint8*, quint32)> handler)
    {
        if (m_artNet)
            m_artNet->setUniverseHandler(universe,
                                         [handler](quint16 portAddress, const quint8* values, quint32 count) {
                                             handler(portAddress, values, count);
                                         });
        else
            m_sacn->setUniverseHandler(quint16(universe + 1),
                                       [handler](quint32 number, const quint8* values, quint32 count) {
                                           handler(UniverseIndex(number - 1), values, count);
                                       });
    }

    // A false return leads replay to stop with StoreError before any frame is read.
    bool start()
    {
        const QByteArray name = QByteArrayLiteral("Quorvel");
        if (m_artNet)
            return m_artNet->start(kInterfaceIndex, ArtNet::kOemUnregistered, ArtNet::kEstaPrototype, name);
        return m_sacn->start(kInterfaceIndex, Sacn::Cid{}, name);
    }

    CaptureReplaySocket& socket() { return *m_socket; }

    // One receive cycle over what is queued, at the capture time of its last datagram.
    void service(qint64 nowNs)
    {
        // m_nowMs is set before polling so the sACN receiver sees capture time in milliseconds.
        // Polling repeats while waitForData(0) returns true, so one call empties what is queued.
        m_nowMs = nowNs / 1000000;
        do {
            if (m_artNet)
                m_artNet->poll();
            else
                m_sacn->poll();
        } while (m_artNet ? m_artNet->waitForData(0) : m_sacn->waitForData(0));
    }

private:
    DmxProtocol m_protocol;
    // Declared before m_artNet and m_sacn, so it is destroyed after them; both hold its address.
    NetworkInterfaceTable m_interfaces;
    CaptureReplaySocket* m_socket = nullptr;
    std::unique_ptr<ArtNetNode> m_artNet;
    std::unique_ptr<SacnReceiver> m_sacn;
    // Changed only by service.
    qint64 m_nowMs = 0;
};

// Opens a capture whose frames the import can read; false with the reason in error.
bool openCapture(const QString& path, CaptureFile& file, QString* error)
{
    if (!file.open(path)) {
        *error = file.errorString();
        return false;
    }
    // Unsupported link types are rejected before any frame is read, so datagramFromFrame never
    // gets one. The message quotes the raw DLT number.
    if (file.linkType() == CaptureLinkType::Unsupported) {
        *error =
            tr("The capture's link type (%1) is not one of Ethernet, Linux cooked, raw IP or BSD loopback.")
                .arg(file.dataLinkType());
        return false;
    }
    return true;
}

} // namespace

QString importDropText(ImportDrop drop)
{
    switch (drop) {
    case ImportDrop::NotIpv4:
        return tr("not IPv4");
    case ImportDrop::NotUdp:
        return tr("not UDP");
    case ImportDrop::Truncated:
        return tr("cut short by the capture");
    case ImportDrop::Malformed:
        return tr("malformed IP or UDP header");
    case ImportDrop::FragmentLost:
        return tr("fragments that could not be put together");
    case ImportDrop::OtherTraffic:
        return tr("other UDP traffic");
    case ImportDrop::OtherHost:
        return tr("sent to another host");
    case ImportDrop::NotDmxData:
        return tr("polls, sync and other packets without DMX data");
    case ImportDrop::InvalidPacket:
        return tr("invalid Art-Net or sACN packets");
    case ImportDrop::OtherProtocol:
        return tr("the other protocol");
    case ImportDrop::UniverseNotChosen:
        return tr("universes not imported");
    }
    return QString();
}

// Ties go to Art-Net: 10 and 10 gives ArtNet, and sACN wins only with strictly more datagrams.
DmxProtocol CaptureSummary::likelyProtocol() const
{
    if (artNetDatagrams == 0 && sacnDatagrams == 0)
        return DmxProtocol::None;
    return sacnDatagrams > artNetDatagrams ? DmxProtocol::Sacn : DmxProtocol::ArtNet;
}

const std::map<UniverseIndex, qint64>& CaptureSummary::universes(DmxProtocol protocol) const
{
    // Any protocol other than Sacn, None included, gets the Art-Net map.
    return protocol == DmxProtocol::Sacn ? sacnUniverses : artNetUniverses;
}

CaptureImport::CaptureImport(const QString& capturePath, const ImportOptions& options)
    : m_path(capturePath), m_options(options)
{
}

// The summary is reset first so a repeated scan does not add to old counts. The reassembler is
// local, so fragments never carry over into replay. After a cancel, stepEnded is not called and
// m_scanned stays false.
ImportStatus CaptureImport::scan(ProgressReporter* progress)
{
    m_summary = CaptureSummary();
    CaptureFile file;
    if (!openCapture(m_path, file, &m_error))
        return ImportStatus::CaptureError;
    if (progress)
        progress->stepBegun();
    FragmentReassembler reassembler;
    CaptureFile::Frame frame;
    CapturedDatagram d;
    qint64 count = 0;
    CaptureFile::Next next;
    while ((next = file.next(&frame)) == CaptureFile::Next::Frame) {
        // The frame counter only advances when progress is given.
        if (progress && ++count % kProgressFrames == 0) {
            progress->inputPositionReached(file.position());
            if (progress->isCancelled())
                return ImportStatus::Cancelled;
        }
        // Held fragments and every failed frame are skipped alike; only the frame that completes a
        // datagram is classified.
        if (datagramFromFrame(file.linkType(), frame.data, frame.length, frame.timeNs, &reassembler, &d) !=
            FrameVerdict::Datagram)
            continue;
        const Classified c = classify(d);
        if (c.protocol == DmxProtocol::ArtNet) {
            ++m_summary.artNetDatagrams;
            ++m_summary.artNetUniverses[c.universe];
        } else if (c.protocol == DmxProtocol::Sacn) {
            ++m_summary.sacnDatagrams;
            ++m_summary.sacnUniverses[c.universe];
        }
    }
    if (progress)
        progress->stepEnded();
    if (next == CaptureFile::Next::Error) {
        m_error = file.errorString();
        return ImportStatus::CaptureError;
    }
    // Lets run skip a second scan.
    m_scanned = true;
    return ImportStatus::Imported;
}

// An empty universe set (no bit set after resize) means "take what the scan saw". For example,
// protocol None, no universes, and a scan with sACN indexes 0 to 2 and no Art-Net gives Sacn with
// {0,1,2}.
ImportStatus CaptureImport::run(QuorvelProject& project, ProgressReporter* progress)
{
    m_report = ImportReport();
    m_error.clear();
    DmxProtocol protocol = m_options.protocol;
    bitvector universes = m_options.universes;
    universes.resize(kUniverseCount);
    const bool chooseUniverses = universes.findFirst() == bitvector::npos;
    if (protocol == DmxProtocol::None || chooseUniverses) {
        if (!m_scanned) {
            const ImportStatus scanned = scan(progress);
            if (scanned != ImportStatus::Imported)
                return scanned;
        }
        if (protocol == DmxProtocol::None)
            protocol = m_summary.likelyProtocol();
        if (protocol == DmxProtocol::None) {
            m_error = tr("The capture holds no Art-Net or sACN data.");
            return ImportStatus::NoDmx;
        }
        if (chooseUniverses) {
            for (const auto& entry : m_summary.universes(protocol))
                universes.set(entry.first);
            int count = 0;
            for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u))
                ++count;
            // Too many universes is reported with protocol and universes already stored in the
            // report, so the caller can show what was seen.
            if (count > kMaxUniverses) {
                m_error = tr("The capture holds %1 universes of %2 (%3); a recording holds at most %4.")
                              .arg(count)
                              .arg(RecordingMetadata::protocolName(protocol),
                                   UniverseNumbers::formatList(universes, protocol))
                              .arg(kMaxUniverses);
                m_report.protocol = protocol;
                m_report.universes = universes;
                return ImportStatus::TooManyUniverses;
            }
        }
    }
    const quint32 lastIndex = protocol == DmxProtocol::Sacn ? kSacnLastIndex : kArtNetLastIndex;
    // Applies to explicit choices as well; an Art-Net index 40000 is above 0x7FFF and gives
    // BadChoice.
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        if (quint32(u) > lastIndex) {
            m_error =
                tr("%1 has no universe with index %2.").arg(RecordingMetadata::protocolName(protocol)).arg(u);
            return ImportStatus::BadChoice;
        }
    }
    m_report.protocol = protocol;
    m_report.universes = universes;
    return replay(project, progress);
}

// The file is opened anew, so scan's position and reassembler state play no part here.
ImportStatus CaptureImport::replay(QuorvelProject& project, ProgressReporter* progress)
{
    CaptureFile file;
    if (!openCapture(m_path, file, &m_error))
        return ImportStatus::CaptureError;
    const DmxProtocol protocol = m_report.protocol;
    const bitvector& universes = m_report.universes;

    RecordingSettings settings;
    settings.protocol = protocol;
    settings.universes = universes;
    RecordingStore* store = project.prepareTake(settings);
    if (!store || !store->open(true)) {
        m_error = tr("The recording cannot be written in its working folder.");
        return ImportStatus::StoreError;
    }

    const bool anySender = m_options.interfaceAddress == 0;
    // The prefix is clamped to 1 to 32. 32 is special-cased because shifting a 32-bit value by 32
    // is undefined in C++. Prefix 24 gives 0xFFFFFF00.
    const int prefix = std::clamp(m_options.prefixLength, 1, 32);
    const quint32 netmask = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
    const quint32 address = anySender ? kAnyNetworkAddress : m_options.interfaceAddress;
    const quint32 broadcast = address | ~(anySender ? 0xFF000000u : netmask);
    Receivers receivers(protocol, address, anySender ? 0xFF000000u : netmask);

    // Frames are stamped with their datagram's capture time, later than the frame before as
    // in a live capture, relative to the first stored frame.
    qint64 startNs = -1;
    qint64 lastNs = -1;
    bool storeFailed = false;
    // captureNs is the time of the datagram the receiver last took from the socket. With a start
    // of 1000 and captures at 1000, 1000 and 900, the stored times are 0, 1 and 2. Once a write
    // fails, frames are still counted but no longer written.
    auto stored = [&](UniverseIndex universe, const quint8* values, quint32 count) {
        const qint64 captureNs = receivers.socket().currentTimeNs();
        if (startNs < 0) {
            startNs = captureNs;
            m_report.startTime = QDateTime::fromMSecsSinceEpoch(captureNs / 1000000);
        }
        const qint64 t = std::max(captureNs - startNs, lastNs + 1);
        lastNs = t;
        ++m_report.framesStored;
        if (!storeFailed && !store->writeFrame(universe, values, count, t))
            storeFailed = true;
    };
    // Every chosen universe shares the same handler.
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u))
        receivers.listen(UniverseIndex(u), stored);
    if (!receivers.start()) {
        m_error = tr("The receiver could not be started.");
        return ImportStatus::StoreError;
    }

    FragmentReassembler reassembler;
    CaptureFile::Frame frame;
    CapturedDatagram d;
    // cycleStartNs is the capture time of the first datagram in the current queue. queuedNs and
    // lastDataNs both track the latest capture time of any accepted datagram.
    qint64 cycleStartNs = 0;
    qint64 queuedNs = 0;
    qint64 lastDataNs = -1;
    CaptureFile::Next next;
    if (progress)
        progress->stepBegun();
    // After a write failure the loop stops at the next frame read. That frame is left unprocessed,
    // and next stays Frame rather than Error.
    while ((next = file.next(&frame)) == CaptureFile::Next::Frame && !storeFailed) {
        // Unlike in scan, frames are counted even without progress.
        if (++m_report.frames % kProgressFrames == 0 && progress) {
            progress->inputPositionReached(file.position());
            if (progress->isCancelled())
                return ImportStatus::Cancelled;
        }
        const FrameVerdict verdict =
            datagramFromFrame(file.linkType(), frame.data, frame.length, frame.timeNs, &reassembler, &d);
        // A held fragment counts as neither a datagram nor a drop.
        if (verdict == FrameVerdict::FragmentHeld)
            continue;
        if (const auto drop = verdictDrop(verdict)) {
            ++m_report.dropped[size_t(*drop)];
            continue;
        }
        ++m_report.datagrams;
        const Classified c = classify(d);
        if (c.protocol == DmxProtocol::ArtNet)
            ++m_report.artNetDatagrams;
        else if (c.protocol == DmxProtocol::Sacn)
            ++m_report.sacnDatagrams;
        // Each datagram gets at most one reason, taken in order: classify's reason, then the other
        // protocol, then an unchosen universe, then another host.
        std::optional<ImportDrop> drop = c.drop;
        if (!drop && c.protocol != protocol)
            drop = ImportDrop::OtherProtocol;
        if (!drop) {
            // Counted before the choice test, so unchosen universes of the imported protocol
            // appear too.
            ++m_report.perUniverse[c.universe];
            if (!universes.test(c.universe))
                drop = ImportDrop::UniverseNotChosen;
        }
        // What a live receiver would not have seen: unicast to another machine.
        const bool multicast = (d.destination & 0xF0000000u) == 0xE0000000u;
        // With an interface address, unicast is kept only when sent to that address, its subnet
        // broadcast or 255.255.255.255. Without one, every destination is kept.
        if (!drop && !anySender && !multicast && d.destination != address && d.destination != broadcast &&
            d.destination != 0xFFFFFFFFu)
            drop = ImportDrop::OtherHost;
        if (drop) {
            ++m_report.dropped[size_t(*drop)];
            continue;
        }
        CaptureReplaySocket& socket = receivers.socket();
        // For example, with a cycle begun at 5.0 ms, datagrams at 5.2 and 5.9 ms join it. One at
        // 6.0 ms first services them at 5.9 ms, then starts a new cycle.
        if (socket.queuedCount() > 0 &&
            (frame.timeNs >= cycleStartNs + kCycleNs || socket.queuedCount() >= kMaxCycleDatagrams)) {
            receivers.service(queuedNs);
        }
        if (socket.queuedCount() == 0)
            cycleStartNs = frame.timeNs;
        // Without an interface address every source is replaced, so each sender appears to be on
        // the made-up network.
        socket.queue(d.payload, d.length,
                     Ipv4Endpoint(anySender ? kAnySenderAddress : d.source, d.sourcePort), frame.timeNs);
        queuedNs = std::max(queuedNs, frame.timeNs);
        lastDataNs = std::max(lastDataNs, frame.timeNs);
    }
    // Hands over the final, incomplete cycle.
    if (receivers.socket().queuedCount() > 0)
        receivers.service(queuedNs);
    // Adds the reassembler's own count of lost datagrams to the per-frame FragmentLost drops.
    m_report.dropped[size_t(ImportDrop::FragmentLost)] += qint64(reassembler.lostDatagrams());
    if (progress)
        progress->stepEnded();
    if (next == CaptureFile::Next::Error) {
        m_error = file.errorString();
        return ImportStatus::CaptureError;
    }
    // The recording runs to the last datagram of its universes, as a live one runs until stopped.
    const qint64 endNs = startNs < 0 ? 0 : std::max(lastNs, lastDataNs - startNs);
    // Handed to the kernel but not synced: the capture it came from is still there, and a
    // sync of hundreds of megabytes would take longer than the import itself.
    if (!store->flush() || storeFailed) {
        // Takes the store's own reason when it gives one.
        m_error = store->failure() ? store->failure()->reason : tr("The recording could not be written.");
        return ImportStatus::StoreError;
    }
    // Duration is stored in milliseconds.
    if (startNs >= 0)
        store->setDuration(endNs / 1000000);
    project.stopRecording();
    if (m_report.startTime.isValid())
        project.setStartTime(m_report.startTime);
    // A readable capture that yields no stored frame is NothingStored rather than Imported.
    return m_report.framesStored > 0 ? ImportStatus::Imported : ImportStatus::NothingStored;
}
