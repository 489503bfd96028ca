#pragma once

#include "dmxtypes.h"
#include "framerateestimate.h"
#include "streamformat.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ChannelSummary;

// One universe's change-only text stream with its time index and frame-rate estimate.
class UniverseStream
{
public:
    explicit UniverseStream(const QString& filePath);

    QFile file;
    // Of the records on the disk; those still pending wait in pendingEntries.
    StreamFormat::SparseIndex index;
    // The last stored frame, compared before anything is formatted.
    std::array<quint8, kDmxChannels> lastValues{};
    int lastCount = -1; // none stored yet
    // Records not yet written; the file is opened unbuffered and written in large
    // chunks: at kWriteChunk bytes, when the oldest waited kWriteDelayNs (so a crash
    // loses at most about a second), at flush() and at close().
    std::unique_ptr<char[]> pending; // kPendingCapacity bytes while writing
    size_t pendingSize = 0;
    qint64 pendingSince = 0;            // time of the oldest pending record
    StreamFormat::Index pendingEntries; // index entries of the pending records
    qint64 lastTime = -1;               // of the last record stored while writing
    bool writeFailed = false;           // the stream is cut at its last whole record
    int recordCount = 0;                // records stored, equal times included

    FrameRateEstimate rate;

    qint64 writePos = 0; // file position of the next record while writing
};

// The first write failure of a recording: why, which stream, and the recording time (ns)
// of the first record that did not reach the disk; everything before it is intact.
struct StoreFailure
{
    QString reason;
    UniverseIndex universe = 0;
    qint64 cutNs = 0;
};

// Why a store could not be opened: a stream that cannot be opened or read (reason), or
// one whose records break the format or do not fit in memory (check).
struct StreamReadError
{
    UniverseIndex universe = 0;
    StreamFormat::StreamCheck check;
    QString reason;
};

// The recording as one change-only stream file per universe (named by the decimal
// universe index) in one folder. Written by the capture's consumer thread only;
// read (readFrame, duration, frameRate) on the GUI thread after the capture ended.
class RecordingStore
{
public:
    RecordingStore(const QString& folderPath, const bitvector& universes, qint64 initialDurationMs);
    ~RecordingStore();
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;

    // Opens every stream file; for writing they are truncated. A read-only open
    // rebuilds the indexes. On a failure every file is closed and false returned.
    bool open(bool forWriting);
    void close();
    bool isOpen() const { return m_open; }
    bool isWriting() const { return m_open && m_writing; }

    // Consumer thread. t is nanoseconds since the recording started. False once a write
    // failed: the recording must end, as nothing more can be stored reliably.
    bool writeFrame(UniverseIndex universe, const quint8* values, quint32 count, qint64 t);
    // Consumer thread: the record at time 0 that opens a take with the values the last one
    // ended with. It is no frame that arrived then, so the frame rate does not count it.
    bool writeOpeningFrame(UniverseIndex universe, const quint8* values, quint32 count);
    // Hands every pending record to the kernel; false when a write failed (now or before).
    bool flush();
    // Consumer thread: hands the records of streams whose oldest pending record waited
    // kWriteDelayNs by nowNs (ns since the start) to the kernel, so that a killed process
    // loses at most about a second, also of a universe that went quiet.
    bool flushDue(qint64 nowNs);
    // Consumer thread (GUI thread for a finished take), at the end of a recording: flushes,
    // starts syncing the streams to the disk on a thread of their own without waiting for
    // it, and makes the duration run to endNs (ns since the start), the moment the capture
    // stopped, unless nothing was stored at all; a write failure cuts it before the first
    // lost record. False when a write failed.
    bool finish(qint64 endNs);
    // What syncs a stream's descriptor to the disk (fsync); tests put a probe in its place.
    using SyncFunction = int (*)(int fd);
    static void setSyncFunction(SyncFunction sync) { s_sync.store(sync); }
    // Why the last open failed; none after a successful one.
    const std::optional<StreamReadError>& readError() const { return m_readError; }
    // GUI thread, before the store is opened for writing: the file that keeps the time the
    // recording has run (ms, refreshed with each flush of flushDue), so that recovering it
    // after a crash restores a look held after the last change. Empty: none.
    void setElapsedFile(const QString& path) { m_elapsed.setFileName(path); }
    // The time a recording ran as its elapsed file holds it; 0 when unknown.
    static qint64 readElapsed(const QString& path);

    // Set after the first failed write; the consumer thread writes it, others read it
    // only after the capture was joined.
    const std::optional<StoreFailure>& failure() const { return m_failure; }
    bool hasRecords() const;

    // Fills out (512 values; channels beyond the stored frame read 0) with the last frame
    // stored up to the end of that millisecond. False when the time lies after the
    // duration or the universe has no stored frame.
    bool readFrame(UniverseIndex universe, qint64 timeMs, quint8* out);
    // The index entry for time t (ns) of a stream on the disk: the first record of the
    // greatest time not after t, or the first record when t lies before it. None for an
    // absent or empty stream or a read error.
    std::optional<StreamFormat::IndexEntry> findEntry(UniverseIndex universe, qint64 t) const;

    double frameRate(UniverseIndex universe) const;
    qint64 duration() const { return m_durationMs; }
    // For a store opened on streams whose duration was not known when it was made.
    void setDuration(qint64 ms) { m_durationMs = ms; }

    QString folderPath() const { return m_folder; }
    QString filePath(UniverseIndex universe) const;
    bitvector universes() const;
    bool contains(UniverseIndex universe) const { return m_streams.count(universe) != 0; }
    // Number of stored records of a universe (0 when absent), equal times included.
    int recordCount(UniverseIndex universe) const;
    const UniverseStream* stream(UniverseIndex universe) const;
    // What the channels did in the records this store wrote since it was opened for writing;
    // null for a store opened for reading. Read once the capture was joined.
    std::shared_ptr<const ChannelSummary> summary() const { return m_summary; }
    // Memory held by the time indexes, in bytes.
    qint64 indexMemory() const;

    // Pending bytes per stream that trigger a write.
    static constexpr size_t kWriteChunk = 64 * 1024;
    static constexpr qint64 kWriteDelayNs = 1000000000;
    // A chunk plus the longest record (a 20-digit time, 1024 digits, two newlines).
    static constexpr size_t kPendingCapacity = kWriteChunk + 24 + 2 * kDmxChannels;

    // The piece in which streams are read to index them.
    static constexpr qint64 kIndexReadPiece = 1 << 20;

private:
    bool indexStreams();
    void syncInBackground();
    void writeElapsed(qint64 ms);
    bool writePending(UniverseStream& s);
    // Cuts a stream whose write stopped short after `written` of its pending bytes.
    void cutStream(UniverseIndex universe, UniverseStream& s, qint64 written, const QString& reason);

    QString m_folder;
    std::map<UniverseIndex, std::unique_ptr<UniverseStream>> m_streams;
    qint64 m_durationMs = 0;
    bool m_open = false;
    bool m_writing = false;
    std::optional<StoreFailure> m_failure;
    std::optional<StreamReadError> m_readError;
    QFile m_elapsed;
    std::shared_ptr<ChannelSummary> m_summary;
    qint64 m_elapsedWrittenNs = 0;
    static std::atomic<SyncFunction> s_sync;
};
