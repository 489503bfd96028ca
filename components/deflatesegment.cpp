#include "deflatesegment.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

DeflateSegment DeflateSegment::compress(const char* data, qint64 size, const char* dictionary,
                                        qint64 dictionarySize)
{
    DeflateSegment segment;
    segment.length = size;
    if (size < 0 || size > kMaxSize)
        return segment;
    segment.crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(data), z_size_t(size)));
    z_stream z{};
    // Raw deflate with the settings of the archive library's gzip filter, so the ratio
    // matches the one-pass writer's.
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return segment;
    if (dictionary && dictionarySize > 0) {
        const qint64 used = std::min<qint64>(dictionarySize, kWindow);
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary + dictionarySize - used),
                             uInt(used));
    }
    // A full flush ends on a byte boundary with an empty stored block: a few bytes beyond
    // the bound of the data itself.
    segment.deflated.resize(int(deflateBound(&z, uLong(size)) + 16));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(segment.deflated.data());
    z.avail_out = uInt(segment.deflated.size());
    const int result = deflate(&z, Z_FULL_FLUSH);
    // The bound holds all of it, so one call ends with room to spare.
    const bool ok = result == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    segment.deflated.resize(int(z.total_out));
    deflateEnd(&z);
    segment.ok = ok;
    return segment;
}

bool DeflateSegment::inflatesTo(const QByteArray& deflated, const char* dictionary, qint64 dictionarySize,
                                const char* expected, qint64 size)
{
    if (size < 0 || size > kMaxSize)
        return false;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    if (dictionary && dictionarySize > 0) {
        const qint64 used = std::min<qint64>(dictionarySize, kWindow);
        inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary + dictionarySize - used),
                             uInt(used));
    }
    // One byte more than expected, to see output beyond it.
    QByteArray out(int(size + 1), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    z.avail_in = uInt(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int result = Z_OK;
    // Block by block, so the state after the last one can be looked at.
    while (result == Z_OK && z.avail_in > 0 && z.avail_out > 0)
        result = inflate(&z, Z_BLOCK);
    // Between blocks (128), no bits of a byte left over (0-7) and no final block seen (64).
    const bool joins = result == Z_OK && z.avail_in == 0 && z.data_type == 128;
    const bool same = z.total_out == uLong(size) && memcmp(out.constData(), expected, size_t(size)) == 0;
    inflateEnd(&z);
    return joins && same;
}

QByteArray DeflateSegment::finalBlock()
{
    // A final block of fixed codes holding only the end-of-block code.
    return QByteArray("\x03\x00", 2);
}
