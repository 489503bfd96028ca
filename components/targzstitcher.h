#pragma once

#include "streamsegments.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>
#include <vector>

class ProgressReporter;
class QFile;
class QIODevice;

// Writes a TarGz archive, one gzip member of a GNU tar, whose tar is byte for byte what
// FileArchive writes for the same entries, from deflate segments joined end to end: each
// tar header deflated on its own, a file's data from the segments prepared for it while
// it was written (copied as they are) and the rest compressed now, in pieces on every
// core; the CRC-32 combined from the pieces'. Used on one thread at a time, the caller's;
// it starts helper threads of its own for the pieces.
class TarGzStitcher
{
    Q_DECLARE_TR_FUNCTIONS(TarGzStitcher)

public:
    // The segments prepared for a file (by its path), from its offset 0; none for none.
    using SegmentLookup = std::function<std::vector<StreamSegments::Segment>(const QString& sourcePath)>;

    // How far the segments of a lookup serve.
    enum class SegmentUse
    {
        AsPrepared,     // made from these very files
        WhereBytesMatch // made from other files: each serves while its CRC-32 matches the file's bytes
    };

    // Bytes compressed now go in pieces of this size, as many at once as threads.
    static constexpr qint64 kPieceSize = qint64(1) << 20;

    // threads <= 0: one per core.
    explicit TarGzStitcher(QIODevice* device, ProgressReporter* progress = nullptr, int threads = 0);

    // The gzip header; first.
    bool begin();
    // The folder entry and everything below it, in FileArchive's order and with its rules
    // (symbolic links skipped); the files' data from their prepared segments where the
    // lookup has them.
    bool addFolder(const QString& sourcePath, const QString& archiveName,
                   const SegmentLookup& prepared = SegmentLookup(), SegmentUse use = SegmentUse::AsPrepared);
    // A regular entry whose times are the current time, as FileArchive::addData.
    bool addData(const QByteArray& bytes, const QString& archiveName);
    // The tar's end blocks, the deflate stream's final block and the gzip trailer. False
    // when anything before failed.
    bool finish();

    QString errorString() const { return m_error; }
    // The C run-time error number of the first failed write; 0 when there was none.
    int errorNumber() const { return m_errorNumber; }
    // Stream bytes taken from prepared segments and compressed now, for the figures.
    qint64 preparedBytes() const { return m_preparedBytes; }
    qint64 compressedNowBytes() const { return m_compressedNowBytes; }

private:
    bool addFile(const QString& sourcePath, const QString& entryName, const SegmentLookup& prepared,
                 SegmentUse use);
    // Whether the file's bytes at the segment are those it was made of.
    static bool matches(QFile& file, const StreamSegments::Segment& segment);
    bool compressRange(QFile& file, qint64 from, qint64 to, const QString& entryName);
    bool appendHeader(const QByteArray& header, const QString& entryName);
    bool appendNow(const QByteArray& bytes);
    bool append(const DeflateSegment& segment);
    bool appendJoined(const QByteArray& deflated, quint32 crc, qint64 length);
    bool writeRaw(const QByteArray& bytes);
    bool advance(qint64 bytes);
    bool fail(const QString& message);

    QIODevice* m_device;
    ProgressReporter* m_progress;
    int m_threads;
    quint32 m_crc = 0;
    qint64 m_length = 0;
    qint64 m_progressBytes = 0;
    qint64 m_preparedBytes = 0;
    qint64 m_compressedNowBytes = 0;
    bool m_failed = false;
    QString m_error;
    int m_errorNumber = 0;
};
