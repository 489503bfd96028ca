/*
 * Manages one recording project in a working folder handled by the WorkingFolder base. The folder
 * holds a recording/ folder with one stream file per universe index, a metadata JSON file, and the
 * marker, elapsed and segment files used for crash recovery. A take runs through prepareTake or
 * startRecording, then the RecordingSession writes into a RecordingStore while a StreamCompressor
 * builds compressed segments; stopRecording completes the metadata. Saving writes the header, then
 * writeContent builds a tar.gz from the streams (or from a trimmed copy) and the metadata.
 * recover, openUnpacked and keepRecording adopt, open or hand over folders. QuorvelProjectHeader
 * and RecordingMetadata carry the binary header and the JSON metadata.
 */
#include "quorvelproject.h"

#include "dmxsource.h"
#include "fileutilities.h"
#include "logging.h"
#include "networkreport.h"
#include "recordingsession.h"
#include "recordingstore.h"
#include "sessionevents.h"
#include "streamcompressor.h"
#include "streamformat.h"
#include "targzstitcher.h"
#include "universenumbers.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

// ---- header ---------------------------------------------------------------------------

bool QuorvelProjectHeader::write(QIODevice& device) const
{
    // The layout is the magic, then a 16-bit version written as 0, then the identity's 16 bytes in
    // RFC 4122 order. read() takes the identity from byte 6 onward.
    QDataStream out(&device);
    out << kMagic << qint16(0);
    const QByteArray id = identity.toRfc4122();
    out.writeRawData(id.constData(), id.size());
    return out.status() == QDataStream::Ok;
}

int QuorvelProjectHeader::read(QIODevice& device, QString& error)
{
    // Every failure stores a translated message. The result is -1 by default and -2 when the file
    // is empty or ends before kSize bytes.
    const auto fail = [&error](const char* text, int result = -1) {
        error = QCoreApplication::translate("QuorvelProjectHeader", text);
        return result;
    };
    const QByteArray bytes = device.read(kSize);
    if (bytes.isEmpty() && device.atEnd())
        return fail("The file is empty.", -2);
    QByteArray magic;
    // Serialises kMagic the same way write() does, so the comparison below is on its bytes as
    // stored.
    QDataStream(&magic, QIODevice::WriteOnly) << kMagic;
    // Only as many bytes as were read are compared. A short file whose bytes begin the magic, for
    // example three matching bytes, falls through to "ends inside its header" with -2. Bytes that
    // differ from the magic are unrecognised, with -2 if the file was also short.
    if (!magic.startsWith(bytes.left(magic.size())))
        return fail("Unrecognised file format", bytes.size() < kSize ? -2 : -1);
    if (bytes.size() < kSize)
        return fail("The file is damaged: it ends inside its header.", -2);
    QDataStream in(bytes);
    qint32 m = 0;
    qint16 v = 0;
    in >> m >> v;
    if (in.status() != QDataStream::Ok)
        return fail("Error parsing file header");
    // A newer writer counts up from 0; anything else in the field is damage.
    if (v != 0)
        return fail(v > 0 && v <= kMaxPlausibleVersion ? "File format is too new"
                                                       : "The file is damaged: its header is not valid.");
    // Only version 0 gets here. A version from 1 to kMaxPlausibleVersion failed above as too new,
    // and any other non-zero value as damage.
    version = v;
    // These are bytes 6 to 21, after the magic and the version field.
    identity = QUuid::fromRfc4122(bytes.mid(6, 16));
    // On success the result is the number of header bytes consumed.
    return kSize;
}

// ---- metadata -------------------------------------------------------------------------

QString RecordingMetadata::protocolName(DmxProtocol protocol)
{
    // None has no name and gives an empty string; sourceText tests for that case.
    switch (protocol) {
    case DmxProtocol::ArtNet:
        return QStringLiteral("Art-Net");
    case DmxProtocol::Sacn:
        return QStringLiteral("sACN");
    case DmxProtocol::Random:
        return QStringLiteral("Random");
    case DmxProtocol::None:
        break;
    }
    return QString();
}

DmxProtocol RecordingMetadata::protocolFromName(const QString& name)
{
    static const QRegularExpression notLetters(QStringLiteral("[^a-z]"));
    const QString p = name.toLower().remove(notLetters);
    // Case and non-letters are ignored, so "Art-Net", "ARTNET" and "art net" all give ArtNet. Any
    // other name, the empty one included, reads as Random.
    return p == QLatin1String("artnet") ? DmxProtocol::ArtNet
           : p == QLatin1String("sacn") ? DmxProtocol::Sacn
                                        : DmxProtocol::Random;
}

QString RecordingMetadata::sourceText() const
{
    // An empty name (protocol None) gives an empty source text instead of a bare universe list.
    const QString name = protocolName(protocol);
    if (name.isEmpty())
        return QString();
    return name + QLatin1Char(' ') + UniverseNumbers::shortList(universes, protocol);
}

double RecordingMetadata::maximumFrameRate() const
{
    // Starting from 0 means an empty map, or one with only negative rates, gives 0.
    double best = 0;
    for (double r : frameRates)
        best = std::max(best, r);
    return best;
}

// The defaults are no start time, zero duration, the Random protocol and an empty universe set
// sized to kUniverseCount. Callers that want the description kept restore it themselves, as
// clear() does.
void RecordingMetadata::reset()
{
    description.clear();
    startTime = QDateTime();
    duration = 0;
    protocol = DmxProtocol::Random;
    universes = bitvector(kUniverseCount);
    frameRates.clear();
    network = QJsonObject();
    timecode.clear();
}

QByteArray RecordingMetadata::toJson() const
{
    QJsonObject obj;
    obj.insert(QStringLiteral("description"), description);
    // An invalid start time is written as 0, which fromJson reads back as no start time.
    obj.insert(QStringLiteral("start_timestamp"),
               startTime.isValid() ? static_cast<qint32>(startTime.toSecsSinceEpoch()) : 0);
    obj.insert(QStringLiteral("duration"), static_cast<qint32>(duration));
    obj.insert(QStringLiteral("protocol"), protocolName(protocol));
    QJsonArray list;
    // One entry per set universe, in ascending index order. A universe with no known rate is
    // written with 0.0.
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        QJsonObject entry;
        entry.insert(QStringLiteral("number"), u);
        entry.insert(QStringLiteral("frame_rate"), frameRates.value(static_cast<UniverseIndex>(u), 0.0));
        list.append(entry);
    }
    obj.insert(QStringLiteral("universes"), list);
    // network and timecode are left out when empty, and fromJson reads absent keys back as empty.
    if (!network.isEmpty())
        obj.insert(QStringLiteral("network"), network);
    if (!timecode.empty())
        obj.insert(QStringLiteral("timecode"), TimecodeSegments::toJson(timecode));
    return QJsonDocument(obj).toJson(QJsonDocument::Indented);
}

bool RecordingMetadata::fromJson(const QByteArray& json)
{
    // Resetting first gives every field missing from the JSON its default. A parse error returns
    // false with those defaults, while valid JSON that is not an object is accepted as all
    // defaults.
    reset();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        return false;
    if (!doc.isObject())
        return true;
    const QJsonObject obj = doc.object();
    description = obj.value(QStringLiteral("description")).toString();
    // 0 is what a recording without a known start was written with. The seconds are
    // written cut to 32 bits, so they read as unsigned: 1970 to 2106, where a signed read
    // would turn every start after January 2038 into 1901.
    const QJsonValue startValue = obj.value(QStringLiteral("start_timestamp"));
    const double seconds = startValue.toDouble();
    const bool fits = startValue.isDouble() && seconds == std::floor(seconds) &&
                      seconds >= double(std::numeric_limits<qint32>::min()) &&
                      seconds <= double(std::numeric_limits<quint32>::max());
    // Example: 4102444800 is above the qint32 maximum but fits and is kept; -1 fits and becomes
    // 4294967295 through the qint64 cast; 1.5, or a string, gives 0.
    const quint32 start = fits ? static_cast<quint32>(static_cast<qint64>(seconds)) : 0;
    startTime = start != 0 ? QDateTime::fromSecsSinceEpoch(start) : QDateTime();
    // A missing or non-numeric duration reads as 0.
    duration = obj.value(QStringLiteral("duration")).toInt();
    protocol = protocolFromName(obj.value(QStringLiteral("protocol")).toString());
    network = obj.value(QStringLiteral("network")).toObject();
    timecode = TimecodeSegments::fromJson(obj.value(QStringLiteral("timecode")).toArray());
    const QJsonArray list = obj.value(QStringLiteral("universes")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject entry = v.toObject();
        // A missing number reads as -1, so that entry is skipped below.
        const int number = entry.value(QStringLiteral("number")).toInt(-1);
        // An index outside the universe range names no stream file; ignore it.
        if (number < 0 || number >= kUniverseCount)
            continue;
        universes.set(number);
        const auto index = static_cast<UniverseIndex>(number);
        // For a universe listed twice, the first entry's frame rate is kept.
        if (!frameRates.contains(index))
            frameRates.insert(index, entry.value(QStringLiteral("frame_rate")).toDouble());
    }
    return true;
}

// ---- project --------------------------------------------------------------------------

struct QuorvelProject::TrimmedCopy
{
    // pattern is a QTemporaryDir template. The folder and everything in it are removed when the
    // copy is destroyed.
    explicit TrimmedCopy(const QString& pattern) : folder(pattern) {}
    QTemporaryDir folder;
    // Maps each universe index to the path of its trimmed stream inside folder.
    std::map<UniverseIndex, QString> files;
    RecordingRange range; // exactly what the records were cut to
    // This is end minus start of the clamped range in milliseconds, saved as the duration of a
    // trimmed save.
    qint64 duration = 0;
};

QuorvelProject::QuorvelProject(bool createWorkingFolder, QObject* parent)
    : QObject(parent), WorkingFolder(true, 6)
{
    m_metadata.reset();
    // A new project has protocol None until a take or an open sets one, unlike reset()'s Random.
    m_metadata.protocol = DmxProtocol::None;
    if (createWorkingFolder) {
        // The folder is named after the header identity. A failure here is only logged and the
        // object is still constructed.
        if (!create(m_header.identity, QString()) || !QDir().mkpath(recordingFolderPath()))
            qCWarning(lcProject) << "cannot create the working folder:" << lastError();
    }
}

QuorvelProject::~QuorvelProject()
{
    // The session is stopped before the compressor, store and trimmed copy it may use are
    // destroyed. The folder goes last.
    stopSession();
    m_compressor.reset();
    m_store.reset();
    m_trimmedCopy.reset();
    // A folder handed over by keepRecording has m_keepFolder set and is not deleted.
    if (!folderPath().isEmpty() && !m_keepFolder) {
        // Unlocked first: the lock file goes with the folder.
        unlockFolder();
        deleteRecursively(folderPath(), false);
    }
    m_trimmedCopy.reset();
    m_session.reset();
}

QString QuorvelProject::recordingFolderPath() const
{
    return folderPath() + QStringLiteral("/recording/");
}

qint64 QuorvelProject::recordingDuration() const
{
    // While a store exists its duration is current, and it grows during a take. Otherwise the
    // metadata's duration is used.
    return m_store ? m_store->duration() : m_metadata.duration;
}

QString QuorvelProject::workingFoldersRoot()
{
    // Working folders of open projects are kept here, apart from the unsaved/ root below.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/projects/");
}

QString QuorvelProject::keptRecordingsRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/unsaved/");
}

QString QuorvelProject::rootFolder() const
{
    return workingFoldersRoot();
}

QDateTime QuorvelProject::folderTimestamp(const QString&) const
{
    // No folder gets a timestamp: the base always receives an invalid QDateTime.
    return QDateTime();
}

int QuorvelProject::reuseExistingFolder(const QString&, QString&)
{
    // Returns 0 for every folder, whatever the path.
    return 0;
}

bool QuorvelProject::writeHeader(QIODevice& device)
{
    return m_header.write(device);
}

int QuorvelProject::readHeader(QIODevice& device, QString& error)
{
    return m_header.read(device, error);
}

bool QuorvelProject::acceptEntry(const QString& entryPath) const
{
    // Only what a recording holds; anything else (a lock file, stray names) stays out
    // of the working folder.
    static const QRegularExpression universeEntry(QStringLiteral("^recording/(0|[1-9][0-9]{0,4})$"));
    if (entryPath == QLatin1String("recording") || entryPath == RecordingMetadata::kFileName)
        return true;
    const QRegularExpressionMatch m = universeEntry.match(entryPath);
    return m.hasMatch() && m.captured(1).toInt() < kUniverseCount;
}

void QuorvelProject::setDirty(bool dirty)
{
    // dirtyStateChanged is emitted only on a real change.
    if (m_dirty == dirty)
        return;
    m_dirty = dirty;
    Q_EMIT dirtyStateChanged(dirty);
}

void QuorvelProject::stopSession()
{
    if (m_session)
        m_session->stop();
}

void QuorvelProject::setDescription(const QString& text)
{
    // An unchanged text neither marks the project dirty nor rewrites the metadata file.
    if (text == m_metadata.description)
        return;
    m_metadata.description = text;
    setDirty(true);
    writeWorkingMetadata();
}

void QuorvelProject::setTimecode(std::vector<TimecodeSegment> segments)
{
    // A timecode change rewrites the working metadata but leaves the dirty state as it is.
    if (segments == m_metadata.timecode)
        return;
    m_metadata.timecode = std::move(segments);
    writeWorkingMetadata();
}

void QuorvelProject::setStartTime(const QDateTime& time)
{
    // This has no equality check: every call rewrites the working metadata.
    m_metadata.startTime = time;
    writeWorkingMetadata();
}

namespace {
// An empty file whose presence marks the folder as holding an unsaved recording;
// holdsUnsavedRecording requires it.
const QString kUnsavedMarker = QStringLiteral("/.unsaved");
// The store writes the running time of a take here, and readLeftMetadata reads it back.
const QString kElapsedName = QStringLiteral("/.elapsed");
// The compressed segments of the streams, made while recording.
const QString kSegmentsName = QStringLiteral("/segments");
} // namespace

namespace {
// Without these files a crash loses the recording: the user hears of it through the
// session handlers.
void reportRecoveryWrite(bool ok, const QFileDevice& file)
{
    if (ok)
        return;
    qCWarning(lcProject) << "cannot write" << file.fileName() << file.errorString();
    postSessionEvent(new CrashRecoveryWriteFailedEvent(file.fileName(), file.errorString()));
}
} // namespace

void QuorvelProject::setUnsaved(bool unsaved)
{
    // The flag is kept even without a folder; only the marker file needs one. Opening WriteOnly
    // creates the marker empty, or truncates it if it exists.
    m_unsaved = unsaved;
    if (folderPath().isEmpty())
        return;
    QFile marker(folderPath() + kUnsavedMarker);
    if (unsaved) {
        reportRecoveryWrite(marker.open(QIODevice::WriteOnly), marker);
    } else if (marker.exists() && !marker.remove()) {
        qCWarning(lcProject) << "cannot unmark the working folder:" << marker.errorString();
    }
}

void QuorvelProject::writeWorkingMetadata()
{
    // Only an unsaved recording in an existing folder has its metadata written here.
    if (!m_unsaved || folderPath().isEmpty())
        return;
    RecordingMetadata copy = m_metadata;
    // The duration is taken from the live store, so the file follows a running take.
    copy.duration = recordingDuration();
    // QSaveFile writes to a temporary file and replaces the old one only on commit. A failure
    // part-way leaves the previous metadata whole.
    QSaveFile file(folderPath() + QLatin1Char('/') + RecordingMetadata::kFileName);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(copy.toJson()) >= 0 && file.commit();
    reportRecoveryWrite(written, file);
}

bool QuorvelProject::holdsUnsavedRecording(const QString& folderPath)
{
    // This needs the marker plus at least one stream whose start holds a complete record. Streams
    // that cannot be opened are skipped.
    if (!QFileInfo::exists(folderPath + kUnsavedMarker))
        return false;
    const QFileInfoList streams = QDir(folderPath + QStringLiteral("/recording")).entryInfoList(QDir::Files);
    for (const QFileInfo& info : streams) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // One whole record is short: a time line and at most 1024 digits.
        const QByteArray head = file.read(2 * kDmxChannels + 32);
        // A positive length means at least one record ended inside the bytes read.
        if (StreamFormat::wholeRecordsLength(head.constData(), head.size()) > 0)
            return true;
    }
    return false;
}

RecordingMetadata QuorvelProject::readLeftMetadata(const QString& folderPath)
{
    RecordingMetadata metadata;
    QFile file(folderPath + QLatin1Char('/') + RecordingMetadata::kFileName);
    // A missing, oversized or unparsable file gives the defaults with protocol None. The size is
    // checked before readAll, so an oversized file is never read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMetadataBytes ||
        !metadata.fromJson(file.readAll())) {
        metadata.reset();
        metadata.protocol = DmxProtocol::None; // unknown
    }
    // The streams on disk are what was recorded, whatever the metadata says.
    static const QRegularExpression streamName(QStringLiteral("^(0|[1-9][0-9]{0,4})$"));
    const QString streams = folderPath + QStringLiteral("/recording/");
    bitvector universes(kUniverseCount);
    for (const QString& name : QDir(streams).entryList(QDir::Files)) {
        if (streamName.match(name).hasMatch() && name.toInt() < kUniverseCount)
            universes.set(name.toInt());
    }
    // This replaces the metadata's list. A universe that is listed but has no file is dropped, and
    // a file that is not listed is added.
    metadata.universes = universes;
    // What was known before the streams are read: the duration written at the end of the
    // recording, else the time it had run at its last flush (it may hold a look long after
    // the last change).
    metadata.duration = std::max(metadata.duration, RecordingStore::readElapsed(folderPath + kElapsedName));
    return metadata;
}

void QuorvelProject::completeFromStreams(RecordingMetadata* metadata, const RecordingStore& store)
{
    const bitvector& universes = metadata->universes;
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const auto index = static_cast<UniverseIndex>(u);
        // Only rates that are missing or not positive are replaced by the rate the store measures
        // from the stream.
        if (!metadata->frameRates.contains(index) || metadata->frameRates.value(index) <= 0)
            metadata->frameRates.insert(index, store.frameRate(index));
    }
    // The duration is raised to the last record's time, converted from ns to ms: 93500000000 ns
    // gives 93500.
    metadata->duration = std::max(metadata->duration, lastRecordNs(store) / 1000000);
}

RecordingMetadata QuorvelProject::rebuildMetadata(const QString& folderPath)
{
    RecordingMetadata metadata = readLeftMetadata(folderPath);
    // This store is a throwaway with duration 0. If it cannot open, the metadata is returned as
    // read from disk.
    RecordingStore store(folderPath + QStringLiteral("/recording/"), metadata.universes, 0);
    if (store.open(false))
        completeFromStreams(&metadata, store);
    return metadata;
}

bool QuorvelProject::recover(const QString& folder, DmxProtocol protocol)
{
    // Any running take, its store and a trimmed copy are gone before another folder is adopted.
    stopSession();
    m_session.reset();
    m_store.reset();
    m_trimmedCopy.reset();
    if (!adopt(folder))
        return false;
    // Named after its identity; keep it, so that a later save names the folder alike.
    const QUuid identity(QFileInfo(folder).fileName().left(38));
    if (!identity.isNull())
        m_header.identity = identity;
    // A stream cut in the middle of a record (the process died while writing) keeps its
    // whole records.
    for (const QFileInfo& info : QDir(recordingFolderPath()).entryInfoList(QDir::Files)) {
        QFile stream(info.absoluteFilePath());
        // Streams that cannot be opened for writing are left as they are.
        if (!stream.open(QIODevice::ReadWrite))
            continue;
        const QByteArray bytes = stream.readAll();
        const qint64 whole = StreamFormat::wholeRecordsLength(bytes.constData(), bytes.size());
        // Example: a 10000-byte stream whose last whole record ends at byte 9980 is cut to 9980. A
        // failed resize is only logged.
        if (whole < bytes.size() && !stream.resize(whole))
            qCWarning(lcProject) << "cannot cut" << info.fileName() << stream.errorString();
    }
    // Recovery starts the compressor with Existing::Verify, where prepareTake uses Discard. No
    // more data will arrive, so the streams are marked ended at once.
    startCompressor(StreamCompressor::Existing::Verify);
    if (m_compressor)
        m_compressor->streamsEnded();
    m_metadata = readLeftMetadata(folderPath());
    // An explicit protocol overrides the stored one; None keeps the stored one.
    if (protocol != DmxProtocol::None)
        m_metadata.protocol = protocol;
    m_settings.protocol = m_metadata.protocol;
    m_settings.universes = m_metadata.universes;
    // One store both completes the metadata and serves the recording: the streams are
    // read once.
    m_store = std::make_unique<RecordingStore>(recordingFolderPath(), m_metadata.universes, 0);
    if (!m_store->open(false)) {
        setLastError(storeErrorText(*m_store, m_metadata.protocol));
        return false;
    }
    completeFromStreams(&m_metadata, *m_store);
    m_store->setDuration(m_metadata.duration);
    // A recovered recording keeps the identity taken from its folder name at its next save.
    m_identityRenewalPending = false;
    m_unsaved = true;
    writeWorkingMetadata();
    // Clearing m_dirty first makes the following setDirty(true) emit, even if the project was
    // already dirty.
    m_dirty = false;
    setDirty(true);
    return true;
}

void QuorvelProject::trimChanged(std::chrono::milliseconds regionLength)
{
    // Example: with a recording of 60000 ms, a region of 45000 ms sets the renewal, so the next
    // save gets a fresh header.
    if (regionLength.count() != recordingDuration())
        m_identityRenewalPending = true;
    setDirty(true);
}

void QuorvelProject::startRecording(const RecordingSettings& settings)
{
    prepareTake(settings);
    m_session = std::make_unique<RecordingSession>(settings);
    m_session->start(m_store.get());
}

RecordingStore* QuorvelProject::prepareTake(const RecordingSettings& settings)
{
    // The previous capture must be joined before its store goes away.
    stopSession();
    m_session.reset();
    m_trimmedCopy.reset();
    m_settings = settings;
    m_metadata.protocol = settings.protocol;
    m_metadata.universes = settings.universes;
    // Resized to kUniverseCount, whatever size the vector in the settings has, so it matches the
    // index range used elsewhere.
    m_metadata.universes.resize(kUniverseCount);
    // Frame rates, the network report and the timecode belonged to the previous take.
    m_metadata.frameRates.clear();
    m_metadata.network = QJsonObject();
    m_metadata.timecode.clear();
    m_store = std::make_unique<RecordingStore>(recordingFolderPath(), m_metadata.universes, 0);
    // The store keeps its running time in the elapsed file, which readLeftMetadata uses after a
    // crash.
    m_store->setElapsedFile(folderPath() + kElapsedName);
    // The store truncates these when the capture opens it, maybe after the compressor
    // read them: gone now, they can only grow from nothing.
    for (int u = m_metadata.universes.findFirst(); u != bitvector::npos; u = m_metadata.universes.findNext(u))
        QFile::remove(m_store->filePath(static_cast<UniverseIndex>(u)));
    startCompressor(StreamCompressor::Existing::Discard);
    // The marker and metadata are written before capture starts, so holdsUnsavedRecording can
    // already find this take.
    setUnsaved(true);
    writeWorkingMetadata();
    return m_store.get();
}

void QuorvelProject::takeOverSession(QuorvelProject& previous)
{
    // Only the session moves. The previous project's store, compressor and folder stay with it.
    m_session = std::move(previous.m_session);
}

void QuorvelProject::stopRecording()
{
    // Joined first, so the consumer thread no longer writes what is read below.
    stopSession();
    if (!m_store)
        return;
    // The streams are complete: the compressor takes their ends too, before the save.
    if (m_compressor)
        m_compressor->streamsEnded();
    // After the join, the store's duration is final.
    m_metadata.duration = m_store->duration();
    // A network report is made only when there is a session with a chain, a source and statistics;
    // otherwise the network stays as prepareTake left it.
    const AbstractDmxSource* source =
        m_session && m_session->chain() ? m_session->chain()->source() : nullptr;
    if (const auto statistics = source ? source->statistics() : nullptr)
        m_metadata.network = NetworkReport::fromStatistics(*statistics);
    // Any trimmed copy was made before the last records were written.
    m_trimmedCopy.reset();
    for (int u = m_metadata.universes.findFirst(); u != bitvector::npos;
         u = m_metadata.universes.findNext(u)) {
        const auto index = static_cast<UniverseIndex>(u);
        // Rates that are already known are kept; the others are measured from the store.
        if (!m_metadata.frameRates.contains(index))
            m_metadata.frameRates.insert(index, m_store->frameRate(index));
    }
    // An empty take (duration 0) leaves the project clean.
    setDirty(m_metadata.duration != 0);
    writeWorkingMetadata();
}

void QuorvelProject::clear()
{
    stopSession();
    m_session.reset();
    dropCompressor();
    m_store.reset();
    m_trimmedCopy.reset();
    setDirty(false);
    setUnsaved(false);
    if (!folderPath().isEmpty())
        deleteRecursively(recordingFolderPath(), true);
    // The description survives a clear; everything else in the metadata returns to reset()'s
    // defaults.
    const QString description = m_metadata.description;
    m_metadata.reset();
    m_metadata.description = description;
    // The next save replaces the header before writing.
    m_identityRenewalPending = true;
}

bool QuorvelProject::openUnpacked(const QString& path, ProgressReporter* progress, FolderAccess access)
{
    const int status = WorkingFolder::open(path, progress, access);
    if (status != Opened) {
        // The base's own message is kept when it gave one.
        if (status == LockedByLiveProcess && lastError().isEmpty())
            setLastError(tr("The recording is open in another Quorvel window."));
        return false;
    }
    // A recording opened from an archive is saved already, so any unsaved marker is removed.
    setUnsaved(false);
    QFile file(folderPath() + QLatin1Char('/') + RecordingMetadata::kFileName);
    RecordingMetadata metadata;
    if (!file.open(QIODevice::ReadOnly)) {
        setLastError(tr("The recording has no metadata."));
        return false;
    }
    // Parsing takes several times the text's size in memory: no writer makes more than a
    // few kilobytes of it.
    if (file.size() > kMaxMetadataBytes) {
        setLastError(tr("The recording's metadata is too large (%1 bytes; at most %2).")
                         .arg(file.size())
                         .arg(kMaxMetadataBytes));
        return false;
    }
    if (!metadata.fromJson(file.readAll())) {
        setLastError(tr("The recording's metadata is not valid JSON."));
        return false;
    }
    // The previous session, trimmed copy and compressor (with its segments folder) are dropped
    // only after the metadata has parsed.
    m_session.reset();
    m_trimmedCopy.reset();
    dropCompressor();
    m_metadata = metadata;
    m_store =
        std::make_unique<RecordingStore>(recordingFolderPath(), m_metadata.universes, m_metadata.duration);
    m_settings.protocol = m_metadata.protocol;
    m_settings.universes = m_metadata.universes;
    // The project is marked clean before the store opens, so a failed open below still leaves it
    // clean.
    setDirty(false);
    if (!m_store->open(false)) {
        setLastError(storeErrorText(*m_store, m_metadata.protocol));
        return false;
    }
    // A stated duration that ends before the last record is raised to it, with a warning.
    extendToLastRecord(lastRecordNs(*m_store));
    return true;
}

void QuorvelProject::extendToLastRecord(qint64 lastNs)
{
    // A stated duration that ends before the last record would hide the later records.
    const qint64 lastMs = lastNs / 1000000;
    // Example: stated 60000 ms and a last record at 61250000000 ns gives 61250 ms, so the duration
    // is raised and a warning added. A last record at or before 60000 ms changes nothing.
    if (lastMs <= m_metadata.duration)
        return;
    // The warnings collect in m_openWarnings rather than failing the open.
    m_openWarnings << tr("The stated duration (%1 ms) ends before the last record; the recording "
                         "runs to %2 ms.")
                          .arg(m_metadata.duration)
                          .arg(lastMs);
    m_metadata.duration = lastMs;
    if (m_store)
        m_store->setDuration(lastMs);
}

QString QuorvelProject::storeErrorText(const RecordingStore& store, DmxProtocol protocol)
{
    const std::optional<StreamReadError>& error = store.readError();
    // With no read error recorded, only a generic message can be given.
    if (!error)
        return tr("The recording's streams cannot be read.");
    // A check that passed means the stream failed at the file level. A missing file and other
    // reasons get separate texts.
    if (error->check.ok()) {
        if (!QFileInfo::exists(store.filePath(error->universe)))
            return tr("Universe %1 of the recording is missing from the file.")
                .arg(shownUniverse(error->universe, protocol));
        return tr("Universe %1 of the recording cannot be read: %2")
            .arg(shownUniverse(error->universe, protocol), error->reason);
    }
    // Otherwise the stream's contents failed their check, and the fault picks the text.
    return streamFaultText(*error, protocol);
}

QString QuorvelProject::shownUniverse(UniverseIndex index, DmxProtocol protocol)
{
    const QString shown = UniverseNumbers::shownNumber(index, protocol);
    // Falls back to the raw index when the protocol gives no shown number.
    return shown.isEmpty() ? QString::number(index) : shown;
}

QString QuorvelProject::streamFaultText(const StreamReadError& error, DmxProtocol protocol)
{
    const QString universe = shownUniverse(error.universe, protocol);
    const StreamFormat::StreamCheck& check = error.check;
    switch (check.fault) {
    // None leaves the switch and gets the generic text at the end.
    case StreamFormat::StreamFault::None:
        break;
    case StreamFormat::StreamFault::LongValues:
        return tr("Universe %1 is damaged: record %2 holds more than 512 values.")
            .arg(universe)
            .arg(check.record);
    case StreamFormat::StreamFault::TimeBackwards:
        return tr("Universe %1 is damaged: record %2 goes back in time (%3 ns after %4 ns).")
            .arg(universe)
            .arg(check.record)
            .arg(check.timeNs)
            .arg(check.previousNs);
    case StreamFormat::StreamFault::TooManyRecords:
        return tr("Universe %1 holds more records than can be read (over %2).")
            .arg(universe)
            .arg(check.record - 1);
    case StreamFormat::StreamFault::OutOfMemory:
        return tr("Not enough memory to read universe %1.").arg(universe);
    }
    return tr("Universe %1 of the recording cannot be read.").arg(universe);
}

qint64 QuorvelProject::lastRecordNs(const RecordingStore& store)
{
    // This is the latest time over the last index entry of each stream. It is 0 when there are no
    // streams or only empty ones.
    qint64 lastNs = 0;
    const bitvector universes = store.universes();
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const UniverseStream* stream = store.stream(static_cast<UniverseIndex>(u));
        if (stream && !stream->index.empty())
            lastNs = std::max(lastNs, stream->index.back().first);
    }
    return lastNs;
}

bool QuorvelProject::save(const QString& path, ProgressReporter* progress)
{
    return saveRange(path, std::nullopt, progress);
}

bool QuorvelProject::save(const QString& path, const RecordingRange& range, ProgressReporter* progress)
{
    return saveRange(path, range, progress);
}

bool QuorvelProject::saveRange(const QString& path, const std::optional<RecordingRange>& range,
                               ProgressReporter* progress)
{
    // A pending renewal replaces the header with a default-constructed one before anything is
    // written.
    if (m_identityRenewalPending) {
        m_header = QuorvelProjectHeader();
        m_identityRenewalPending = false;
    }
    // The copy is reused only for exactly the range it was cut to.
    m_saveTrimmed = m_store && range && range->trims(recordingDuration());
    // A trimmed save needs a copy cut to exactly this range. A copy for another range, or none, is
    // made now, and a failure aborts the save.
    if (m_saveTrimmed && (!m_trimmedCopy || !(m_trimmedCopy->range == *range)) && !makeTrimmedCopy(*range)) {
        m_trimmedCopy.reset();
        m_saveTrimmed = false;
        setLastError(tr("Unable to prepare the trimmed recording."));
        return false;
    }
    const bool ok = WorkingFolder::save(path, progress);
    // m_saveTrimmed applies only during this save and is cleared whether it succeeded or not.
    m_saveTrimmed = false;
    // Only success clears the dirty state and the unsaved marker. The trimmed copy is kept for
    // another save of the same range.
    if (ok) {
        setDirty(false);
        setUnsaved(false);
    }
    return ok;
}

QString QuorvelProject::keepRecording(const QString& destinationFolder)
{
    // Everything holding the streams is released first. The compressor is destroyed without
    // dropCompressor, so its segments folder stays.
    stopSession();
    m_session.reset();
    // Its segments go along; a recovery checks them against the streams.
    m_compressor.reset();
    if (m_store)
        m_store->close();
    m_store.reset();
    m_trimmedCopy.reset();
    const QString folder = folderPath();
    if (folder.isEmpty())
        return QString();
    // m_keepFolder stops the destructor from deleting the folder.
    m_keepFolder = true;
    RecordingMetadata metadata = m_metadata;
    QSaveFile file(folder + QLatin1Char('/') + RecordingMetadata::kFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(metadata.toJson()) < 0 || !file.commit())
        qCWarning(lcProject) << "cannot write the metadata of the kept recording:" << file.errorString();
    // The lock is released before the folder is moved.
    unlockFolder();
    // An empty destination leaves the folder where it is.
    if (destinationFolder.isEmpty())
        return folder;
    const QString target = destinationFolder + QLatin1Char('/') + QFileInfo(folder).fileName();
    // A rename needs no free space; across file systems it fails and the folder stays.
    if (QDir().mkpath(destinationFolder) && QDir().rename(folder, target))
        return target;
    // If the move fails, the original path is returned, so the caller still gets the folder that
    // holds the recording.
    qCWarning(lcProject) << "cannot move the kept recording to" << target;
    return folder;
}

bool QuorvelProject::writeContent(QIODevice& device, qint64*, ProgressReporter* progress)
{
    // Flushed so the stream files on disk hold every record before they are archived.
    if (m_store)
        m_store->flush();
    // The trimmed copy is used only while saveRange has set m_saveTrimmed and a copy exists.
    const bool trimmed = m_saveTrimmed && m_trimmedCopy;
    // Stopped, so no segment is in the making while they are joined; streams that go on
    // (a take saved while the next one records) get it back afterwards.
    const bool resume = m_compressor && m_compressor->isRunning() && !m_compressor->haveStreamsEnded();
    if (m_compressor)
        m_compressor->stop();
    TarGzStitcher::SegmentLookup prepared;
    if (m_compressor) {
        // A trimmed copy that starts with the recording's first records starts with its
        // bytes: the segments serve as far as their bytes match.
        prepared = [compressor = m_compressor.get(), streams = recordingFolderPath()](const QString& path) {
            return compressor->segments(streams + QFileInfo(path).fileName());
        };
    }
    RecordingMetadata copy = m_metadata;
    copy.duration = trimmed ? m_trimmedCopy->duration : recordingDuration();
    if (trimmed && !copy.network.isEmpty())
        copy.network.insert(QLatin1String(NetworkReport::kUntrimmedKey), true);
    if (trimmed) {
        // The timecode is cut with the same clamps as makeTrimmedCopy, so it lines up with the
        // copied records.
        const qint64 start = std::max<qint64>(0, m_trimmedCopy->range.startMs);
        copy.timecode =
            TimecodeSegments::cut(copy.timecode, start, std::max(start, m_trimmedCopy->range.endMs));
    }
    TarGzStitcher archive(&device, progress);
    // Stops at the first failing step. The recording folder goes in first, then the metadata, then
    // the archive is finished.
    const bool ok = archive.begin() &&
                    archive.addFolder(trimmed ? m_trimmedCopy->folder.path() : recordingFolderPath(),
                                      QStringLiteral("recording"), prepared,
                                      trimmed ? TarGzStitcher::SegmentUse::WhereBytesMatch
                                              : TarGzStitcher::SegmentUse::AsPrepared) &&
                    archive.addData(copy.toJson(), RecordingMetadata::kFileName) && archive.finish();
    // The compressor is restarted whether or not the archive succeeded.
    if (resume)
        m_compressor->start();
    if (!ok) {
        qCWarning(lcProject) << "writing the archive failed:" << archive.errorString();
        // The reason the archive met (a full disk above all), for the message of the save.
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        // Only a positive error number on a file device replaces the error text; otherwise the
        // error stays as it was.
        if (archive.errorNumber() > 0 && file)
            setLastError(writeErrorText(archive.errorNumber(), QFileInfo(file->fileName()).absolutePath()));
    }
    qCDebug(lcProject) << "saved" << archive.preparedBytes() << "stream bytes from segments,"
                       << archive.compressedNowBytes() << "compressed now";
    return ok;
}

void QuorvelProject::startCompressor(StreamCompressor::Existing existing)
{
    // Any previous compressor is destroyed first, and without a folder none is made.
    m_compressor.reset();
    if (folderPath().isEmpty())
        return;
    m_compressor =
        std::make_unique<StreamCompressor>(recordingFolderPath(), folderPath() + kSegmentsName, existing);
    m_compressor->start();
}

void QuorvelProject::dropCompressor()
{
    m_compressor.reset();
    // Unlike a bare reset, this also deletes the segments folder.
    if (!folderPath().isEmpty())
        QDir(folderPath() + kSegmentsName).removeRecursively();
}

namespace {
// Copies the records of one stream file that fall in [startMs, endMs], rebased to
// startMs and cut to whole milliseconds. Of several records in one rebased millisecond
// only the last is kept: the index keeps the first of equal times, so an older look
// would be read. The last record before the start is carried to time 0 unless a record
// lies exactly on the start, so values that did not change inside the region are kept.
bool copyTrimmed(const QString& from, const QString& to, qint64 startMs, qint64 endMs)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray carried;
    bool wroteAny = false;
    bool ok = true;
    // The record waiting to learn whether a later one shares its rebased time.
    qint64 heldNs = -1;
    QByteArray heldValues;
    // A record is a time line followed by a values line, both newline-terminated. One short write
    // sets ok to false for the rest of the copy.
    const auto write = [&](qint64 rebasedNs, const QByteArray& values) {
        QByteArray record = QByteArray::number(rebasedNs);
        record += '\n';
        record += values;
        if (!values.endsWith('\n'))
            record += '\n';
        ok = ok && out.write(record) == record.size();
    };
    // A new time writes out the held record. An equal time replaces it, so only the last of equal
    // rebased times is written.
    const auto hold = [&](qint64 rebasedNs, const QByteArray& values) {
        if (heldNs >= 0 && heldNs != rebasedNs)
            write(heldNs, heldValues);
        heldNs = rebasedNs;
        heldValues = values;
    };
    // Records come in pairs of lines. A time that does not parse ends the copy, and what was
    // written before it is kept.
    while (!in.atEnd()) {
        QByteArray timeLine = in.readLine();
        const QByteArray values = in.readLine();
        if (timeLine.endsWith('\n'))
            timeLine.chop(1);
        qint64 ns = 0;
        if (!StreamFormat::parseTime(timeLine.constData(), timeLine.size(), &ns))
            break;
        // Integer division: 1999999 ns is 1 ms.
        const qint64 t = ns / 1000000;
        // Before the start, only the latest values are kept, for the carry to time 0.
        if (t < startMs) {
            carried = values;
            continue;
        }
        // endMs is inclusive: a record at exactly endMs is copied.
        if (t > endMs)
            break;
        // Example: with start 1000 and records at 500 and 1003 ms, the 500 record's values are
        // held at 0, then 1003 is held at 3000000 ns. A record at exactly 1000 would itself be at
        // 0, and no carry would be written.
        if (!wroteAny && !carried.isEmpty() && t > startMs)
            hold(0, carried);
        // With startMs 0, a record keeps its original ns time instead of being cut to whole
        // milliseconds.
        hold(startMs > 0 ? (t - startMs) * 1000000 : ns, values);
        wroteAny = true;
    }
    // A region with no records of its own still gets the last earlier values at time 0.
    if (!wroteAny && !carried.isEmpty())
        hold(0, carried);
    if (heldNs >= 0)
        write(heldNs, heldValues);
    // Returns false if any write came up short or the flush failed.
    return ok && out.flush();
}
} // namespace

bool QuorvelProject::makeTrimmedCopy(const RecordingRange& range)
{
    // Any old copy, with its folder, is removed before a new one is made.
    m_trimmedCopy.reset();
    // Inside the working folder: on the same file system as the streams (the system's
    // temporary folder is often small and in memory), under its lock, and never archived.
    auto copy = std::make_unique<TrimmedCopy>(folderPath() + QStringLiteral("/trim-XXXXXX"));
    if (!copy->folder.isValid())
        return false;
    copy->range = range;
    // start is clamped at 0 and end at start, so -200..500 becomes 0..500 and a reversed 800..300
    // becomes the empty 800..800.
    const qint64 start = std::max<qint64>(0, range.startMs);
    const qint64 end = std::max(start, range.endMs);
    // Flushed so the copy reads every record the store holds so far.
    m_store->flush();
    const bitvector universes = m_store->universes();
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const auto index = static_cast<UniverseIndex>(u);
        const QString target = copy->folder.filePath(QString::number(u));
        // One failing stream abandons the whole copy, and destroying the unique_ptr removes its
        // folder.
        if (!copyTrimmed(m_store->filePath(index), target, start, end))
            return false;
        copy->files.emplace(index, target);
    }
    copy->duration = end - start;
    // The copy is installed only after every stream has been copied.
    m_trimmedCopy = std::move(copy);
    return true;
}
