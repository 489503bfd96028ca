// Segments left in a working folder, checked against their stream when the folder is
// taken over, then joined into an archive. The first two bytes (little-endian) give the
// stream's length, the stream follows and the rest is the segment file at offset 0; a
// second segment file at offset 4096 is cut from the stream's own compressed bytes so the
// check meets a run of more than one.
#include "deflatesegment.h"
#include "sandbox.h"
#include "streamcompressor.h"
#include "targzstitcher.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr qint64 kSegment = 4096;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray gunzip(const QByteArray& gzip)
{
    z_stream z{};
    FUZZ_CHECK(inflateInit2(&z, 16 + MAX_WBITS) == Z_OK);
    QByteArray out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.constData()));
    z.avail_in = uInt(gzip.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    FUZZ_CHECK(result == Z_STREAM_END && z.avail_in == 0);
    out.truncate(int(z.total_out));
    inflateEnd(&z);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fuzz::Sandbox sandbox;
    if (size < 2)
        return 0;
    const size_t length = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), int(length));
    const QByteArray segment(reinterpret_cast<const char*>(data + 2 + length), int(size - 2 - length));
    const QString streams = sandbox.path(QStringLiteral("recording"));
    const QString segments = sandbox.path(QStringLiteral("segments"));
    QDir(segments).removeRecursively();
    writeFile(streams + QStringLiteral("/0"), stream);
    writeFile(segments + QStringLiteral("/0/0000000000000000"), segment);
    if (stream.size() > kSegment) {
        DeflateSegment second = DeflateSegment::compress(stream.constData() + kSegment,
                                                         std::min<qint64>(kSegment, stream.size() - kSegment),
                                                         stream.constData(), kSegment);
        StreamSegments::write(segments + QStringLiteral("/0"), kSegment, second);
    }

    StreamCompressor compressor(streams, segments, StreamCompressor::Existing::Verify, kSegment);
    compressor.streamsEnded();
    compressor.catchUp();
    // Whatever the segment file held, the archive holds the stream's very bytes.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TarGzStitcher stitcher(&out, nullptr, 1);
    FUZZ_CHECK(stitcher.begin() &&
               stitcher.addFolder(streams, QStringLiteral("recording"),
                                  [&compressor](const QString& path) { return compressor.segments(path); }) &&
               stitcher.finish());
    const QByteArray tar = gunzip(out.data());
    // The folder's header, the stream's header, then its bytes.
    FUZZ_CHECK(tar.size() >= 1024 + stream.size() && tar.mid(1024, stream.size()) == stream);
    sandbox.checkOnly({QStringLiteral("recording"), QStringLiteral("segments")});
    return 0;
}
