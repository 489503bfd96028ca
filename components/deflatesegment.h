#pragma once

#include <QByteArray>
#include <QtGlobal>

// A run of bytes compressed as raw deflate that ends on a full flush, so such runs join
// one after another into one deflate stream; with its CRC-32 and length, the gzip trailer
// of a stream made of them is combined without reading the bytes again. Pure; safe on any
// thread.
struct DeflateSegment
{
    // The compression level of the recording files: the library's default.
    static constexpr int kLevel = -1;
    // The deflate window: this many preceding bytes prime a segment, so that joining
    // segments compresses nearly as well as one pass.
    static constexpr int kWindow = 32 * 1024;
    // The largest run compressed in one segment.
    static constexpr qint64 kMaxSize = qint64(256) << 20;

    QByteArray deflated;
    quint32 crc = 0;
    qint64 length = 0;
    bool ok = false; // false when the compressor could not be set up (out of memory)

    // Compresses size bytes at data (at most kMaxSize), primed with the dictionarySize bytes before them
    // (only the last kWindow count).
    static DeflateSegment compress(const char* data, qint64 size, const char* dictionary = nullptr,
                                   qint64 dictionarySize = 0);
    // Whether deflated is a segment that joins (no final block, ending on a byte boundary
    // between blocks) and inflates, primed with the dictionary, to exactly the size bytes
    // at expected.
    static bool inflatesTo(const QByteArray& deflated, const char* dictionary, qint64 dictionarySize,
                           const char* expected, qint64 size);
    // The bytes that end a deflate stream made of segments: one empty final block.
    static QByteArray finalBlock();
};
