#pragma once

#include "deflatesegment.h"

#include <QString>

#include <vector>

// The compressed segments of one stream file, kept in a folder of their own beside the
// streams: one file per segment, named by the stream offset it starts at, written whole
// or not at all. Pure file work; safe on any thread for different folders.
class StreamSegments
{
public:
    // What a segment file says of itself.
    struct Segment
    {
        QString path;
        qint64 offset = 0; // in the stream
        qint64 length = 0; // stream bytes it holds
        quint32 crc = 0;   // CRC-32 of those bytes
        qint64 deflatedSize = 0;
        qint64 end() const { return offset + length; }
    };

    // Magic, offset, length, CRC-32 and the deflated size in front of the deflated bytes.
    static constexpr int kHeaderSize = 28;

    // Writes the segment of the stream bytes from offset into folder (made when missing)
    // through a temporary file and a rename, so a crash never leaves half a segment.
    // written, when given, receives what the file says of itself.
    static bool write(const QString& folder, qint64 offset, const DeflateSegment& segment,
                      Segment* written = nullptr);
    // The segments in folder that follow one another from offset 0, in order, as far as
    // they end within streamSize bytes; a file that is not a whole segment ends the run.
    static std::vector<Segment> list(const QString& folder, qint64 streamSize);
    // The deflated bytes of a listed segment; empty with ok false when the file changed.
    static QByteArray readDeflated(const Segment& segment, bool* ok);
    // Deletes the segments from index first on (with their files).
    static void discardFrom(std::vector<Segment>& segments, size_t first);

private:
    static QString fileName(qint64 offset);
};
