#include "recordingstore.h"
#include "streamformat.h"

#include "universesets.h"
#include <QFile>
#include <QTemporaryDir>

#include <QtTest>

#include <array>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Values = std::array<quint8, 512>;

Values filled(quint8 v)
{
    Values a;
    a.fill(v);
    return a;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return content;
}
} // namespace

class TestRecordingStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bitvectorIteration();
    void changeOnlyWriting();
    void shortFrameLine();
    void recordsAcrossWriteChunks();
    void writingTruncates();
    void writesAfterFailedOpenAreSkipped();
    void readFrameBoundaries();
    void readOnlyRebuildsIndex_data();
    void readOnlyRebuildsIndex();
    void refusedStreams_data();
    void refusedStreams();
    void indexInPieces();
    void sparseLookupsMatchFullIndex_data();
    void sparseLookupsMatchFullIndex();
    void writtenIndexMatchesRebuilt();
    void finishLeavesTheSyncToAThread();
    void looksLikeStream_data();
    void looksLikeStream();
    void elapsedKeptWithFlush();
    void decodeHex_data();
    void decodeHex();
    void formatHex_data();
    void formatHex();
    void rateEstimator_data();
    void rateEstimator();
    void openFailureReported();
};

void TestRecordingStore::bitvectorIteration()
{
    bitvector b = setOf({0, 63, 64, 65534});
    QList<int> seen;
    for (int u = b.findFirst(); u != bitvector::npos; u = b.findNext(u))
        seen << u;
    QCOMPARE(seen, (QList<int>{0, 63, 64, 65534}));
    QCOMPARE(b.count(), 4);
    b.set(65535); // out of range: ignored
    QCOMPARE(b.count(), 4);
    b.clear();
    QVERIFY(!b.any());
    QCOMPARE(b.findFirst(), bitvector::npos);
}

void TestRecordingStore::changeOnlyWriting()
{
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({0, 7}), 0);
    QVERIFY(store.open(true));
    const Values a = filled(0x10), b = filled(0x20);
    store.writeFrame(7, a.data(), 512, 1000);
    store.writeFrame(7, a.data(), 512, 2000);    // identical: no record
    store.writeFrame(7, b.data(), 512, 3000000); // differs: second record
    store.writeFrame(9, b.data(), 512, 4000000); // not in the store: dropped
    store.flush();

    const QByteArray expected = "1000\n" + QByteArray(1024, '1').replace("11", "10") + "\n3000000\n" +
                                QByteArray(1024, '2').replace("22", "20") + "\n";
    QCOMPARE(readAll(dir.filePath("7")), expected);
    QCOMPARE(readAll(dir.filePath("0")), QByteArray());
    QVERIFY(!QFile::exists(dir.filePath("9")));
    QCOMPARE(store.recordCount(7), 2);
    QCOMPARE(store.duration(), qint64(3));
}

void TestRecordingStore::shortFrameLine()
{
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({1}), 0);
    QVERIFY(store.open(true));
    Values v{};
    for (int i = 0; i < 24; ++i)
        v[i] = static_cast<quint8>(i * 11);
    store.writeFrame(1, v.data(), 24, 0);
    // The same first 24 values with a different count is a change.
    store.writeFrame(1, v.data(), 25, 10);
    store.flush();
    const QList<QByteArray> lines = readAll(dir.filePath("1")).split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[1].size(), 48);
    QCOMPARE(lines[1].left(8), QByteArray("000b1621"));
    QCOMPARE(lines[3].size(), 50);

    Values out = filled(0xEE);
    QVERIFY(store.readFrame(1, 0, out.data()));
    QCOMPARE(int(out[23]), 23 * 11);
    QCOMPARE(int(out[24]), 0); // beyond the stored frame
    QCOMPARE(int(out[511]), 0);
}

void TestRecordingStore::recordsAcrossWriteChunks()
{
    // Enough records for several buffered chunks, with times of every length up to
    // hours in nanoseconds: what is read back is what was written, wherever a chunk ended.
    QTemporaryDir dir;
    const int frames = 3 * int(RecordingStore::kWriteChunk / 1000);
    qint64 t = 0, last = 0;
    {
        RecordingStore store(dir.path(), setOf({3}), 0);
        QVERIFY(store.open(true));
        for (int i = 0; i < frames; ++i) {
            const Values v = filled(static_cast<quint8>(i));
            last = t;
            store.writeFrame(3, v.data(), 512, t);
            t = t < 3600LL * 1000000000 ? t * 3 + 7 : t + 1000000;
        }
        store.close(); // writes what is pending
    }
    t = last;
    const QByteArray content = readAll(dir.filePath("3"));
    QVERIFY(content.startsWith("0\n0000"));
    QVERIFY(content.endsWith(
        "\n" + QByteArray::number(last) + "\n" +
        QByteArray::number((frames - 1) & 0xFF, 16).rightJustified(2, '0').repeated(512) + "\n"));
    RecordingStore store(dir.path(), setOf({3}), t / 1000000);
    QVERIFY(store.open(false));
    QCOMPARE(store.recordCount(3), frames);
    Values out{};
    QVERIFY(store.readFrame(3, t / 1000000, out.data()));
    QCOMPARE(int(out[0]), (frames - 1) & 0xFF);
}

void TestRecordingStore::writingTruncates()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("3"), QByteArray(5000, 'x'));
    RecordingStore store(dir.path(), setOf({3}), 0);
    QVERIFY(store.open(true));
    const Values a = filled(1);
    store.writeFrame(3, a.data(), 2, 0);
    store.flush();
    QCOMPARE(readAll(dir.filePath("3")), QByteArray("0\n0101\n"));
}

void TestRecordingStore::writesAfterFailedOpenAreSkipped()
{
    QTemporaryDir dir;
    // A folder where a stream file must go makes the open fail.
    QVERIFY(QDir(dir.path()).mkdir("5"));
    RecordingStore store(dir.path(), setOf({4, 5}), 0);
    QVERIFY(!store.open(true));
    const Values a = filled(1);
    store.writeFrame(4, a.data(), 512, 1000000000);
    store.flush();
    QCOMPARE(readAll(dir.filePath("4")), QByteArray());
    QCOMPARE(store.duration(), qint64(0));
}

void TestRecordingStore::readFrameBoundaries()
{
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({0, 1}), 0);
    QVERIFY(store.open(true));
    for (int i = 0; i < 10; ++i) {
        const Values v = filled(static_cast<quint8>(i));
        store.writeFrame(0, v.data(), 512, 100000000 + qint64(i) * 100000000); // 100 ms .. 1000 ms
    }
    store.flush();
    QCOMPARE(store.duration(), qint64(1000));

    Values out{};
    QVERIFY(store.readFrame(0, 0, out.data())); // before the first record: the first
    QCOMPARE(int(out[0]), 0);
    QVERIFY(store.readFrame(0, 549, out.data()));
    QCOMPARE(int(out[511]), 4);
    QVERIFY(store.readFrame(0, 1000, out.data())); // exactly the duration
    QCOMPARE(int(out[0]), 9);
    QVERIFY(!store.readFrame(0, 1001, out.data()));
    // The last change, stored part-way into the duration's millisecond, is readable there.
    const Values last = filled(77);
    store.writeFrame(0, last.data(), 512, 1000400000);
    store.flush();
    QCOMPARE(store.duration(), qint64(1000));
    QVERIFY(store.readFrame(0, 1000, out.data()));
    QCOMPARE(int(out[0]), 77);
    QVERIFY(store.readFrame(0, 999, out.data()));
    QCOMPARE(int(out[0]), 8);
    QVERIFY(!store.readFrame(1, 500, out.data())); // nothing stored
    QVERIFY(!store.readFrame(2, 500, out.data())); // not in the store
}

void TestRecordingStore::readOnlyRebuildsIndex_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("records"); // stored records, equal times included

    const QByteArray two = "0\n0102\n2000000\n0304\n";
    QTest::newRow("two records, before second") << two << qint64(1) << true << 1 << 2;
    QTest::newRow("two records, at second") << two << qint64(2) << true << 3 << 2;
    QTest::newRow("no final newline") << QByteArray("0\n0102\n2000000\n0304") << qint64(5) << true << 3 << 2;
    QTest::newRow("bad time line ends rebuild")
        << QByteArray("0\n0102\nx\n0304\n3000000\nff\n") << qint64(5) << true << 1 << 1;
    QTest::newRow("equal times keep first") << QByteArray("5\n0a\n5\n0b\n") << qint64(0) << true << 10 << 2;
    QTest::newRow("empty file") << QByteArray() << qint64(0) << false << 0 << 0;
    QTest::newRow("odd and non-hex") << QByteArray("0\n1g2\n") << qint64(0) << true << 0x10 << 1;
    QTest::newRow("signed time") << QByteArray("-5\n01\n") << qint64(0) << false << 0 << 0;
    QTest::newRow("1024 digits") << QByteArray("0\n" + QByteArray(1024, 'f') + "\n") << qint64(0) << true
                                 << 255 << 1;
    // A frame that delivered no values (a start code alone) is a record of its own.
    QTest::newRow("no values") << QByteArray("0\n01\n1000000\n\n") << qint64(1) << true << 0 << 2;
    // The tail of an interrupted write is not a record.
    QTest::newRow("time line without values")
        << QByteArray("0\n01\n2000000\n") << qint64(5) << true << 1 << 1;
    QTest::newRow("half a time line") << QByteArray("0\n01\n20") << qint64(5) << true << 1 << 1;
}

void TestRecordingStore::readOnlyRebuildsIndex()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, atMs);
    QFETCH(bool, found);
    QFETCH(int, first);
    QFETCH(int, records);

    QTemporaryDir dir;
    writeFile(dir.filePath("12"), content);
    RecordingStore store(dir.path(), setOf({12}), 10);
    QVERIFY(store.open(false));
    QCOMPARE(store.recordCount(12), records);
    Values out = filled(0xAA);
    QCOMPARE(store.readFrame(12, atMs, out.data()), found);
    if (found)
        QCOMPARE(int(out[0]), first);
}

void TestRecordingStore::refusedStreams_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("record");
    using F = StreamFormat::StreamFault;
    QTest::newRow("time going back") << QByteArray("0\n01\n3000000\n03\n1000000\n02\n")
                                     << int(F::TimeBackwards) << 3;
    QTest::newRow("back after equal times")
        << QByteArray("5\n01\n5\n02\n4\n03\n") << int(F::TimeBackwards) << 3;
    QTest::newRow("1025 digits") << QByteArray("0\n01\n1\n" + QByteArray(1025, '0') + "\n")
                                 << int(F::LongValues) << 2;
    // Found without reading the rest of the line.
    QTest::newRow("endless value line")
        << QByteArray("0\n" + QByteArray(3 << 20, 'a')) << int(F::LongValues) << 1;
}

void TestRecordingStore::refusedStreams()
{
    // Records no writer makes: the whole stream is refused with the record that broke it,
    // as export, trim and play read the file in its own order.
    QFETCH(QByteArray, content);
    QFETCH(int, fault);
    QFETCH(int, record);
    QTemporaryDir dir;
    writeFile(dir.filePath("2"), "0\n01\n");
    writeFile(dir.filePath("4"), content);
    RecordingStore store(dir.path(), setOf({2, 4}), 0);
    QVERIFY(!store.open(false));
    QVERIFY(!store.isOpen());
    QVERIFY(store.readError().has_value());
    QCOMPARE(int(store.readError()->universe), 4);
    QCOMPARE(int(store.readError()->check.fault), fault);
    QCOMPARE(store.readError()->check.record, qint64(record));

    StreamFormat::StreamCheck check;
    StreamFormat::rebuildIndex(content.constData(), content.size(), nullptr, &check);
    QCOMPARE(int(check.fault), fault);
    QCOMPARE(check.record, qint64(record));
}

void TestRecordingStore::indexInPieces()
{
    // Any split of the file gives the index of the whole; equal times add no entry.
    const QByteArray content = "0\n0102\n7\n\n7\nff\n123456789\n" + QByteArray(1024, 'c') + "\n123456790\nab";
    const StreamFormat::Index whole = StreamFormat::rebuildIndex(content.constData(), content.size());
    QCOMPARE(int(whole.size()), 4);
    for (int piece : {1, 2, 3, 7, 19, 1030}) {
        StreamFormat::Index index;
        StreamFormat::IndexBuilder builder(&index);
        for (int at = 0; at < content.size(); at += piece)
            builder.feed(content.constData() + at, std::min(piece, int(content.size()) - at));
        builder.finish();
        QCOMPARE(index, whole);
        QCOMPARE(builder.records(), qint64(5));
        QCOMPARE(builder.entries(), qint64(4));
    }

    // A stream larger than one read: records cross the pieces the store reads it in.
    QTemporaryDir dir;
    QByteArray big;
    const int records = 3000;
    for (int i = 0; i < records; ++i)
        big += QByteArray::number(qint64(i) * 1000000) + '\n' + QByteArray(1024, "0123456789abcdef"[i % 16]) +
               '\n';
    QVERIFY(big.size() > 2 * RecordingStore::kIndexReadPiece);
    writeFile(dir.filePath("9"), big);
    RecordingStore store(dir.path(), setOf({9}), records);
    QVERIFY(store.open(false));
    QCOMPARE(store.recordCount(9), records);
    // Sparse: far less than an entry per record.
    QVERIFY(store.indexMemory() * 8 <= records * qint64(sizeof(StreamFormat::IndexEntry)));
    Values out{};
    for (int i : {0, 1000, 1021, 2047, records - 1}) {
        QVERIFY(store.readFrame(9, i, out.data()));
        QCOMPARE(int(out[511]), 0x11 * (i % 16));
    }
}

namespace {
// A stream of records at the given times, each with `digits` value digits.
QByteArray streamOf(const std::vector<qint64>& times, int digits)
{
    QByteArray bytes;
    for (size_t i = 0; i < times.size(); ++i)
        bytes += QByteArray::number(times[i]) + '\n' + QByteArray(digits, "0123456789abcdef"[i % 16]) + '\n';
    return bytes;
}

// Each time, one below and one above: every entry, block edge and gap is asked for.
std::vector<qint64> probesOf(const StreamFormat::Index& index)
{
    std::vector<qint64> probes{-1, 0, std::numeric_limits<qint64>::max()};
    for (const StreamFormat::IndexEntry& e : index)
        probes.insert(probes.end(), {e.first - 1, e.first, e.first + 1});
    return probes;
}
} // namespace

void TestRecordingStore::sparseLookupsMatchFullIndex_data()
{
    QTest::addColumn<QByteArray>("content");
    std::vector<qint64> steps(1000);
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = qint64(i) * 1000000 + 7;
    // Blocks end by count of times with short records, by bytes with full frames.
    QTest::newRow("short records") << streamOf(steps, 2);
    QTest::newRow("full frames") << streamOf(steps, 1024);
    // Runs of one time across where blocks end: the first record of a time is its entry.
    std::vector<qint64> runs;
    for (int i = 0; i < 700; ++i)
        runs.insert(runs.end(), 3, qint64(i / 2) * 1000);
    QTest::newRow("equal times, short") << streamOf(runs, 4);
    QTest::newRow("equal times, full") << streamOf(runs, 1024);
    QTest::newRow("one time throughout") << streamOf(std::vector<qint64>(300, 5), 1024);
    QTest::newRow("one record") << streamOf({42}, 6);
    // Same-millisecond frames and a last value line cut short of its newline.
    QByteArray cut = streamOf({0, 10, 999999, 1000000, 1000001, 1999999}, 1024);
    cut.chop(1);
    QTest::newRow("cut last line") << cut;
    QTest::newRow("unparsable tail") << streamOf(steps, 512) + "12x\n00\n5\n00\n";
}

void TestRecordingStore::sparseLookupsMatchFullIndex()
{
    // The store's lookups give the entry a full index would, and so do the frames read.
    QFETCH(QByteArray, content);
    const StreamFormat::Index full = StreamFormat::rebuildIndex(content.constData(), content.size());
    QTemporaryDir dir;
    writeFile(dir.filePath("3"), content);
    RecordingStore store(dir.path(), setOf({3}), std::numeric_limits<qint64>::max() / 1000000);
    QVERIFY(store.open(false));
    QCOMPARE(store.stream(3)->index.size(), qint64(full.size()));
    QCOMPARE(store.stream(3)->index.back(), full.back());
    for (qint64 t : probesOf(full)) {
        const std::optional<StreamFormat::IndexEntry> found = store.findEntry(3, t);
        QVERIFY2(found.has_value(), qPrintable(QString::number(t)));
        QCOMPARE(*found, *StreamFormat::indexLookup(full, t));
    }
}

void TestRecordingStore::writtenIndexMatchesRebuilt()
{
    // Written in chunks, with equal times and frames in one millisecond, the index kept
    // while writing finds what the one rebuilt from the file finds.
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({1}), 0);
    QVERIFY(store.open(true));
    qint64 t = 0;
    for (int i = 0; i < 3000; ++i) {
        t += (i % 5 == 0) ? 0 : (i % 7 == 0 ? 300 : 1000000);
        store.writeFrame(1, filled(quint8(i)).data(), i % 3 == 0 ? 512 : 3, t);
    }
    QVERIFY(store.finish(t));
    QFile file(dir.filePath("1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    const StreamFormat::Index full = StreamFormat::rebuildIndex(content.constData(), content.size());
    QCOMPARE(store.stream(1)->index.size(), qint64(full.size()));
    for (qint64 probe : probesOf(full))
        QCOMPARE(*store.findEntry(1, probe), *StreamFormat::indexLookup(full, probe));
}

namespace {
// A sync that waits to be let go, noting the threads it ran on.
struct HeldSync
{
    static std::mutex mutex;
    static std::condition_variable changed;
    static bool released;
    static std::vector<std::thread::id> threads;
    static int sync(int fd)
    {
        std::unique_lock<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [] { return released; });
        return fsync(fd);
    }
    static bool waitForCalls(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [n] { return threads.size() >= n; });
    }
};
std::mutex HeldSync::mutex;
std::condition_variable HeldSync::changed;
bool HeldSync::released = false;
std::vector<std::thread::id> HeldSync::threads;
} // namespace

void TestRecordingStore::finishLeavesTheSyncToAThread()
{
    // The GUI thread waits for finish() when it stops a recording: syncing there held the
    // window up for seconds on a busy disk. finish() returns with the sync still held, and
    // every stream is synced on another thread.
    RecordingStore::setSyncFunction(&HeldSync::sync);
    const auto restore = qScopeGuard([] {
        {
            std::lock_guard<std::mutex> lock(HeldSync::mutex);
            HeldSync::released = true;
        }
        HeldSync::changed.notify_all();
        RecordingStore::setSyncFunction(fsync);
    });
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({1, 2}), 0);
    QVERIFY(store.open(true));
    store.writeFrame(1, filled(1).data(), 512, 0);
    store.writeFrame(2, filled(2).data(), 512, 1000000);
    QVERIFY(store.finish(2000000));
    QVERIFY(HeldSync::waitForCalls(1));
    {
        std::lock_guard<std::mutex> lock(HeldSync::mutex);
        QVERIFY(!HeldSync::released);
        QVERIFY(HeldSync::threads.front() != std::this_thread::get_id());
        HeldSync::released = true;
    }
    HeldSync::changed.notify_all();
    QVERIFY(HeldSync::waitForCalls(2));
    QCOMPARE(store.duration(), qint64(2));
    Values out{};
    QVERIFY(store.readFrame(2, 2, out.data()));
    QCOMPARE(int(out[0]), 2);
}

void TestRecordingStore::looksLikeStream_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("looks");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("a record") << QByteArray("0\n0102\n17\n") << true;
    QTest::newRow("cut in the time line") << QByteArray("12345") << true;
    QTest::newRow("cut in the values") << QByteArray("12345\n" + QByteArray(1024, 'a')) << true;
    QTest::newRow("no values") << QByteArray("5\n\n") << true;
    QTest::newRow("20-digit time") << QByteArray("12345678901234567890\n00\n") << false;
    QTest::newRow("signed time") << QByteArray("-1\n00\n") << false;
    QTest::newRow("text") << QByteArray("{\n\"protocol\": 1") << false;
    QTest::newRow("1025 digits") << QByteArray("0\n" + QByteArray(1025, 'a') + "\n") << false;
    QTest::newRow("gzip") << QByteArray("\x1f\x8b\x08\x00", 4) << false;
}

void TestRecordingStore::looksLikeStream()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, looks);
    QCOMPARE(StreamFormat::looksLikeStream(start.constData(), start.size()), looks);
}

void TestRecordingStore::elapsedKeptWithFlush()
{
    // The time a recording has run reaches its file with the flush of each second, not
    // only with each change, and a new recording starts it again.
    QTemporaryDir dir;
    const QString elapsed = dir.filePath(".elapsed");
    writeFile(elapsed, "0000000000000099000\n"); // an earlier recording's
    RecordingStore store(dir.path(), setOf({1}), 0);
    store.setElapsedFile(elapsed);
    QVERIFY(store.open(true));
    QCOMPARE(RecordingStore::readElapsed(elapsed), qint64(0));
    const Values v = filled(3);
    store.writeFrame(1, v.data(), 512, 0);
    store.writeFrame(1, filled(4).data(), 512, 3000000000);
    QVERIFY(store.flushDue(3500000000));
    QCOMPARE(RecordingStore::readElapsed(elapsed), qint64(3500));
    QVERIFY(store.flushDue(4000000000)); // within the second: not yet
    QCOMPARE(RecordingStore::readElapsed(elapsed), qint64(3500));
    QVERIFY(store.flushDue(11000000000));
    QCOMPARE(RecordingStore::readElapsed(elapsed), qint64(11000));
    // The records the kept time covers are on disk.
    QCOMPARE(readAll(dir.filePath("1")).count('\n'), 4);
    QVERIFY(store.finish(11400000000));
    QCOMPARE(RecordingStore::readElapsed(elapsed), qint64(11400));
    QCOMPARE(RecordingStore::readElapsed(dir.filePath("missing")), qint64(0));
}

void TestRecordingStore::formatHex_data()
{
    // Whole blocks of sixteen, partial tails and every byte value.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("offset");
    for (int count : {0, 1, 15, 16, 17, 33, 511, 512})
        QTest::addRow("%d values", count) << count << 0;
    QTest::newRow("every byte, unaligned") << 256 << 3;
}

void TestRecordingStore::formatHex()
{
    QFETCH(int, count);
    QFETCH(int, offset);
    QByteArray values(offset + count, '\0');
    for (int i = 0; i < count; ++i)
        values[offset + i] = char(count == 256 ? i : (i * 37 + 11) & 0xFF);
    const QByteArray in = values.mid(offset);
    QByteArray out(2 * count + 1, '#');
    StreamFormat::formatHex(reinterpret_cast<const quint8*>(values.constData() + offset), count, out.data());
    QCOMPARE(out.left(2 * count), in.toHex());
    QCOMPARE(out.at(2 * count), '#'); // nothing written past the end
}

void TestRecordingStore::decodeHex_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("pairs") << QByteArray("00ff7A") << QList<int>{0, 255, 122};
    QTest::newRow("odd length drops the half pair") << QByteArray("abc") << QList<int>{0xab};
    QTest::newRow("non-hex as 0") << QByteArray("zz1z") << QList<int>{0, 0x10};
    QTest::newRow("stops at newline") << QByteArray("0102\n0304") << QList<int>{1, 2};
}

void TestRecordingStore::decodeHex()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<int>, values);
    quint8 out[512];
    const int n = StreamFormat::decodeHex(line.constData(), line.size(), out);
    QList<int> got;
    for (int i = 0; i < n; ++i)
        got << out[i];
    QCOMPARE(got, values);
}

void TestRecordingStore::rateEstimator_data()
{
    QTest::addColumn<qint64>("intervalNs");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("rate");
    QTest::newRow("25 ms after four intervals") << qint64(25000000) << 5 << 40.0;
    QTest::newRow("25 ms, three intervals: not yet") << qint64(25000000) << 4 << 0.0;
    QTest::newRow("4 ms ignored") << qint64(4000000) << 50 << 0.0;
    QTest::newRow("5 ms counted") << qint64(5000000) << 5 << 200.0;
}

void TestRecordingStore::rateEstimator()
{
    QFETCH(qint64, intervalNs);
    QFETCH(int, frames);
    QFETCH(double, rate);
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({2, 3}), 0);
    QVERIFY(store.open(true));
    const Values v = filled(9);
    for (int i = 0; i < frames; ++i)
        store.writeFrame(2, v.data(), 512, i * intervalNs);
    if (rate == 0.0)
        QVERIFY(store.frameRate(2) < 1e-9);
    else
        QCOMPARE(store.frameRate(2), rate);
    QVERIFY(store.frameRate(3) < 1e-9 && store.frameRate(3) > 0); // no frames: near zero
    QCOMPARE(store.frameRate(4), 0.0);                            // not in the store
}

void TestRecordingStore::openFailureReported()
{
    RecordingStore store(QStringLiteral("/nonexistent/folder"), setOf({0}), 0);
    QVERIFY(!store.open(false));
    QVERIFY(!store.isOpen());
}

QTEST_GUILESS_MAIN(TestRecordingStore)
#include "tst_recordingstore.moc"
