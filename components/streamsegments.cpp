/*
 * Stores each compressed segment of a stream as its own file, named by its zero-padded offset. The
 * file holds a 28-byte little-endian header (magic, offset, length, CRC-32, deflated size) and
 * then the deflated bytes. write goes through a .part file and a rename. list walks the names in
 * order to rebuild the run from offset 0, readDeflated checks a listed file again before its bytes
 * are used, and discardFrom deletes the tail of a run.
 */
#include "streamsegments.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'S', 'G'};
// Padding to 16 digits makes name order equal offset order: 1048576 becomes 0000000001048576 and
// sorts after 0000000000000000, which list relies on.
constexpr int kNameDigits = 16;

// Fails on a short read or a wrong magic. The fields sit at bytes 4, 12, 20 and 24 of the header.
bool readHeader(QFile& file, StreamSegments::Segment* segment)
{
    char header[StreamSegments::kHeaderSize];
    if (file.read(header, sizeof header) != qint64(sizeof header) || memcmp(header, kMagic, 4) != 0)
        return false;
    segment->offset = qFromLittleEndian<qint64>(header + 4);
    segment->length = qFromLittleEndian<qint64>(header + 12);
    segment->crc = qFromLittleEndian<quint32>(header + 20);
    segment->deflatedSize = qFromLittleEndian<quint32>(header + 24);
    // The file is exactly the header and the deflated bytes; anything else is not ours.
    return segment->offset >= 0 && segment->length > 0 && segment->length <= DeflateSegment::kMaxSize &&
           file.size() == StreamSegments::kHeaderSize + segment->deflatedSize;
}

} // namespace

QString StreamSegments::fileName(qint64 offset)
{
    return QStringLiteral("%1").arg(offset, kNameDigits, 10, QLatin1Char('0'));
}

bool StreamSegments::write(const QString& folder, qint64 offset, const DeflateSegment& segment,
                           Segment* written)
{
    // A failed or empty segment writes nothing, so every segment file holds at least one stream
    // byte, as readHeader requires.
    if (!segment.ok || segment.length <= 0 || !QDir().mkpath(folder))
        return false;
    char header[kHeaderSize];
    memcpy(header, kMagic, 4);
    qToLittleEndian<qint64>(offset, header + 4);
    qToLittleEndian<qint64>(segment.length, header + 12);
    qToLittleEndian<quint32>(segment.crc, header + 20);
    qToLittleEndian<quint32>(quint32(segment.deflated.size()), header + 24);
    const QString target = folder + QLatin1Char('/') + fileName(offset);
    const QString temporary = target + QStringLiteral(".part");
    // No sync: a segment only has to survive the process; after a power cut a segment
    // that does not match its stream is made again.
    QFile file(temporary);
    const bool complete = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                          file.write(header, kHeaderSize) == kHeaderSize &&
                          file.write(segment.deflated) == segment.deflated.size() && file.flush();
    file.close();
    // The rename is tried only when both writes and the flush succeeded; on any failure the .part
    // file is removed.
    if (!complete ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    if (written)
        *written = Segment{target, offset, segment.length, segment.crc, segment.deflated.size()};
    return true;
}

std::vector<StreamSegments::Segment> StreamSegments::list(const QString& folder, qint64 streamSize)
{
    std::vector<Segment> segments;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    qint64 expected = 0;
    for (const QString& name : names) {
        // Names other than the next expected one, such as .part files, are skipped. After a
        // segment at 0 of length 1048576, only the file named for 1048576 is taken next.
        if (name != fileName(expected))
            continue;
        Segment segment;
        segment.path = folder + QLatin1Char('/') + name;
        QFile file(segment.path);
        if (!file.open(QIODevice::ReadOnly) || !readHeader(file, &segment) || segment.offset != expected ||
            segment.end() > streamSize)
            break;
        expected = segment.end();
        segments.push_back(segment);
    }
    return segments;
}

QByteArray StreamSegments::readDeflated(const Segment& segment, bool* ok)
{
    *ok = false;
    QFile file(segment.path);
    Segment stated;
    // The header is read again and compared with the listed values, so a file replaced since list
    // gives ok false.
    if (!file.open(QIODevice::ReadOnly) || !readHeader(file, &stated) || stated.offset != segment.offset ||
        stated.length != segment.length || stated.crc != segment.crc)
        return QByteArray();
    QByteArray bytes = file.read(stated.deflatedSize);
    *ok = bytes.size() == stated.deflatedSize;
    return *ok ? bytes : QByteArray();
}

void StreamSegments::discardFrom(std::vector<Segment>& segments, size_t first)
{
    for (size_t i = first; i < segments.size(); ++i)
        QFile::remove(segments[i].path);
    // A first index at or past the end removes nothing.
    if (first < segments.size())
        segments.erase(segments.begin() + qptrdiff(first), segments.end());
}
