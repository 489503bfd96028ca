// The ways a QuorvelProject opens a recording file: unpacked for the window or for a
// reader, or read straight through for a summary.
#include "quorvelproject.h"

#include "filearchive.h"
#include "recordingsession.h"
#include "recordingstore.h"
#include "streamentrycheck.h"
#include "streamformat.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

namespace {

const QString kStreamPrefix = QStringLiteral("recording/");

// No writer makes metadata of more than a few kilobytes; a summary holds it in memory.
constexpr qint64 kMaxSummaryMetadataBytes = qint64(1) << 20;

// The universe index of a stream entry's path, or -1.
int streamIndex(const QString& entryPath)
{
    static const QRegularExpression universeEntry(QStringLiteral("^recording/(0|[1-9][0-9]{0,4})$"));
    const QRegularExpressionMatch m = universeEntry.match(entryPath);
    if (!m.hasMatch())
        return -1;
    const int index = m.captured(1).toInt();
    return index < kUniverseCount ? index : -1;
}

// Keeps the metadata entry's bytes, up to a bound.
class MetadataCollector : public ArchiveEntryCheck
{
public:
    explicit MetadataCollector(QByteArray* target) : m_target(target) { target->clear(); }
    bool feed(const char* data, qint64 size) override
    {
        if (m_target->size() + size > kMaxSummaryMetadataBytes)
            return false;
        m_target->append(data, int(size));
        return true;
    }
    bool finish() override { return true; }
    QString error() const override
    {
        return QCoreApplication::translate("QuorvelProject", "metadata of more than %1 bytes")
            .arg(kMaxSummaryMetadataBytes);
    }

private:
    QByteArray* m_target;
};

// Counts a stream's records into a map once the stream was read in full, as the store's
// index counts them, and refuses what the store would refuse (a time going back).
class CountingStreamCheck : public StreamEntryCheck
{
public:
    CountingStreamCheck(std::map<UniverseIndex, int>* counts, std::map<UniverseIndex, qint64>* lastTimes,
                        std::optional<StreamReadError>* fault, UniverseIndex universe)
        : m_counts(counts), m_lastTimes(lastTimes), m_fault(fault), m_universe(universe)
    {
    }
    // A fault does not stop the reading: the metadata, which may come later, gives the
    // universe's number in the message.
    bool finish() override
    {
        if (!StreamEntryCheck::finish())
            return false;
        if (!records().check().ok() && !m_fault->has_value())
            *m_fault = StreamReadError{m_universe, records().check(), QString()};
        (*m_counts)[m_universe] = static_cast<int>(records().records());
        (*m_lastTimes)[m_universe] = records().lastTime();
        return true;
    }

private:
    std::map<UniverseIndex, int>* m_counts;
    std::map<UniverseIndex, qint64>* m_lastTimes;
    std::optional<StreamReadError>* m_fault;
    UniverseIndex m_universe;
};

bool isOutOfDescriptors(const QString& reason)
{
    for (int code : {EMFILE, ENFILE}) {
        if (reason == QString::fromLocal8Bit(std::strerror(code)))
            return true;
    }
    return false;
}

} // namespace

bool QuorvelProject::open(const QString& path, ProgressReporter* progress, OpenPurpose purpose)
{
    stopSession();
    const QString before = folderPath();
    bool ok = false;
    try {
        m_summaryCounts.clear();
        m_openWarnings.clear();
        if (purpose == OpenPurpose::Summary)
            ok = openSummary(path, progress);
        else
            ok = openUnpacked(path, progress,
                              purpose == OpenPurpose::Reading ? FolderAccess::Private
                                                              : FolderAccess::Exclusive);
        if (!ok)
            explainStoreFailure();
    } catch (const std::bad_alloc&) {
        setLastError(tr("Not enough memory to open the recording."));
        ok = false;
    }
    if (!ok) {
        // Nothing that the failed attempt unpacked stays behind.
        m_store.reset();
        m_summaryCounts.clear();
        if (!folderPath().isEmpty() && folderPath() != before)
            discardFolder();
    }
    return ok;
}

void QuorvelProject::explainStoreFailure()
{
    if (!m_store)
        return;
    const bitvector universes = m_store->universes();
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const UniverseStream* stream = m_store->stream(static_cast<UniverseIndex>(u));
        // Qt files the descriptor shortage as a resource error, or an open error elsewhere.
        if (stream && stream->file.error() != QFileDevice::NoError &&
            (stream->file.error() == QFileDevice::ResourceError ||
             isOutOfDescriptors(stream->file.errorString()))) {
            setLastError(tr("Too many open files: the recording's %1 universes need more file "
                            "descriptors than the system grants (%2).")
                             .arg(universes.count())
                             .arg(stream->file.errorString()));
            return;
        }
    }
}

bool QuorvelProject::openSummary(const QString& path, ProgressReporter* progress)
{
    setLastError(QString());
    if (!QFileInfo::exists(path)) {
        setLastError(tr("File doesn't exist"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setLastError(file.errorString());
        return false;
    }
    QuorvelProjectHeader header;
    QString error;
    if (header.read(file, error) < 0) {
        setLastError(error);
        return false;
    }
    QByteArray metadataBytes;
    bool sawMetadata = false;
    std::map<UniverseIndex, int> counts;
    std::map<UniverseIndex, qint64> lastTimes;
    std::optional<StreamReadError> fault;
    const auto accept = [this](const QString& entry) { return acceptEntry(entry); };
    const auto check = [&](const QString& entry) -> std::unique_ptr<ArchiveEntryCheck> {
        if (entry == RecordingMetadata::kFileName) {
            sawMetadata = true;
            return std::make_unique<MetadataCollector>(&metadataBytes);
        }
        const int index = streamIndex(entry);
        if (index < 0)
            return nullptr;
        return std::make_unique<CountingStreamCheck>(&counts, &lastTimes, &fault,
                                                     static_cast<UniverseIndex>(index));
    };
    FileArchive archive(progress);
    bool ok = archive.open(FileArchive::Read, &file, ArchiveFormat::TarGz, CompressionMode::Default) &&
              archive.readAll(accept, check);
    ok = archive.close() && ok;
    RecordingMetadata metadata;
    // The metadata may come after the streams: it names the universes of a stream's fault.
    const bool readMetadata = sawMetadata && metadata.fromJson(metadataBytes);
    if (fault) {
        setLastError(streamFaultText(*fault, metadata.protocol));
        return false;
    }
    if (!ok) {
        setLastError(tr("Failed to unpack the file: %1").arg(archive.errorString()));
        return false;
    }
    if (!sawMetadata) {
        setLastError(tr("The recording has no metadata."));
        return false;
    }
    if (!readMetadata) {
        setLastError(tr("The recording's metadata is not valid JSON."));
        return false;
    }
    for (int u = metadata.universes.findFirst(); u != bitvector::npos; u = metadata.universes.findNext(u)) {
        if (counts.count(static_cast<UniverseIndex>(u)) == 0) {
            setLastError(tr("A universe of the recording is missing from the file."));
            return false;
        }
    }
    m_session.reset();
    m_store.reset();
    m_header = header;
    m_metadata = metadata;
    m_settings.protocol = m_metadata.protocol;
    m_settings.universes = m_metadata.universes;
    m_summaryCounts = std::move(counts);
    qint64 lastNs = 0;
    for (const auto& [u, t] : lastTimes) {
        if (m_metadata.universes.test(u))
            lastNs = std::max(lastNs, t);
    }
    extendToLastRecord(lastNs);
    setDirty(false);
    return true;
}

int QuorvelProject::recordCount(UniverseIndex universe) const
{
    if (m_store)
        return m_store->recordCount(universe);
    const auto it = m_summaryCounts.find(universe);
    return it != m_summaryCounts.end() ? it->second : 0;
}

std::unique_ptr<ArchiveEntryCheck> QuorvelProject::entryCheck(const QString& entryPath) const
{
    // A stream that is not made of records is refused at its first bytes, before it can
    // fill the disk.
    if (streamIndex(entryPath) >= 0)
        return std::make_unique<StreamEntryCheck>();
    return nullptr;
}
