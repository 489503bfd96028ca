#pragma once

#include "dmxtypes.h"
#include "recordingsettings.h"
#include "streamcompressor.h"
#include "timecodesegment.h"
#include "workingfolder.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class QIODevice;
class QTemporaryDir;
class RecordingSession;
class RecordingStore;
struct StreamReadError;

// The 22 bytes in front of a recording file's archive: magic, version, identity.
struct QuorvelProjectHeader
{
    static constexpr qint32 kMagic = 0x43616765;
    static constexpr int kSize = 22;

    qint16 version = 0;
    QUuid identity = QUuid::createUuid();

    bool write(QIODevice& device) const;
    // 22 on success (the device then stands at the archive), -1 when the bytes are not a
    // header this version reads, -2 when the device holds fewer bytes than a header; both
    // with a message in error.
    int read(QIODevice& device, QString& error);
    // The highest version a future writer could plausibly have written; a larger one is a
    // damaged header, not a newer one.
    static constexpr qint16 kMaxPlausibleVersion = 255;
};

struct RecordingMetadata
{
    // Its file's name: beside the "recording" folder in a working folder, and the entry
    // beside it in a recording file's archive.
    static inline const QString kFileName = QStringLiteral("metadata");

    QString description;
    QDateTime startTime;
    qint64 duration = 0;
    DmxProtocol protocol = DmxProtocol::None;
    bitvector universes = bitvector(kUniverseCount);
    QMap<UniverseIndex, double> frameRates;
    // What the capture heard on the network (see NetworkReport); empty when unknown.
    QJsonObject network;
    // The timecode heard while recording, in time order; empty when none (the key is then
    // left out of the file).
    std::vector<TimecodeSegment> timecode;

    // The protocol's name and its universes ("sACN 1-3, 7", "Art-Net 0/0/1, 0/0/2").
    QString sourceText() const;
    double maximumFrameRate() const;
    // The protocol as the file names it ("Art-Net", "sACN", "Random"; empty for None), and
    // back: capitals, spaces and anything but letters make no difference, and a name that
    // is none of these reads as Random.
    static QString protocolName(DmxProtocol protocol);
    static DmxProtocol protocolFromName(const QString& name);

    // Indented JSON, keys in alphabetical order.
    QByteArray toJson() const;
    // Lenient: false only when the text is not JSON; a non-object reads as an empty record.
    bool fromJson(const QByteArray& json);
    void reset();
};

// A span of a recording, in milliseconds of recording time.
struct RecordingRange
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const RecordingRange& o) const { return startMs == o.startMs && endMs == o.endMs; }
    // Whether a save of this range cuts a recording of durationMs: a span that leaves out
    // its start or its end. An empty range is no trim and saves the whole recording.
    bool trims(qint64 durationMs) const { return endMs > startMs && (startMs > 0 || endMs < durationMs); }
};

// The open recording: a document kept unpacked in a locked working folder, with its
// store, its session and its metadata. GUI thread only; the capture threads reach it
// only through the store and posted events.
class QuorvelProject : public QObject, public WorkingFolder
{
    Q_OBJECT
public:
    // What an open is for.
    enum class OpenPurpose
    {
        // Unpacked into the locked working folder named after the file: the window.
        Editing,
        // Unpacked into a private folder of its own, beside any editor or other reader.
        Reading,
        // Only the metadata and each universe's record count, read straight from the file:
        // nothing is unpacked and there is no store.
        Summary
    };

    explicit QuorvelProject(bool createWorkingFolder, QObject* parent = nullptr);
    ~QuorvelProject() override;

    // A failed open, for whatever reason (running out of memory too), leaves nothing of
    // what it unpacked behind.
    bool open(const QString& path, ProgressReporter* progress = nullptr,
              OpenPurpose purpose = OpenPurpose::Editing);
    // Saves the whole recording.
    bool save(const QString& path, ProgressReporter* progress = nullptr);
    // Saves only the range (the trim region): its records moved to start at 0. A range
    // that does not cut the recording (see RecordingRange::trims) saves it unchanged.
    bool save(const QString& path, const RecordingRange& range, ProgressReporter* progress = nullptr);
    void clear();

    // Where the working folders of open recordings live, and where those kept after a
    // failed save go.
    static QString workingFoldersRoot();
    static QString keptRecordingsRoot();

    // Takes over a working folder that a crashed or killed recorder left behind (see
    // RecoverableRecording) as an unsaved recording without a path: the metadata it holds,
    // completed from the streams, and the streams cut to their last whole record. A
    // protocol other than None replaces the one the folder holds (which is unknown when
    // its metadata was lost).
    bool recover(const QString& folder, DmxProtocol protocol = DmxProtocol::None);
    // The metadata of a left-behind working folder: its "metadata" file where that can be
    // read (else protocol unknown), the universes whose streams exist, the duration up to
    // the last stored record or the last kept elapsed time, whichever is later, and frame
    // rates from the streams. Reads only.
    static RecordingMetadata rebuildMetadata(const QString& folderPath);
    // Whether a working folder holds a recording that was never saved: its marker and at
    // least one stored record.
    static bool holdsUnsavedRecording(const QString& folderPath);

    // For when no save succeeded: ends the capture, writes the metadata beside the
    // streams and keeps the working folder, moved into destinationFolder when it can be
    // (out of the reach of the pruning of stale folders; an empty one leaves it where it
    // is). Returns where the recording
    // now lies; the project is empty afterwards and its destruction deletes nothing.
    QString keepRecording(const QString& destinationFolder);

    void startRecording(const RecordingSettings& settings);
    void stopRecording();
    // Consecutive takes: makes the store of the next take of a session that another project
    // runs, without a session of its own; takeOverSession() then moves the session here
    // once the capture went on in this store.
    RecordingStore* prepareTake(const RecordingSettings& settings);
    void takeOverSession(QuorvelProject& previous);

    void setDescription(const QString& text);
    void setStartTime(const QDateTime& time);
    // The timecode heard while recording. GUI thread, once the capture has stopped.
    void setTimecode(std::vector<TimecodeSegment> segments);
    bool isDirty() const { return m_dirty; }

    const RecordingMetadata& metadata() const { return m_metadata; }
    const RecordingSettings& recordingSettings() const { return m_settings; }
    const QuorvelProjectHeader& header() const { return m_header; }
    QString recordingFolderPath() const;
    RecordingStore* store() const { return m_store.get(); }
    RecordingSession* session() const { return m_session.get(); }
    // The compressor of the streams for a quick save, while there is one (a recording, a
    // recovered one); null after an open.
    StreamCompressor* compressor() const { return m_compressor.get(); }
    // The store's duration, or the metadata's when there is no store.
    qint64 recordingDuration() const;
    // Records stored for a universe, equal times included: the store's, or after a summary
    // open those counted while reading.
    int recordCount(UniverseIndex universe) const;
    // What the last open had to put right in the file, for the reader (a stated duration
    // that ended before the last record).
    const QStringList& openWarnings() const { return m_openWarnings; }

    // The largest metadata file that is read.
    static constexpr qint64 kMaxMetadataBytes = 1 << 20;

    // A trim was done, undone or redone; regionLength is the trim region's new length.
    // A shortened recording is saved under a new identity.
    void trimChanged(std::chrono::milliseconds regionLength);

Q_SIGNALS:
    void dirtyStateChanged(bool isDirty);

protected:
    QUuid identity() const override { return m_header.identity; }
    QString rootFolder() const override;
    QDateTime folderTimestamp(const QString& folderPath) const override;
    int reuseExistingFolder(const QString& folderPath, QString& error) override;
    bool mayBreakLiveLock() const override { return false; }
    bool keepStaleFolder(const QString& folderPath) const override
    {
        return holdsUnsavedRecording(folderPath);
    }
    bool writeHeader(QIODevice& device) override;
    int readHeader(QIODevice& device, QString& error) override;
    bool afterExtract(const QString&) override { return true; }
    bool writeContent(QIODevice& device, qint64* sizeOut, ProgressReporter* progress) override;
    bool acceptEntry(const QString& entryPath) const override;
    std::unique_ptr<ArchiveEntryCheck> entryCheck(const QString& entryPath) const override;

private:
    struct TrimmedCopy;
    bool openUnpacked(const QString& path, ProgressReporter* progress, FolderAccess access);
    bool openSummary(const QString& path, ProgressReporter* progress);
    // Names running out of file descriptors as such after the store failed to open.
    void explainStoreFailure();
    void setDirty(bool dirty);
    void stopSession();
    // What rebuildMetadata() learns without reading the streams: the "metadata" file (else
    // protocol unknown), the universes whose streams exist, and the longer of the file's
    // duration and the elapsed time kept while recording.
    static RecordingMetadata readLeftMetadata(const QString& folderPath);
    // The rest from the store opened on those streams: the duration up to the last stored
    // record and the frame rates the file lacks.
    static void completeFromStreams(RecordingMetadata* metadata, const RecordingStore& store);
    // Why the store did not open, for the user.
    static QString storeErrorText(const RecordingStore& store, DmxProtocol protocol);
    static QString streamFaultText(const StreamReadError& error, DmxProtocol protocol);
    // A universe's number as the protocol shows it, else its index.
    static QString shownUniverse(UniverseIndex index, DmxProtocol protocol);
    // Extends a stated duration that ends before lastNs (the last record), with a warning.
    void extendToLastRecord(qint64 lastNs);
    // The time of the last record of any stream (0 when there is none).
    static qint64 lastRecordNs(const RecordingStore& store);
    // Marks the working folder as holding an unsaved recording, or not.
    void setUnsaved(bool unsaved);
    // While unsaved: the metadata beside the streams, so that a crash leaves enough to
    // rebuild the recording. Atomic.
    void writeWorkingMetadata();
    bool saveRange(const QString& path, const std::optional<RecordingRange>& range,
                   ProgressReporter* progress);
    bool makeTrimmedCopy(const RecordingRange& range);
    // Compresses the streams in the background for a quick save; a new recording's
    // segments start from nothing, a taken-over folder's are checked first.
    void startCompressor(StreamCompressor::Existing existing);
    void dropCompressor();

    QuorvelProjectHeader m_header;
    RecordingMetadata m_metadata;
    RecordingSettings m_settings;
    std::unique_ptr<RecordingStore> m_store;
    std::unique_ptr<RecordingSession> m_session;
    std::unique_ptr<TrimmedCopy> m_trimmedCopy;
    std::unique_ptr<StreamCompressor> m_compressor;
    bool m_saveTrimmed = false; // during a save: write the trimmed copy
    bool m_keepFolder = false;
    bool m_unsaved = false;
    bool m_dirty = false;
    bool m_identityRenewalPending = false;
    std::map<UniverseIndex, int> m_summaryCounts; // after a summary open
    QStringList m_openWarnings;
};
