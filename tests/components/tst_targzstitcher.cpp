/*
 * Checks that TarGzStitcher writes a .tar.gz whose inflated tar matches byte for byte what
 * one-pass FileArchive writes for the same folder and metadata, with the same progress steps and
 * units. The stitcher takes deflate segments that a StreamCompressor prepared for each stream file
 * and compresses the rest itself. Helpers generate repeatable stream-like data, inflate gzip with
 * zlib, and build segment files by hand. Cases cover stream sizes around segment bounds, recovery
 * from stale, damaged and misleading segments, copies that share only some bytes, compression
 * while streams grow, reading by the gzip and tar tools, and cancellation.
 */
#include "filearchive.h"
#include "progressreporter.h"
#include "streamcompressor.h"
#include "targzstitcher.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

// Small segments keep the cases quick; the joining does not depend on their size.
constexpr qint64 kSegment = 64 * 1024;

// Stream-like text: times and hex values that repeat in part, as recorded streams do.
QByteArray streamBytes(qint64 size, quint32 seed)
{
    // Seeded so that each stream's content is the same on every run.
    QRandomGenerator random(seed);
    QByteArray bytes;
    qint64 time = 0;
    while (bytes.size() < size) {
        // Each record starts with a time that rises by a slightly varying step.
        time += 22700000 + random.bounded(10000);
        bytes += QByteArray::number(time) + '\n';
        // Only the first changed of the 512 hex values vary; the rest stay "00", which gives the
        // repetition deflate can use.
        const int changed = random.bounded(64);
        for (int c = 0; c < 512; ++c)
            bytes += c < changed ? QByteArray::number(random.bounded(256), 16).rightJustified(2, '0') : "00";
        bytes += '\n';
    }
    // Records are appended whole, so the last one is cut to hit the exact size; a size of 0 gives
    // an empty array.
    bytes.truncate(int(size));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    // Creates the parent folders first, so stream and segment paths can be written directly. A
    // failed check returns from this helper only, though the failure is still recorded.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray gunzip(const QByteArray& gzip)
{
    z_stream z{};
    // 16 + MAX_WBITS makes zlib expect and check the gzip wrapper.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return "<no decoder>";
    QByteArray out;
    QByteArray buffer(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.constData()));
    z.avail_in = uInt(gzip.size());
    // Decodes into a 64 KiB buffer, appending each fill, until the stream ends or inflate reports
    // an error.
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = uInt(buffer.size());
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer.constData(), buffer.size() - int(z.avail_out));
        // No progress and no input left means the data stopped short of its end.
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    // Whole only if the gzip stream ended and every input byte was used; failures come back as
    // text starting with '<', which compareWithOnePass checks.
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : "<damaged: " + QByteArray(z.msg ? z.msg : "short") + ">";
}

// Reports cancellation once the given number of progress units has been advanced.
class CancelAfter : public ProgressReporter
{
public:
    explicit CancelAfter(int units) : m_left(units) {}
    void stepBegun() override {}
    void stepAdvanced(int units) override { m_left -= units; }
    void stepEnded() override {}
    bool isCancelled() const override { return m_left <= 0; }

private:
    int m_left;
};

// Counts the progress units and steps, which the save's progress display sums.
class Counter : public ProgressReporter
{
public:
    // Counts every step begun; units sums every advance.
    void stepBegun() override { ++steps; }
    void stepAdvanced(int count) override { units += count; }
    void stepEnded() override {}
    int steps = 0;
    int units = 0;
};

// A segment file whose deflate data holds bytes, primed with window, and ends in a final
// block, as one-pass compression would end it.
QByteArray finalSegmentFile(const QByteArray& window, const QByteArray& bytes, qint64 offset)
{
    z_stream z{};
    // Negative window bits give raw deflate without a wrapper, as the segment file holds it.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Primes the compressor with the last 32768 bytes of window, the deflate window size, so
    // window must be at least that long.
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(window.constData() + window.size() - 32768),
                         32768);
    // deflateBound gives room for the whole output, so a single Z_FINISH call completes it.
    QByteArray deflated(int(deflateBound(&z, uLong(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = uInt(deflated.size());
    // Z_FINISH ends the data with a final block, the case that joining must not accept.
    deflate(&z, Z_FINISH);
    deflated.truncate(int(z.total_out));
    deflateEnd(&z);
    // Layout: the four letters, then little-endian offset (8 bytes), uncompressed size (8), CRC-32
    // of the bytes (4) and deflated size (4), then the deflate data.
    QByteArray file("QVSG");
    char fields[24];
    qToLittleEndian<qint64>(offset, fields);
    qToLittleEndian<qint64>(bytes.size(), fields + 8);
    qToLittleEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()))),
        fields + 16);
    qToLittleEndian<quint32>(quint32(deflated.size()), fields + 20);
    return file + QByteArray(fields, sizeof fields) + deflated;
}

const QByteArray kMetadata = "{\n    \"description\": \"test\"\n}\n";

// The reference archive, written in one pass into memory; "<failed>" if closing fails.
QByteArray onePass(const QString& streams, ProgressReporter* progress = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FileArchive archive(progress);
    archive.open(FileArchive::Write, &buffer, ArchiveFormat::TarGz);
    archive.addPath(streams, QStringLiteral("recording"));
    archive.addData(kMetadata, QStringLiteral("metadata"));
    return archive.close() ? buffer.data() : QByteArray("<failed>");
}

// No compressor gives an empty lookup, so the stitcher compresses everything itself. The lambda
// holds the pointer, so the compressor must outlive the lookup.
TarGzStitcher::SegmentLookup lookupOf(const StreamCompressor* compressor)
{
    if (!compressor)
        return {};
    return [compressor](const QString& path) { return compressor->segments(path); };
}

// Result of one stitch plus how many stream bytes came from prepared segments.
struct Stitched
{
    QByteArray bytes; // "<failed: reason>" on failure
    qint64 prepared = 0;
};

Stitched stitched(const QString& streams, const TarGzStitcher::SegmentLookup& lookup,
                  ProgressReporter* progress = nullptr,
                  TarGzStitcher::SegmentUse use = TarGzStitcher::SegmentUse::AsPrepared)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TarGzStitcher stitcher(&buffer, progress, 3);
    // Calls run in the stitcher's order: begin, folder, metadata, finish, and && stops at the
    // first failure.
    const bool ok = stitcher.begin() &&
                    stitcher.addFolder(streams, QStringLiteral("recording"), lookup, use) &&
                    stitcher.addData(kMetadata, QStringLiteral("metadata")) && stitcher.finish();
    return {ok ? buffer.data() : "<failed: " + stitcher.errorString().toUtf8() + ">",
            stitcher.preparedBytes()};
}

// Both inflated tars, made in one second so that the metadata's time agrees.
void compareWithOnePass(const QString& streams, const TarGzStitcher::SegmentLookup& lookup,
                        TarGzStitcher::SegmentUse use = TarGzStitcher::SegmentUse::AsPrepared)
{
    // Gzip bytes may differ between the writers, so the inflated tars are compared. A pair made
    // across a second boundary is retried, up to three attempts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        Counter expectedProgress;
        Counter actualProgress;
        const QByteArray expected = gunzip(onePass(streams, &expectedProgress));
        const QByteArray actual = gunzip(stitched(streams, lookup, &actualProgress, use).bytes);
        if (QDateTime::currentSecsSinceEpoch() != second)
            continue;
        // Makes sure the reference itself worked, so two failure markers cannot compare equal.
        QVERIFY(!expected.startsWith('<'));
        // Comparing sizes first gives a readable failure before the byte comparison.
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
        QCOMPARE(actualProgress.steps, expectedProgress.steps);
        QCOMPARE(actualProgress.units, expectedProgress.units);
        return;
    }
    QFAIL("the clock moved in every attempt");
}

} // namespace

class TestTarGzStitcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesOnePassWriter_data();
    void matchesOnePassWriter();
    void rebuildsSegmentsAfterCrash();
    void copiesTakeMatchingSegments();
    void compressesWhileStreamsGrow();
    void toolsReadTheFile();
    void cancelFails();
};

void TestTarGzStitcher::matchesOnePassWriter_data()
{
    // One size per stream file, named 0, 1, 2 and so on.
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("ended"); // the recording stopped: the ends are segments too

    QTest::newRow("empty stream") << QList<qint64>{0} << true << false;
    QTest::newRow("shorter than one segment") << QList<qint64>{kSegment / 2} << true << false;
    QTest::newRow("exactly one segment") << QList<qint64>{kSegment} << true << false;
    QTest::newRow("many segments") << QList<qint64>{7 * kSegment + 4321} << true << false;
    QTest::newRow("one-byte tail") << QList<qint64>{3 * kSegment + 1} << true << false;
    QList<qint64> sixteen;
    for (int u = 0; u < 16; ++u)
        sixteen << u * kSegment / 3 + u;
    QTest::newRow("16 universes") << sixteen << true << false;
    QTest::newRow("16 universes, ended") << sixteen << true << true;
    // Trimmed copies and opened files: everything compressed at once, in pieces.
    QTest::newRow("no segments, pieces on every core")
        << QList<qint64>{3 * TarGzStitcher::kPieceSize + 17, 0, 100} << false << false;
}

void TestTarGzStitcher::matchesOnePassWriter()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, prepared);
    QFETCH(bool, ended);
    QTemporaryDir dir;
    const QString streams = dir.filePath(QStringLiteral("recording"));
    QVERIFY(QDir().mkpath(streams));
    qint64 whole = 0;
    for (int u = 0; u < sizes.size(); ++u) {
        writeFile(streams + QLatin1Char('/') + QString::number(u), streamBytes(sizes[u], quint32(u + 1)));
        // Without an ended recording, only whole segments are prepared: 7 * kSegment + 4321 counts
        // as 458752 bytes; with it, the tail counts too.
        whole += ended ? sizes[u] : sizes[u] / kSegment * kSegment;
    }
    // Discard starts from an empty segment folder.
    StreamCompressor compressor(streams, dir.filePath(QStringLiteral("segments")),
                                StreamCompressor::Existing::Discard, kSegment);
    // Marks the streams ended before catching up, so the tails become segments as well.
    if (ended)
        compressor.streamsEnded();
    if (prepared)
        compressor.catchUp();
    compareWithOnePass(streams, lookupOf(prepared ? &compressor : nullptr));

    // The prepared segments were taken, not compressed again.
    QCOMPARE(stitched(streams, lookupOf(&compressor)).prepared, prepared ? whole : 0);
}

void TestTarGzStitcher::rebuildsSegmentsAfterCrash()
{
    QTemporaryDir dir;
    const QString streams = dir.filePath(QStringLiteral("recording"));
    const QString segments = dir.filePath(QStringLiteral("segments"));
    writeFile(streams + QStringLiteral("/0"), streamBytes(3 * kSegment + 10, 1));
    writeFile(streams + QStringLiteral("/1"), streamBytes(4 * kSegment, 2));
    writeFile(streams + QStringLiteral("/2"), streamBytes(2 * kSegment, 3));
    const QByteArray third = streamBytes(2 * kSegment, 6);
    writeFile(streams + QStringLiteral("/3"), third);
    {
        // Discard builds a first set of segments; stream 1 has exactly 4.
        StreamCompressor before(streams, segments, StreamCompressor::Existing::Discard, kSegment);
        before.catchUp();
        QCOMPARE(before.segments(streams + QStringLiteral("/1")).size(), size_t(4));
    }
    // The crash came after stream 0 grew and before its new segments were written.
    writeFile(streams + QStringLiteral("/0"), streamBytes(2 * kSegment, 4), QIODevice::Append);
    // Stream 1 was cut to its whole records and written on with other bytes: the
    // segments from the cut on no longer match.
    QFile cut(streams + QStringLiteral("/1"));
    QVERIFY(cut.resize(2 * kSegment + 100));
    writeFile(streams + QStringLiteral("/1"), streamBytes(3 * kSegment, 5), QIODevice::Append);
    // A damaged segment file and a half-written one of stream 2.
    writeFile(segments + QStringLiteral("/2/0000000000065536"), "QVSG rubbish");
    writeFile(segments + QStringLiteral("/2/0000000000131072.part"), "half");

    // A segment of stream 3 with the right bytes and CRC-32 that ends in a final block:
    // joined, it would end the archive's data there.
    writeFile(segments + QStringLiteral("/3/0000000000065536"),
              finalSegmentFile(third.left(int(kSegment)), third.mid(int(kSegment)), kSegment));

    // Verify checks the segments already on disk instead of discarding them, and rebuilds those
    // that no longer fit.
    StreamCompressor after(streams, segments, StreamCompressor::Existing::Verify, kSegment);
    after.catchUp();
    // Stream 0 grew to 5 * kSegment + 10 bytes, so it has 5 whole segments.
    QCOMPARE(after.segments(streams + QStringLiteral("/0")).size(), size_t(5));
    // Stream 1 is now 2 * kSegment + 100 + 3 * kSegment bytes: 5 segments, of which the first 2
    // still match.
    QCOMPARE(after.segments(streams + QStringLiteral("/1")).size(), size_t(5));
    // The damaged segment is rebuilt and the leftover .part file removed, so stream 2 is back to 2
    // segments.
    QCOMPARE(after.segments(streams + QStringLiteral("/2")).size(), size_t(2));
    // The segment ending in a final block is rebuilt too, so stream 3 still has 2 usable segments.
    QCOMPARE(after.segments(streams + QStringLiteral("/3")).size(), size_t(2));
    QVERIFY(!QFile::exists(segments + QStringLiteral("/2/0000000000131072.part")));
    compareWithOnePass(streams, lookupOf(&after));
}

void TestTarGzStitcher::copiesTakeMatchingSegments()
{
    QTemporaryDir dir;
    const QString streams = dir.filePath(QStringLiteral("recording"));
    const QByteArray first = streamBytes(5 * kSegment + 100, 1);
    const QByteArray second = streamBytes(4 * kSegment, 2);
    writeFile(streams + QStringLiteral("/0"), first);
    writeFile(streams + QStringLiteral("/1"), second);
    StreamCompressor compressor(streams, dir.filePath(QStringLiteral("segments")),
                                StreamCompressor::Existing::Discard, kSegment);
    compressor.catchUp();
    // A copy cut short, and one that differs from inside its second segment on.
    const QString copy = dir.filePath(QStringLiteral("copy"));
    // The cut copy keeps 3 whole segments of stream 0 that still match.
    writeFile(copy + QStringLiteral("/0"), first.left(int(3 * kSegment + 500)));
    QByteArray changed = second;
    // The change at 1.5 * kSegment spoils the second segment of stream 1, so only its first
    // segment matches.
    changed[int(kSegment + kSegment / 2)] = '#';
    writeFile(copy + QStringLiteral("/1"), changed);
    // Maps each copy file to the original stream of the same name, whose segments may or may not
    // fit.
    const TarGzStitcher::SegmentLookup original = [&](const QString& path) {
        return compressor.segments(streams + QLatin1Char('/') + QFileInfo(path).fileName());
    };
    compareWithOnePass(copy, original, TarGzStitcher::SegmentUse::WhereBytesMatch);
    // 3 segments from file 0 plus 1 from file 1.
    QCOMPARE(stitched(copy, original, nullptr, TarGzStitcher::SegmentUse::WhereBytesMatch).prepared,
             3 * kSegment + kSegment);
}

void TestTarGzStitcher::compressesWhileStreamsGrow()
{
    QTemporaryDir dir;
    const QString streams = dir.filePath(QStringLiteral("recording"));
    const QString stream = streams + QStringLiteral("/5");
    // The stream starts at half a segment, so no segment exists yet.
    writeFile(stream, streamBytes(kSegment / 2, 9));
    StreamCompressor compressor(streams, dir.filePath(QStringLiteral("segments")),
                                StreamCompressor::Existing::Discard, kSegment);
    // Runs the compressor in the background while the appends below land.
    compressor.start();
    QVERIFY(compressor.isRunning());
    const QByteArray more = streamBytes(3 * kSegment, 10);
    for (int i = 0; i < 3; ++i)
        writeFile(stream, more.mid(i * int(kSegment), int(kSegment)), QIODevice::Append);
    // 3.5 segments' worth of bytes give 3 whole segments; polls for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(compressor.segments(stream).size(), size_t(3), 10000);
    // Stopped before stitching so that the segments do not change underneath it.
    compressor.stop();
    QVERIFY(!compressor.isRunning());
    compareWithOnePass(streams, lookupOf(&compressor));
}

void TestTarGzStitcher::toolsReadTheFile()
{
    const QString gzip = QStandardPaths::findExecutable(QStringLiteral("gzip"));
    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    if (gzip.isEmpty() || tar.isEmpty())
        QSKIP("gzip or tar is not installed");
    QTemporaryDir dir;
    const QString streams = dir.filePath(QStringLiteral("recording"));
    for (int u : {0, 1, 10})
        writeFile(streams + QLatin1Char('/') + QString::number(u),
                  streamBytes(2 * kSegment + 7 * u, quint32(u)));
    StreamCompressor compressor(streams, dir.filePath(QStringLiteral("segments")),
                                StreamCompressor::Existing::Discard, kSegment);
    compressor.catchUp();
    const QString file = dir.filePath(QStringLiteral("saved.tar.gz"));
    writeFile(file, stitched(streams, lookupOf(&compressor)).bytes);

    QProcess test;
    // gzip -t checks that the whole file decompresses.
    test.start(gzip, {QStringLiteral("-t"), file});
    QVERIFY(test.waitForFinished());
    QCOMPARE(test.exitCode(), 0);
    QProcess list;
    list.start(tar, {QStringLiteral("-tzf"), file});
    QVERIFY(list.waitForFinished());
    QCOMPARE(list.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"recording/", "recording/0", "recording/1", "recording/10", "metadata"}));
}

void TestTarGzStitcher::cancelFails()
{
    QTemporaryDir dir;
    const QString streams = dir.filePath(QStringLiteral("recording"));
    // Two pieces of data and an empty lookup, so the stitcher compresses everything itself and
    // reports progress while doing it.
    writeFile(streams + QStringLiteral("/0"), streamBytes(2 * TarGzStitcher::kPieceSize, 1));
    CancelAfter progress(10);
    // Cancellation after 10 units must fail the stitch with the reason "Cancelled".
    QCOMPARE(stitched(streams, {}, &progress).bytes, QByteArray("<failed: Cancelled>"));
}

QTEST_GUILESS_MAIN(TestTarGzStitcher)
#include "tst_targzstitcher.moc"
