/*
 * Builds a tar.gz on a device as one gzip member whose deflate data is joined from pieces
 * compressed separately, each primed with the 32 KiB before it. begin writes the gzip header,
 * addFolder, addFile and addData append tar entries, and finish writes the tar end, the final
 * deflate block and the trailer. The calls must come in that order. Segments made earlier by
 * StreamCompressor are copied in as they are where they fit. The rest of each file is compressed
 * in parallel pieces, and the CRC is combined per piece. A failure is sticky: the first message is
 * kept and every later call returns false.
 */
#include "targzstitcher.h"

#include "filearchive.h"
#include "logging.h"
#include "progressreporter.h"
#include "progressstep.h"
#include "tarheader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

// One piece to compress now: the window before it, then its own bytes.
struct Piece
{
    QByteArray bytes;
    qint64 windowSize = 0;
    DeflateSegment result;
};

// The end of the tar: two zero blocks.
constexpr qint64 kEndBlocks = 2 * TarHeader::kBlockSize;

} // namespace

// A thread count of zero or less means QThread::idealThreadCount(), and the count is then kept at
// one or more.
TarGzStitcher::TarGzStitcher(QIODevice* device, ProgressReporter* progress, int threads)
    : m_device(device), m_progress(progress), m_threads(threads > 0 ? threads : QThread::idealThreadCount())
{
    m_threads = std::max(1, m_threads);
}

bool TarGzStitcher::begin()
{
    // As the archive library writes it: deflate, no flags, the time, default level, Unix.
    QByteArray header("\x1f\x8b\x08\x00\0\0\0\0\x00\x03", 10);
    // Bytes 4 to 7 of the gzip header hold the time in seconds, little-endian.
    qToLittleEndian<quint32>(quint32(QDateTime::currentSecsSinceEpoch()), header.data() + 4);
    return writeRaw(header);
}

bool TarGzStitcher::addFolder(const QString& sourcePath, const QString& archiveName,
                              const SegmentLookup& prepared, SegmentUse use)
{
    if (m_failed)
        return false;
    if (!QFileInfo(sourcePath).isDir())
        return fail(QStringLiteral("Not a folder: %1").arg(sourcePath));
    const QString entryName =
        archiveName.isEmpty() ? QFileInfo(QDir::cleanPath(sourcePath)).fileName() : archiveName;
    // A folder entry has size 0 and no time given. Its name is archiveName or, when that is empty,
    // the folder's last path component.
    if (!appendHeader(TarHeader::bytes(entryName, 0, TarHeader::EntryKind::Folder, std::nullopt), entryName))
        return false;
    // The listing of FileArchive::addFolder, so both write the entries in one order.
    const QFileInfoList children =
        QDir(sourcePath)
            .entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                           QDir::Name);
    for (const QFileInfo& child : children) {
        if (child.isSymLink())
            continue;
        const QString childName = entryName + QLatin1Char('/') + child.fileName();
        if (child.isDir() && !addFolder(child.filePath(), childName, prepared, use))
            return false;
        if (child.isFile() && !addFile(child.filePath(), childName, prepared, use))
            return false;
    }
    return true;
}

bool TarGzStitcher::addFile(const QString& sourcePath, const QString& entryName,
                            const SegmentLookup& prepared, SegmentUse use)
{
    ProgressStep step(m_progress);
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open %1: %2").arg(sourcePath, file.errorString()));
    const qint64 size = file.size();
    if (!appendHeader(TarHeader::bytes(entryName, size, TarHeader::EntryKind::File, std::nullopt), entryName))
        return false;
    qint64 done = 0;
    // Without a lookup the whole file is compressed now.
    const std::vector<StreamSegments::Segment> segments =
        prepared ? prepared(sourcePath) : std::vector<StreamSegments::Segment>();
    for (const StreamSegments::Segment& segment : segments) {
        // Only a run from the start that lies within the file counts.
        if (segment.offset != done || segment.end() > size)
            break;
        // With WhereBytesMatch the file's bytes are read again and their CRC is checked against
        // the segment's.
        if (use == SegmentUse::WhereBytesMatch && !matches(file, segment))
            break;
        bool ok = false;
        const QByteArray deflated = StreamSegments::readDeflated(segment, &ok);
        if (!ok)
            break;
        // The segment was primed with the same 32 KiB that precede it here, so its deflated bytes
        // continue the stream as they are.
        if (!appendJoined(deflated, segment.crc, segment.length))
            return false;
        done = segment.end();
        m_preparedBytes += segment.length;
        if (!advance(segment.length))
            return fail(QStringLiteral("Cancelled"));
    }
    if (!compressRange(file, done, size, sourcePath))
        return false;
    // A file that grew since its size was taken would not fit its header's size.
    if (file.size() != size)
        return fail(QStringLiteral("%1 changed while it was added").arg(sourcePath));
    // A file's last part chunk counts as a whole one, as FileArchive counts its reads.
    if (m_progressBytes > 0 && !advance(FileArchive::kCopyChunkSize - m_progressBytes))
        return fail(QStringLiteral("Cancelled"));
    // Pads the entry to a whole tar block. For a size already on a block boundary the padding is
    // empty, and appendNow writes nothing.
    return appendNow(QByteArray(int(TarHeader::paddingFor(size)), '\0'));
}

bool TarGzStitcher::matches(QFile& file, const StreamSegments::Segment& segment)
{
    if (!file.seek(segment.offset))
        return false;
    const QByteArray bytes = file.read(segment.length);
    return bytes.size() == segment.length &&
           quint32(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), z_size_t(bytes.size()))) ==
               segment.crc;
}

bool TarGzStitcher::compressRange(QFile& file, qint64 from, qint64 to, const QString& sourcePath)
{
    if (from >= to)
        return true;
    QByteArray window;
    // The window is up to kWindow bytes before from; at from 0 it is empty.
    const qint64 windowStart = std::max<qint64>(0, from - DeflateSegment::kWindow);
    if (!file.seek(windowStart))
        return fail(QStringLiteral("Reading %1 failed: %2").arg(sourcePath, file.errorString()));
    window = file.read(from - windowStart);
    if (window.size() != from - windowStart)
        return fail(QStringLiteral("%1 changed while it was added").arg(sourcePath));
    qint64 position = from;
    // One piece per thread. With 4 threads and 10 pieces left, the rounds take 4, 4 and then 2.
    std::vector<Piece> pieces(static_cast<size_t>(m_threads));
    while (position < to) {
        // Read one piece per thread on this thread, then compress them side by side.
        size_t count = 0;
        for (; count < pieces.size() && position < to; ++count) {
            const qint64 size = std::min(kPieceSize, to - position);
            Piece& piece = pieces[count];
            piece.bytes = window;
            piece.windowSize = window.size();
            piece.bytes.resize(int(window.size() + size));
            if (file.read(piece.bytes.data() + window.size(), size) != size)
                return fail(QStringLiteral("%1 changed while it was added").arg(sourcePath));
            position += size;
            // The next piece's window is the last kWindow bytes of this piece's window plus its
            // own bytes, so a short piece still passes on bytes from before it.
            window = piece.bytes.right(int(std::min<qint64>(DeflateSegment::kWindow, piece.bytes.size())));
        }
        const auto compress = [&pieces](size_t i) {
            Piece& piece = pieces[i];
            piece.result = DeflateSegment::compress(piece.bytes.constData() + piece.windowSize,
                                                    piece.bytes.size() - piece.windowSize,
                                                    piece.bytes.constData(), piece.windowSize);
        };
        std::vector<std::thread> helpers;
        // Pieces 1 and up go to helper threads, and piece 0 runs on this thread.
        for (size_t i = 1; i < count; ++i)
            helpers.emplace_back(compress, i);
        compress(0);
        for (std::thread& helper : helpers)
            helper.join();
        // Results are appended in file order after every helper has joined, so the deflate data
        // stays in sequence.
        for (size_t i = 0; i < count; ++i) {
            if (!pieces[i].result.ok)
                return fail(QStringLiteral("Not enough memory to compress %1").arg(sourcePath));
            m_compressedNowBytes += pieces[i].result.length;
            if (!append(pieces[i].result))
                return false;
            if (!advance(pieces[i].result.length))
                return fail(QStringLiteral("Cancelled"));
        }
    }
    return true;
}

bool TarGzStitcher::addData(const QByteArray& bytes, const QString& archiveName)
{
    if (m_failed)
        return false;
    // The entry carries the current time, unlike files and folders.
    const QByteArray header = TarHeader::bytes(archiveName, bytes.size(), TarHeader::EntryKind::File,
                                               QDateTime::currentSecsSinceEpoch());
    // The metadata changes until the save, so it is compressed here with its header.
    return appendHeader(header, archiveName) &&
           appendNow(bytes + QByteArray(int(TarHeader::paddingFor(bytes.size())), '\0'));
}

bool TarGzStitcher::finish()
{
    // Two zero blocks end the tar, and the final block closes the deflate data before the trailer.
    if (m_failed || !appendNow(QByteArray(int(kEndBlocks), '\0')) || !writeRaw(DeflateSegment::finalBlock()))
        return false;
    QByteArray trailer(8, '\0');
    qToLittleEndian<quint32>(m_crc, trailer.data());
    // The trailer length is the total modulo 2^32, which the cast gives.
    qToLittleEndian<quint32>(quint32(m_length), trailer.data() + 4);
    return writeRaw(trailer);
}

bool TarGzStitcher::appendHeader(const QByteArray& header, const QString& entryName)
{
    if (header.isEmpty())
        return fail(QStringLiteral("Cannot make the header of %1").arg(entryName));
    return appendNow(header);
}

bool TarGzStitcher::appendNow(const QByteArray& bytes)
{
    if (m_failed)
        return false;
    if (bytes.isEmpty())
        return true;
    const DeflateSegment segment = DeflateSegment::compress(bytes.constData(), bytes.size());
    if (!segment.ok)
        return fail(QStringLiteral("Not enough memory to compress"));
    return append(segment);
}

bool TarGzStitcher::append(const DeflateSegment& segment)
{
    return appendJoined(segment.deflated, segment.crc, segment.length);
}

bool TarGzStitcher::appendJoined(const QByteArray& deflated, quint32 crc, qint64 length)
{
    if (!writeRaw(deflated))
        return false;
    // crc32_combine turns the CRC so far and this piece's CRC and length into the CRC of both
    // joined, so no byte is hashed twice.
    m_crc = quint32(crc32_combine(m_crc, crc, z_off_t(length)));
    m_length += length;
    return true;
}

bool TarGzStitcher::writeRaw(const QByteArray& bytes)
{
    if (m_failed)
        return false;
    // errno is cleared first so that a value left from an earlier call is not recorded. The first
    // error number is kept, with EIO when the write left none.
    errno = 0;
    if (m_device->write(bytes) == bytes.size())
        return true;
    if (m_errorNumber == 0)
        m_errorNumber = errno != 0 ? errno : EIO;
    return fail(QStringLiteral("IO device write error: %1").arg(m_device->errorString()));
}

bool TarGzStitcher::advance(qint64 bytes)
{
    if (!m_progress)
        return true;
    m_progressBytes += bytes;
    // Whole chunks become progress units and the remainder is carried on, so 2.5 chunks give 2
    // units now and half a chunk later.
    const qint64 units = m_progressBytes / FileArchive::kCopyChunkSize;
    m_progressBytes %= FileArchive::kCopyChunkSize;
    if (units > 0)
        m_progress->stepAdvanced(int(units));
    return !m_progress->isCancelled();
}

bool TarGzStitcher::fail(const QString& message)
{
    // Only the first message is kept and logged; later failures only keep m_failed set.
    if (!m_failed) {
        m_error = message;
        qCDebug(lcArchive) << message;
    }
    m_failed = true;
    return false;
}
