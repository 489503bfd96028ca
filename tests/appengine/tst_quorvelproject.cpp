/*
 * Tests QuorvelProject and the formats it saves and loads. A file is a fixed 22-byte header
 * followed by a TarGz archive holding a metadata JSON entry and one text stream per universe under
 * "recording/". Recordings come either from a live Random capture or from Recorded, which writes
 * frames straight into the store. They are then saved, trimmed to a range, reopened and compared
 * byte for byte. writeArchiveFile builds archives on purpose, including damaged ones, and
 * makeLeftFolder fakes working folders left behind, for the open-failure, pruning and recovery
 * tests. Test mode keeps the working folders root out of user data.
 */
#include "eventcatcher.h"
#include "filearchive.h"
#include "networkreport.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "streamentrycheck.h"
#include "streamformat.h"

#include "universesets.h"
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <QtTest>

using namespace std::chrono_literals;

using Entries = QList<QPair<QString, QByteArray>>;

namespace {
QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives empty bytes, which then fail any comparison against
    // expected content.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A recording written straight into the project's store: universe 0 changes at the
// given times (ns), universe 5 holds one record at 0.
struct Recorded
{
    QuorvelProject project{true};

    // Universe 5 gets one all-zero frame at time 0. Universe 0 gets frame i, with channel 0 set to
    // i + 1, at times[i], so it reads 1, 2, 3 and so on; the trim tests check these numbers. The
    // recording then lasts until the last time in milliseconds, for example 2600000000 ns gives
    // 2600.
    explicit Recorded(const std::vector<qint64>& times)
    {
        RecordingSettings s;
        // With no source protocol the chain has no network input, so only these writes reach the
        // store.
        s.protocol = DmxProtocol::None; // a chain without a source: the test writes
        s.universes = setOf({0, 5});
        project.startRecording(s);
        RecordingStore* store = project.store();
        store->open(true);
        quint8 v[512] = {};
        store->writeFrame(5, v, 512, 0);
        for (size_t i = 0; i < times.size(); ++i) {
            v[0] = static_cast<quint8>(i + 1);
            store->writeFrame(0, v, 512, times[i]);
        }
        project.stopRecording();
    }

    // Trims to [startMs, endMs] as the timeline would, and saves that range.
    bool saveTrimmed(const QString& path, qint64 startMs, qint64 endMs)
    {
        // trimChanged gets the kept length, as the timeline reports it, before save gets the range
        // itself.
        project.trimChanged(std::chrono::milliseconds(endMs - startMs));
        return project.save(path, RecordingRange{startMs, endMs});
    }
};

// A header and a TarGz archive of the given entries (name -> bytes; a trailing "/" makes
// a folder from a local one).
bool writeArchiveFile(const QString& path, const QList<QPair<QString, QByteArray>>& entries,
                      const QByteArray& header = QByteArray())
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // An empty header argument writes a valid default header. A non-empty one is written as raw
    // bytes, so a test can put any bytes in front of the archive.
    if (header.isEmpty()) {
        QuorvelProjectHeader h;
        h.write(f);
    } else {
        f.write(header);
    }
    FileArchive archive;
    // The archive is written into the same file, right after the header.
    if (!archive.open(FileArchive::Write, &f, ArchiveFormat::TarGz))
        return false;
    for (const auto& e : entries)
        archive.addData(e.second, e.first);
    return archive.close();
}

QByteArray goodMetadata(int universe = 0)
{
    // Metadata naming one universe at 40 frames per second with a 10 ms duration, enough for open
    // to accept it. The parameter lets the listed universe match a stream entry with another
    // index.
    return QByteArray(R"({"protocol":"sACN","duration":10,"universes":[{"number":)") +
           QByteArray::number(universe) + R"(,"frame_rate":40}]})";
}
} // namespace

class TestQuorvelProject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void header_data();
    void header();
    void shortFileSaysItIsDamaged();
    void streamEntryCheck_data();
    void streamEntryCheck();
    void metadataProtocol_data();
    void metadataProtocol();
    void metadataWriting();
    void metadataLenient();
    void networkReport();
    void timecodeKey();
    void sourceText_data();
    void sourceText();
    void roundTrip();
    void trimmedSave();
    void trimmedSaveCutsTimecode();
    void trimCarriesValuesAndRenewsIdentity();
    void savedRangeSequences_data();
    void savedRangeSequences();
    void trimKeepsNewestOfAMillisecond();
    void failedSaveKeepsRecording();
    void pruningKeepsUnsavedRecordings_data();
    void pruningKeepsUnsavedRecordings();
    void recoverFromFolder_data();
    void recoverFromFolder();
    void openFailures_data();
    void openFailures();
    void statedDuration_data();
    void statedDuration();
    void startTimestamp_data();
    void startTimestamp();
    void failedSaveKeepsFile();
    void stopRecordingKeepsRates();
    void savesFromSegments_data();
    void savesFromSegments();
};

void TestQuorvelProject::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("QuorvelProjectTest"));
}

void TestQuorvelProject::header_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");
    // The header is the magic "Cage", a 2-byte big-endian version and a 16-byte identity, 22 bytes
    // in all. read returns the bytes it consumed, -1 for a header it refuses and -2 when the input
    // ends early.
    const QByteArray id(16, '\x11');
    QTest::newRow("good") << QByteArray("Cage\0\0", 6) + id << 22 << QString();
    QTest::newRow("little-endian magic")
        << QByteArray("egaC\0\0", 6) + id << -1 << QString("Unrecognised file format");
    QTest::newRow("version 1") << QByteArray("Cage\0\1", 6) + id << -1 << QString("File format is too new");
    QTest::newRow("version 255") << QByteArray("Cage\0\xff", 6) + id << -1
                                 << QString("File format is too new");
    // Only a version a newer writer could have written is "too new"; anything else is damage.
    const QString damaged("The file is damaged: its header is not valid.");
    // The rows show that the version is read as a signed 16-bit number: 0 is accepted, 1 to 255
    // are too new, and negative values or 256 and above are damage.
    QTest::newRow("version -1") << QByteArray("Cage\xff\xff", 6) + id << -1 << damaged;
    QTest::newRow("version 256") << QByteArray("Cage\1\0", 6) + id << -1 << damaged;
    const QString cut("The file is damaged: it ends inside its header.");
    QTest::newRow("short magic") << QByteArray("Cag") << -2 << cut;
    QTest::newRow("short identity") << QByteArray("Cage\0\0", 6) + id.left(15) << -2 << cut;
    // Three bytes that are not a prefix of "Cage" are unrecognised rather than cut, unlike "Cag".
    QTest::newRow("short junk") << QByteArray("PK\3") << -2 << QString("Unrecognised file format");
    QTest::newRow("empty") << QByteArray() << -2 << QString("The file is empty.");
}

void TestQuorvelProject::header()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, error);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QuorvelProjectHeader h;
    QString message;
    QCOMPARE(h.read(buffer, message), result);
    QCOMPARE(message, error);
    // For the accepted header: reading stops exactly after it, the identity is kept, and writing
    // reproduces the input bytes.
    if (result == 22) {
        QCOMPARE(buffer.pos(), qint64(22));
        QCOMPARE(h.identity.toRfc4122(), QByteArray(16, '\x11'));
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        QVERIFY(h.write(out));
        QCOMPARE(written, bytes);
    }
}

void TestQuorvelProject::shortFileSaysItIsDamaged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("short.tvcap");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Eight bytes: the magic, version 0 and only 2 of the 16 identity bytes, so open fails with
    // the cut-header message.
    f.write(QByteArray("Cage\0\0\1\2", 8));
    f.close();
    QuorvelProject project(false, nullptr);
    QVERIFY(!project.open(path));
    QCOMPARE(project.lastError(), QString("The file is damaged: it ends inside its header."));
}

void TestQuorvelProject::streamEntryCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each record is a decimal nanosecond time line followed by a line of hex values, two digits
    // per channel.
    QTest::addColumn<int>("records"); // -1: refused
    QTest::newRow("empty") << QByteArray() << 0;
    // Three records at 0, 25000000 and 25000000 ns: equal times are allowed, and the third has an
    // empty value line.
    QTest::newRow("records") << QByteArray("0\n00ff\n25000000\nA0\n25000000\n\n") << 3;
    // The final "0" is a value line cut mid-way, and it still counts as the second record.
    QTest::newRow("last record cut") << QByteArray("0\n00\n40\n0") << 2;
    // The tail of an interrupted write: no record, as the store reads it.
    QTest::newRow("last time line cut") << QByteArray("0\n00\n40") << 1;
    QTest::newRow("512 values") << "0\n" + QByteArray(1024, 'f') + "\n" << 1;
    // 1026 hex digits are 513 values, one more than a universe holds.
    QTest::newRow("513 values") << "0\n" + QByteArray(1026, 'f') + "\n" << -1;
    QTest::newRow("zeros") << QByteArray(4096, '\0') << -1;
    QTest::newRow("text") << QByteArray("hello\n") << -1;
    QTest::newRow("negative time") << QByteArray("-5\n00\n") << -1;
    // 2^63 does not fit in a signed 64-bit time.
    QTest::newRow("time beyond 64 bits") << QByteArray("9223372036854775808\n00\n") << -1;
    QTest::newRow("space in values") << QByteArray("0\n00 11\n") << -1;
    // Unlike an empty value line, an empty time line is refused.
    QTest::newRow("empty time line") << QByteArray("0\n00\n\n00\n") << -1;
}

// Fed whole or byte by byte, the check agrees, and counts as the index rebuild does.
void TestQuorvelProject::streamEntryCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    StreamEntryCheck whole;
    const bool wholeOk = whole.feed(bytes.constData(), bytes.size()) && whole.finish();
    StreamEntryCheck pieces;
    bool piecesOk = true;
    for (int i = 0; i < bytes.size() && piecesOk; ++i)
        piecesOk = pieces.feed(bytes.constData() + i, 1);
    piecesOk = piecesOk && pieces.finish();
    QCOMPARE(wholeOk, records >= 0);
    QCOMPARE(piecesOk, wholeOk);
    if (!wholeOk) {
        QVERIFY(whole.error().startsWith(QLatin1String("not a universe stream")));
        return;
    }
    QCOMPARE(whole.recordCount(), records);
    QCOMPARE(pieces.recordCount(), records);
    int rebuilt = 0;
    // The index rebuild must count the same records as the checker.
    StreamFormat::rebuildIndex(bytes.constData(), bytes.size(), &rebuilt);
    QCOMPARE(rebuilt, records);
}

void TestQuorvelProject::metadataProtocol_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<DmxProtocol>("protocol");
    // As the rows show, names match regardless of case and of a hyphen, space or underscore. An
    // unknown name such as "E1.31", or no name at all, falls back to Random.
    QTest::newRow("ART-NET") << QByteArray(R"({"protocol":"ART-NET"})") << DmxProtocol::ArtNet;
    QTest::newRow("Art Net") << QByteArray(R"({"protocol":"Art Net"})") << DmxProtocol::ArtNet;
    QTest::newRow("art_net") << QByteArray(R"({"protocol":"art_net"})") << DmxProtocol::ArtNet;
    QTest::newRow("sACN") << QByteArray(R"({"protocol":"sACN"})") << DmxProtocol::Sacn;
    QTest::newRow("E1.31") << QByteArray(R"({"protocol":"E1.31"})") << DmxProtocol::Random;
    QTest::newRow("missing") << QByteArray(R"({})") << DmxProtocol::Random;
}

void TestQuorvelProject::metadataProtocol()
{
    QFETCH(QByteArray, json);
    QFETCH(DmxProtocol, protocol);
    RecordingMetadata m;
    QVERIFY(m.fromJson(json));
    QCOMPARE(m.protocol, protocol);
}

void TestQuorvelProject::metadataWriting()
{
    RecordingMetadata m;
    m.reset();
    m.description = "Act 1";
    m.duration = 1234;
    m.protocol = DmxProtocol::Sacn;
    m.universes = setOf({0, 6});
    m.frameRates.insert(0, 44.0);
    const QByteArray json = m.toJson();
    // Keys come out sorted, as QJsonDocument's indented output writes them. A null start is
    // written as 0, and universe 6, which has no rate, is written with frame_rate 0.
    const QByteArray expected = "{\n"
                                "    \"description\": \"Act 1\",\n"
                                "    \"duration\": 1234,\n"
                                "    \"protocol\": \"sACN\",\n"
                                "    \"start_timestamp\": 0,\n"
                                "    \"universes\": [\n"
                                "        {\n"
                                "            \"frame_rate\": 44,\n"
                                "            \"number\": 0\n"
                                "        },\n"
                                "        {\n"
                                "            \"frame_rate\": 0,\n"
                                "            \"number\": 6\n"
                                "        }\n"
                                "    ]\n"
                                "}\n";
    QCOMPARE(json, expected);
    RecordingMetadata back;
    QVERIFY(back.fromJson(json));
    QCOMPARE(back.universes, m.universes);
    QCOMPARE(back.frameRates.value(0), 44.0);
    // maximumFrameRate is the highest listed rate, and 0 for metadata with none.
    QCOMPARE(back.maximumFrameRate(), 44.0);
    QCOMPARE(RecordingMetadata().maximumFrameRate(), 0.0);
}

void TestQuorvelProject::metadataLenient()
{
    RecordingMetadata m;
    // A valid document whose top level is not an object reads as an empty recording; text that
    // does not parse as JSON is refused.
    QVERIFY(m.fromJson("[1, 2]")); // not an object: an empty recording
    QVERIFY(!m.universes.any());
    QVERIFY(!m.fromJson("{nope"));
    // Out-of-range numbers are ignored; the first rate of an index is kept.
    QVERIFY(m.fromJson(R"({"universes":[{"number":70000},{"number":-1},{"number":3,"frame_rate":5},)"
                       R"({"number":3,"frame_rate":9}]})"));
    // Numbers 70000 and -1 are dropped, and universe 3, listed twice, counts once with its first
    // rate, 5.
    QCOMPARE(m.universes.count(), 1);
    QCOMPARE(m.frameRates.value(3), 5.0);
    // A start written as 0 is unknown, not 1970.
    QVERIFY(m.fromJson(R"({"start_timestamp":0})"));
    QVERIFY(m.startTime.isNull());
    QVERIFY(m.fromJson(R"({"start_timestamp":1700000000})"));
    QCOMPARE(m.startTime.toSecsSinceEpoch(), qint64(1700000000));
}

void TestQuorvelProject::networkReport()
{
    // One millisecond in nanoseconds, the unit the statistics take.
    constexpr qint64 ms = 1000000;
    NetworkStatistics statistics;
    statistics.reset({0});
    const quint8 cid[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    NetworkStatistics::Packet p;
    p.cid = cid;
    // The address comes out in dotted form under "ip" in the report.
    p.address = 0xC6120002;
    p.name = "Desk";
    p.nameLength = 5;
    p.priority = 150;
    // Packets at 1000 and 1025 ms with sequence numbers 1 and 3 skip one number, which the report
    // counts as "skipped":1 with no sequence error. The 25 ms frame gap gives max_gap_ms 25 and
    // mean_rate 40.
    for (const auto& [atMs, sequence] : {std::pair<qint64, int>{1000, 1}, {1025, 3}}) {
        statistics.setTime(atMs * ms);
        p.sequence = quint8(sequence);
        statistics.packet(p);
        statistics.frame(0, atMs * ms);
    }
    // The terminated packet at 1030 ms adds the "terminated" event and leaves the source inactive.
    p.terminated = true;
    statistics.setTime(1030 * ms);
    statistics.packet(p);
    statistics.dropped(DropReason::Preview);
    statistics.setTime(3000 * ms);
    NetworkStatistics::Snapshot snapshot = statistics.snapshot();
    // Report times count from the origin: 1000 ms becomes 500, 1030 becomes 530, and the duration
    // is 3000 - 500 = 2500.
    snapshot.originNs = 500 * ms; // the recording started then

    const QJsonObject report = NetworkReport::fromStatistics(snapshot);
    QCOMPARE(QJsonDocument(report).toJson(QJsonDocument::Compact),
             QByteArray(R"({"dropped":{"preview":1},"duration":2500,"universes":[{)"
                        R"("events":[{"event":"joined","source":0,"time_ms":500},)"
                        R"({"event":"terminated","source":0,"time_ms":530}],)"
                        R"("frames":2,"max_gap_ms":25,"max_rate":0,"mean_rate":40,"number":0,"sources":[{)"
                        R"("active":false,"cid":"00010203-0405-0607-0809-0a0b0c0d0e0f","first_ms":500,)"
                        R"("ip":"198.18.0.2","last_ms":530,"name":"Desk","packets":2,)"
                        R"("per_address_priority":false,"preview":false,"priority":150,)"
                        R"("sequence_errors":0,"skipped":1}]}]})"));

    // Kept in the metadata as it is; the rest of the metadata reads as before.
    RecordingMetadata m;
    m.reset();
    m.protocol = DmxProtocol::Sacn;
    m.universes = setOf({0});
    // The report is stored as it is under "network" and read back unchanged.
    m.network = report;
    RecordingMetadata back;
    QVERIFY(back.fromJson(m.toJson()));
    QCOMPARE(back.network, report);
    QCOMPARE(back.universes, m.universes);
    // A value that is not an object is no report.
    QVERIFY(back.fromJson(R"({"protocol":"sACN","network":[1]})"));
    QVERIFY(back.network.isEmpty());
    QCOMPARE(back.protocol, DmxProtocol::Sacn);
}

void TestQuorvelProject::timecodeKey()
{
    RecordingMetadata m;
    m.reset();
    m.protocol = DmxProtocol::Sacn;
    m.universes = setOf({0});
    const QByteArray without = m.toJson();
    // With no segments the key is left out entirely, so the other keys are written exactly as
    // without timecode.
    QVERIFY(!without.contains("timecode"));

    // One segment from 0 to 4000 ms whose timecode starts at 01:00:02:00 in EBU type. It is
    // written with at_ms, end_ms, the start as text and the type name.
    m.timecode = {{0, *TimecodeMath::fromText("01:00:02:00", TimecodeType::Ebu), 4000}};
    const QByteArray with = m.toJson();
    const QJsonObject object = QJsonDocument::fromJson(with).object();
    QCOMPARE(QJsonDocument(object.value("timecode").toArray()).toJson(QJsonDocument::Compact),
             QByteArray(R"([{"at_ms":0,"end_ms":4000,"start":"01:00:02:00","type":"ebu"}])"));
    RecordingMetadata back;
    QVERIFY(back.fromJson(with));
    QCOMPARE(back.timecode, m.timecode);
    QCOMPARE(back.universes, m.universes);
    // Everything else is written as it was without the key.
    QJsonObject rest = object;
    rest.remove("timecode");
    // Removing the key gives exactly the output written without timecode.
    QCOMPARE(QJsonDocument(rest).toJson(), without);
    // A value that is not an array is no timecode; the rest still reads.
    QVERIFY(back.fromJson(R"({"protocol":"sACN","timecode":{"at_ms":0}})"));
    QVERIFY(back.timecode.empty());
    QCOMPARE(back.protocol, DmxProtocol::Sacn);
}

void TestQuorvelProject::sourceText_data()
{
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QString>("text");
    // sACN shows indexes one-based and joins consecutive ones into runs, so 0, 1, 2, 6 gives "1-3,
    // 7". Art-Net splits an index into three parts, as 0x123 becomes 1/2/3. Random stays
    // zero-based, and None gives no text.
    QTest::newRow("sACN runs") << DmxProtocol::Sacn << QList<int>{0, 1, 2, 6} << "sACN 1-3, 7";
    QTest::newRow("Art-Net items") << DmxProtocol::ArtNet << QList<int>{1, 0x123} << "Art-Net 0/0/1, 1/2/3";
    QTest::newRow("Random runs") << DmxProtocol::Random << QList<int>{0, 1, 3, 4, 5} << "Random 0-1, 3-5";
    QTest::newRow("none") << DmxProtocol::None << QList<int>{1} << "";
}

void TestQuorvelProject::sourceText()
{
    QFETCH(DmxProtocol, protocol);
    QFETCH(QList<int>, indexes);
    QFETCH(QString, text);
    RecordingMetadata m;
    m.protocol = protocol;
    for (int u : indexes)
        m.universes.set(u);
    QCOMPARE(m.sourceText(), text);
}

void TestQuorvelProject::roundTrip()
{
    QTemporaryDir dir;
    EventCatcher events;
    QuorvelProject project(true);
    QSignalSpy dirty(&project, &QuorvelProject::dirtyStateChanged);
    RecordingSettings s;
    s.protocol = DmxProtocol::Random;
    s.universes = setOf({2, 9});
    // A Random capture stops itself after 300 ms; the test waits up to 10 s for the stop event.
    s.stopCondition.setAfterTime(300);
    project.startRecording(s);
    QTRY_COMPARE_WITH_TIMEOUT(events.count(StoppedRecordingEvent::eventType()), 1, 10000);
    project.stopRecording();
    QVERIFY(project.isDirty());
    // The capture made the project dirty in exactly one change.
    QCOMPARE(dirty.count(), 1);
    project.setDescription("Walk-in");
    // The capture's statistics are kept at the stop.
    const QJsonObject network = project.metadata().network;
    const QJsonArray counted = network.value("universes").toArray();
    QCOMPARE(counted.size(), 2);
    QCOMPARE(counted[1].toObject().value("number").toInt(), 9);
    // Universe 9 counted more than 10 frames in about 300 ms.
    QVERIFY(counted[1].toObject().value("frames").toDouble() > 10);

    const QString path = dir.filePath("show.tvcap");
    QVERIFY2(project.save(path), qPrintable(project.lastError()));
    QVERIFY(!project.isDirty());
    const QByteArray first = fileBytes(path);
    // A second save of the same recording to another path must give the same stream files, as
    // checked below.
    QVERIFY(project.save(dir.filePath("again.tvcap")));

    QuorvelProject opened(false, nullptr);
    QVERIFY2(opened.open(path), qPrintable(opened.lastError()));
    QCOMPARE(opened.metadata().description, QString("Walk-in"));
    QCOMPARE(opened.metadata().duration, project.recordingDuration());
    QCOMPARE(opened.metadata().universes, s.universes);
    // The identity in the header survives a save and an open.
    QCOMPARE(opened.header().identity, project.header().identity);
    QCOMPARE(opened.metadata().network, network);
    for (int u : {2, 9}) {
        const QByteArray original = fileBytes(project.recordingFolderPath() + QString::number(u));
        QVERIFY(original.size() > 1000);
        QCOMPARE(fileBytes(opened.recordingFolderPath() + QString::number(u)), original);
    }
    QuorvelProject again(false, nullptr);
    QVERIFY(again.open(dir.filePath("again.tvcap")));
    for (int u : {2, 9})
        QCOMPARE(fileBytes(again.recordingFolderPath() + QString::number(u)),
                 fileBytes(opened.recordingFolderPath() + QString::number(u)));
    quint8 out[512];
    QVERIFY(opened.store()->readFrame(2, 0, out));
    QVERIFY(!first.isEmpty());

    // A trimmed save keeps the statistics and says they are of the whole recording.
    project.trimChanged(100ms);
    QVERIFY(project.save(dir.filePath("trimmed.tvcap"), RecordingRange{0, 100}));
    QuorvelProject trimmed(false, nullptr);
    QVERIFY(trimmed.open(dir.filePath("trimmed.tvcap")));
    QJsonObject untrimmed = network;
    untrimmed.insert(NetworkReport::kUntrimmedKey, true);
    QCOMPARE(trimmed.metadata().network, untrimmed);
    QVERIFY(!opened.metadata().network.contains(NetworkReport::kUntrimmedKey));
}

void TestQuorvelProject::trimmedSave()
{
    // Universe 0 reads 1, 2, 3, 4 from 1000, 1500.4, 2000.999999 and 2600 ms, so the recording
    // lasts 2600 ms.
    Recorded r({1000000000, 1500400000, 2000999999, 2600000000});
    QCOMPARE(r.project.recordingDuration(), qint64(2600));
    QTemporaryDir dir;
    const QString path = dir.filePath("trim.tvcap");
    QVERIFY2(r.saveTrimmed(path, 1500, 2100), qPrintable(r.project.lastError()));

    QuorvelProject opened(false, nullptr);
    QVERIFY2(opened.open(path), qPrintable(opened.lastError()));
    QCOMPARE(opened.metadata().duration, qint64(600));
    const QList<QByteArray> lines = fileBytes(opened.recordingFolderPath() + "0").split('\n');
    // The record at 1500.4 ms lands at 0 and the one at 2000.999999 ms at 500000000 ns, so times
    // drop below-millisecond parts before being shifted by 1500 ms. The record at 2600 ms lies
    // past 2100 and is dropped: two records make four lines plus the empty part after the last
    // newline.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QByteArray("0"));
    QCOMPARE(lines[1].left(2), QByteArray("02"));
    QCOMPARE(lines[2], QByteArray("500000000"));
    QCOMPARE(lines[3].left(2), QByteArray("03"));
    // Universe 5 did not change inside the region: its values are carried to time 0.
    QCOMPARE(fileBytes(opened.recordingFolderPath() + "5"), "0\n" + QByteArray(1024, '0') + "\n");
}

void TestQuorvelProject::trimmedSaveCutsTimecode()
{
    Recorded r({0, 1000000000, 2600000000});
    const auto ebu = [](const char* text) { return *TimecodeMath::fromText(text, TimecodeType::Ebu); };
    // The segments run 200-1200 ms from 01:00:00:00 and 1500-2500 ms from 00:30:00:00.
    const std::vector<TimecodeSegment> segments{{200, ebu("01:00:00:00"), 1200},
                                                {1500, ebu("00:30:00:00"), 2500}};
    r.project.setTimecode(segments);
    QTemporaryDir dir;
    QVERIFY(r.project.save(dir.filePath("whole.tvcap")));
    QVERIFY(r.saveTrimmed(dir.filePath("trim.tvcap"), 1000, 2000));

    QuorvelProject whole(false, nullptr);
    QVERIFY(whole.open(dir.filePath("whole.tvcap")));
    QCOMPARE(whole.metadata().timecode, segments);
    QuorvelProject trimmed(false, nullptr);
    QVERIFY2(trimmed.open(dir.filePath("trim.tvcap")), qPrintable(trimmed.lastError()));
    // Keeping 1000-2000 ms clips the first segment to 0-200 and moves its start on by 800 ms,
    // which at EBU's 25 frames per second is 20 frames, giving 01:00:00:20. The second segment
    // moves to 500 and is cut at 2000, which becomes 1000.
    const std::vector<TimecodeSegment> cut{{0, ebu("01:00:00:20"), 200}, {500, ebu("00:30:00:00"), 1000}};
    QCOMPARE(trimmed.metadata().timecode, cut);
    // The recording's own segments stay as they were.
    QCOMPARE(r.project.metadata().timecode, segments);
}

void TestQuorvelProject::trimCarriesValuesAndRenewsIdentity()
{
    // Universe 0 reads 1, 2, 3 from 0, 1000 and 3000 ms.
    Recorded r({0, 1000000000, 3000000000});
    QTemporaryDir dir;
    const QUuid before = r.project.header().identity;
    // A save over the whole region writes the folder's files unchanged, same identity.
    QVERIFY(r.project.save(dir.filePath("whole.tvcap")));
    QCOMPARE(r.project.header().identity, before);
    {
        QuorvelProject whole(false, nullptr);
        QVERIFY(whole.open(dir.filePath("whole.tvcap")));
        QCOMPARE(fileBytes(whole.recordingFolderPath() + "0"),
                 fileBytes(r.project.recordingFolderPath() + "0"));
    }
    // Keeping 2000-3000 ms carries value 2, set at 1000 ms, to time 0, and moves value 3 to 1000
    // ms. The save gives the project a new identity and leaves it clean.
    QVERIFY(r.saveTrimmed(dir.filePath("short.tvcap"), 2000, 3000));
    QVERIFY(!r.project.isDirty());
    QVERIFY(r.project.header().identity != before);
    QuorvelProject shortened(false, nullptr);
    QVERIFY(shortened.open(dir.filePath("short.tvcap")));
    QCOMPARE(shortened.metadata().duration, qint64(1000));
    const QList<QByteArray> lines = fileBytes(shortened.recordingFolderPath() + "0").split('\n');
    QCOMPARE(lines[0], QByteArray("0")); // the record of 1000 ms, carried
    QCOMPARE(lines[1].left(2), QByteArray("02"));
    QCOMPARE(lines[2], QByteArray("1000000000"));
    quint8 out[512];
    // At 999 ms the carried value 2 is still in force.
    QVERIFY(shortened.store()->readFrame(0, 999, out));
    QCOMPARE(int(out[0]), 2);
}

using Ranges = QList<QPair<qint64, qint64>>;

void TestQuorvelProject::savedRangeSequences_data()
{
    QTest::addColumn<Ranges>("saves");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("firstValue"); // universe 0 at time 0 of the last file
    // The recording runs to 2600 ms; universe 0 reads 1, 2, 3, 4 from 1000, 1500.4, 2001, 2600 ms.
    QTest::newRow("trim, whole, same trim")
        << Ranges{{1500, 2100}, {0, 2600}, {1500, 2100}} << qint64(600) << 2;
    QTest::newRow("trim, whole") << Ranges{{1500, 2100}, {0, 2600}} << qint64(2600) << 1;
    QTest::newRow("same end, earlier start") << Ranges{{1500, 2100}, {1000, 2100}} << qint64(1100) << 1;
    QTest::newRow("same start, later end") << Ranges{{1500, 2100}, {1500, 2600}} << qint64(1100) << 2;
}

void TestQuorvelProject::savedRangeSequences()
{
    QFETCH(Ranges, saves);
    QFETCH(qint64, duration);
    QFETCH(int, firstValue);
    Recorded r({1000000000, 1500400000, 2000999999, 2600000000});
    QTemporaryDir dir;
    QString path;
    // Every save goes to a new file, so only the last range's output is opened.
    for (int i = 0; i < saves.size(); ++i) {
        path = dir.filePath(QStringLiteral("save%1.tvcap").arg(i));
        QVERIFY2(r.saveTrimmed(path, saves[i].first, saves[i].second), qPrintable(r.project.lastError()));
    }
    QuorvelProject opened(false);
    QVERIFY2(opened.open(path), qPrintable(opened.lastError()));
    QCOMPARE(opened.metadata().duration, duration);
    quint8 out[512] = {};
    QVERIFY(opened.store()->readFrame(0, 0, out));
    QCOMPARE(int(out[0]), firstValue);
}

void TestQuorvelProject::trimKeepsNewestOfAMillisecond()
{
    // Two frames 1 ns apart fall into one rebased millisecond; the newer is the look.
    Recorded r({1000000000, 1500400000, 1500400001, 3000000000});
    QTemporaryDir dir;
    // The frames at 1500.4 ms and 1500.400001 ms both fall at 0 after the shift, and only the
    // newer value, 3, stays as one record.
    QVERIFY(r.saveTrimmed(dir.filePath("ms.tvcap"), 1500, 2500));
    // Cut beside the streams, on their file system, not in the system's temporary folder.
    QCOMPARE(QDir(r.project.folderPath()).entryList({"trim-*"}, QDir::Dirs).size(), 1);
    QuorvelProject opened(false);
    QVERIFY(opened.open(dir.filePath("ms.tvcap")));
    const QList<QByteArray> lines = fileBytes(opened.recordingFolderPath() + "0").split('\n');
    QCOMPARE(lines.size(), 3); // one record and the final empty part
    QCOMPARE(lines[0], QByteArray("0"));
    quint8 out[512] = {};
    QVERIFY(opened.store()->readFrame(0, 0, out));
    QCOMPARE(int(out[0]), 3);
    // The record at 3000 ms lies past 2500 and is dropped, so value 3 holds through 900 ms.
    QVERIFY(opened.store()->readFrame(0, 900, out));
    QCOMPARE(int(out[0]), 3);
}

void TestQuorvelProject::failedSaveKeepsRecording()
{
    QTemporaryDir dir;
    QString kept;
    QByteArray streamBytes;
    {
        Recorded r({0, 1000000000});
        r.project.setDescription("Act 2");
        streamBytes = fileBytes(r.project.recordingFolderPath() + "0");
        // The target's parent folder does not exist, so the save fails.
        QVERIFY(!r.project.save(dir.filePath("missing/x.tvcap")));
        // keepRecording moves the working folder under the given path and returns where it went;
        // the folder must outlive the project destroyed at the end of this scope.
        kept = r.project.keepRecording(dir.filePath("unsaved"));
    }
    // Moved out of the working folders' root, streams and metadata intact.
    QVERIFY2(kept.startsWith(dir.filePath("unsaved/")), qPrintable(kept));
    QCOMPARE(fileBytes(kept + "/recording/0"), streamBytes);
    RecordingMetadata m;
    QVERIFY(m.fromJson(fileBytes(kept + "/metadata")));
    QCOMPARE(m.description, QString("Act 2"));
    QCOMPARE(m.duration, qint64(1000));
    // The lock file does not come along with the kept folder.
    QVERIFY(!QFile::exists(kept + "/.lock"));
}

namespace {
// A working folder as a recorder leaves it: streams, and optionally the unsaved marker and
// metadata.
QString makeLeftFolder(const QString& root, const QByteArray& stream, bool marked, const QByteArray& metadata)
{
    const QString folder = root + QUuid::createUuid().toString();
    QDir().mkpath(folder + "/recording");
    QFile s(folder + "/recording/0");
    s.open(QIODevice::WriteOnly);
    s.write(stream);
    // Opening the marker is enough to create it empty.
    if (marked) {
        QFile marker(folder + "/.unsaved");
        marker.open(QIODevice::WriteOnly);
    }
    // Null metadata means no file is written; empty but non-null bytes would write an empty file.
    if (!metadata.isNull()) {
        QFile m(folder + "/metadata");
        m.open(QIODevice::WriteOnly);
        m.write(metadata);
    }
    return folder;
}

// Records at 0 and 2000 ms; channel 1 reads 2 and then 4.
const QByteArray kTwoRecords = "0\n0102\n2000000000\n0304\n";
} // namespace

void TestQuorvelProject::pruningKeepsUnsavedRecordings_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("kept");
    // An unlocked folder is stale. An unmarked stale folder is deleted even with records, as a
    // copy of a saved file; a marked one is kept only when it holds a whole record. A locked
    // folder is kept even empty.
    QTest::newRow("stale, no records") << QByteArray() << true << false << false;
    QTest::newRow("stale, half a record") << QByteArray("0\n01") << true << false << false;
    QTest::newRow("stale, records") << kTwoRecords << true << false << true;
    QTest::newRow("stale copy of a saved file") << kTwoRecords << false << false << false;
    QTest::newRow("live, no records") << QByteArray() << false << true << true;
}

void TestQuorvelProject::pruningKeepsUnsavedRecordings()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, marked);
    QFETCH(bool, locked);
    QFETCH(bool, kept);
    const QString root = QuorvelProject::workingFoldersRoot();
    QDir(root).removeRecursively();
    const QString folder = makeLeftFolder(root, stream, marked, QByteArray());
    // A lock held by this running process counts as a live recorder.
    QLockFile lock(folder + "/.lock"); // held by this live process
    if (locked)
        QVERIFY(lock.tryLock(0));
    {
        // Constructing with true creates a new working folder, and that prunes stale ones.
        QuorvelProject next(true); // creating a folder prunes the stale ones
        QVERIFY(!next.folderPath().isEmpty());
    }
    QCOMPARE(QFileInfo::exists(folder), kept);
    QDir(root).removeRecursively();
}

void TestQuorvelProject::recoverFromFolder_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("records");
    // .elapsed holds a zero-padded decimal count of milliseconds.
    QTest::addColumn<QByteArray>("elapsed"); // the kept elapsed time; null: none
    const QByteArray good =
        R"({"protocol":"sACN","description":"Act 3","duration":0,"start_timestamp":1700000000})";
    QTest::newRow("metadata and streams")
        << kTwoRecords << good << "sACN 1" << qint64(2000) << 2 << QByteArray();
    QTest::newRow("no metadata") << kTwoRecords << QByteArray() << "" << qint64(2000) << 2 << QByteArray();
    QTest::newRow("damaged metadata")
        << kTwoRecords << QByteArray("{\"protocol\":") << "" << qint64(2000) << 2 << QByteArray();
    QTest::newRow("stream cut in a record")
        << kTwoRecords + "3000000000\n05" << good << "sACN 1" << qint64(2000) << 2 << QByteArray();
    // Killed at 11 s while the look of 2 s was held: the last flush kept 11 s.
    QTest::newRow("look held until the kill")
        << kTwoRecords << good << "sACN 1" << qint64(11000) << 2 << QByteArray("0000000000000011000\n");
    QTest::newRow("elapsed before the last record")
        << kTwoRecords << good << "sACN 1" << qint64(2000) << 2 << QByteArray("0000000000000001000\n");
    QTest::newRow("damaged elapsed") << kTwoRecords << good << "sACN 1" << qint64(2000) << 2
                                     << QByteArray("x1");
    // Stopped (the duration written) and killed before the save.
    QTest::newRow("stopped, not saved") << kTwoRecords << QByteArray(R"({"protocol":"sACN","duration":7000})")
                                        << "sACN 1" << qint64(7000) << 2 << QByteArray();
}

void TestQuorvelProject::recoverFromFolder()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, metadata);
    QFETCH(QString, source);
    QFETCH(qint64, duration);
    QFETCH(int, records);
    QFETCH(QByteArray, elapsed);
    const QString root = QuorvelProject::workingFoldersRoot();
    QDir(root).removeRecursively();
    // Empty metadata becomes null, so no metadata file is written; the damaged row writes its
    // bytes.
    const QString folder = makeLeftFolder(root, stream, true, metadata.isEmpty() ? QByteArray() : metadata);
    if (!elapsed.isNull()) {
        QFile f(folder + "/.elapsed");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(elapsed);
    }
    // rebuildMetadata is checked only on streams that end whole.
    if (stream.endsWith('\n')) // the list reads a cut record as it stands
        QCOMPARE(QuorvelProject::rebuildMetadata(folder).duration, duration);
    QTemporaryDir dir;
    const QString path = dir.filePath("rescued.tvcap");
    {
        QuorvelProject project(false);
        // A recovered project is dirty and has no file path until it is saved.
        QVERIFY2(project.recover(folder), qPrintable(project.lastError()));
        QVERIFY(project.isDirty());
        QVERIFY(project.filePath().isEmpty());
        QCOMPARE(project.metadata().sourceText(), source);
        QCOMPARE(project.recordingDuration(), duration);
        QCOMPARE(project.store()->recordCount(0), records);
        QVERIFY2(project.save(path), qPrintable(project.lastError()));
    }
    // Saved and gone; the file reads back with the last whole record's values.
    QVERIFY(!QFileInfo::exists(folder));
    QuorvelProject opened(false);
    QVERIFY(opened.open(path));
    quint8 out[512];
    // At the duration, channel 1 reads 4, the last whole record's value.
    QVERIFY(opened.store()->readFrame(0, duration, out));
    QCOMPARE(int(out[1]), 4);
    QDir(root).removeRecursively();
}

void TestQuorvelProject::openFailures_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("message"); // a part of the error; empty: any
    const QByteArray stream = "0\n01\n";
    QTest::newRow("missing metadata") << Entries{{"recording/0", stream}} << "no metadata";
    QTest::newRow("invalid JSON") << Entries{{"recording/0", stream}, {"metadata", "{nope"}}
                                  << "not valid JSON";
    QTest::newRow("listed universe missing")
        << Entries{{"recording/1", stream}, {"metadata", goodMetadata(0)}}
        << "Universe 1 of the recording is missing";
    QTest::newRow("entry climbing out")
        << Entries{{"recording/0", stream}, {"metadata", goodMetadata(0)}, {"../escape", "x"}} << "";
    // sACN: universe index 4 is shown as 5.
    QTest::newRow("time going back")
        << Entries{{"recording/4", "0\n01\n3000000\n03\n1000000\n02\n"}, {"metadata", goodMetadata(4)}}
        << "Universe 5 is damaged: record 3 goes back in time (1000000 ns after 3000000 ns)";
    QTest::newRow("value line too long")
        << Entries{{"recording/0", "0\n" + QByteArray(2000, 'f') + "\n"}, {"metadata", goodMetadata(0)}}
        << ""; // refused while unpacking, before the store sees it
    // Whitespace parses as nothing, but only after taking many times its size in memory.
    QTest::newRow("metadata over 1 MiB")
        << Entries{{"recording/0", stream},
                   {"metadata", goodMetadata(0) + QByteArray(QuorvelProject::kMaxMetadataBytes, ' ')}}
        << "metadata is too large";
}

void TestQuorvelProject::openFailures()
{
    QFETCH(Entries, entries);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.tvcap");
    QVERIFY(writeArchiveFile(path, entries));
    QuorvelProject project(false, nullptr);
    QVERIFY(!project.open(path));
    QVERIFY(!project.lastError().isEmpty());
    QVERIFY2(project.lastError().contains(message), qPrintable(project.lastError()));
    // Nothing named "escape" appears beside the project's folder.
    QVERIFY(!QFile::exists(QFileInfo(project.folderPath()).dir().filePath("escape")));
}

void TestQuorvelProject::statedDuration_data()
{
    QTest::addColumn<int>("stated");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<bool>("warned");
    // The last record lies at 2000.5 ms.
    QTest::newRow("shorter than the records: extended") << 10 << qint64(2000) << true;
    QTest::newRow("at the last record") << 2000 << qint64(2000) << false;
    QTest::newRow("a look held after the last record") << 9000 << qint64(9000) << false;
}

void TestQuorvelProject::statedDuration()
{
    QFETCH(int, stated);
    QFETCH(qint64, duration);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    const QString path = dir.filePath("stated.tvcap");
    const QByteArray metadata = R"({"protocol":"sACN","duration":)" + QByteArray::number(stated) +
                                R"(,"universes":[{"number":0,"frame_rate":40}]})";
    QVERIFY(writeArchiveFile(path, {{"recording/0", "0\n01\n2000500000\n02\n"}, {"metadata", metadata}}));
    QuorvelProject project(false, nullptr);
    QVERIFY2(project.open(path), qPrintable(project.lastError()));
    QCOMPARE(project.metadata().duration, duration);
    QCOMPARE(project.recordingDuration(), duration);
    QCOMPARE(!project.openWarnings().isEmpty(), warned);
    // These adjustments at open do not make the project dirty.
    QVERIFY(!project.isDirty());
    quint8 out[512];
    // The record at 2000.5 ms already reads at 2000 ms.
    QVERIFY(project.store()->readFrame(0, 2000, out));
    QCOMPARE(int(out[0]), 2);
}

void TestQuorvelProject::startTimestamp_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("seconds"); // 0: unknown
    QTest::newRow("unknown") << QByteArray("0") << qint64(0);
    QTest::newRow("2023") << QByteArray("1700000000") << qint64(1700000000);
    QTest::newRow("last signed second") << QByteArray("2147483647") << qint64(2147483647);
    // A start after January 2038 as the writer cuts it to 32 bits.
    QTest::newRow("2040, written negative") << QByteArray("-2000000000") << qint64(2294967296);
    QTest::newRow("2040, written unsigned") << QByteArray("2294967296") << qint64(2294967296);
    QTest::newRow("last unsigned second") << QByteArray("4294967295") << qint64(4294967295);
    // Values past 32 bits, fractions and strings all read as unknown.
    QTest::newRow("past 32 bits") << QByteArray("4294967296") << qint64(0);
    QTest::newRow("fraction") << QByteArray("1700000000.5") << qint64(0);
    QTest::newRow("text") << QByteArray("\"1700000000\"") << qint64(0);
}

void TestQuorvelProject::startTimestamp()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, seconds);
    RecordingMetadata m;
    QVERIFY(m.fromJson(R"({"start_timestamp":)" + value + "}"));
    // An unknown start counts as 0 for the comparison.
    QCOMPARE(m.startTime.isValid() ? m.startTime.toSecsSinceEpoch() : 0, seconds);
    if (seconds == 0)
        return;
    // What is written reads back as the same start.
    RecordingMetadata back;
    // Every known start, including those past 2038, must read back as the same start.
    QVERIFY(back.fromJson(m.toJson()));
    QCOMPARE(back.startTime, m.startTime);
}

void TestQuorvelProject::failedSaveKeepsFile()
{
    Recorded r({0, 1000000000});
    QTemporaryDir dir;
    // Entries that are not part of a recording are skipped, never extracted.
    const QString odd = dir.filePath("odd.tvcap");
    QVERIFY(writeArchiveFile(
        odd,
        {{"recording/0", "0\n05\n"}, {".lock", "x"}, {"metadata", goodMetadata(0)}, {"notes.txt", "x"}}));
    QuorvelProject opened(false, nullptr);
    QVERIFY2(opened.open(odd), qPrintable(opened.lastError()));
    QVERIFY(!QFile::exists(opened.folderPath() + "/notes.txt"));
    // The archive's .lock entry is not written over the folder's .lock.
    QVERIFY(fileBytes(opened.folderPath() + "/.lock") != "x");
    QCOMPARE(fileBytes(opened.recordingFolderPath() + "0"), QByteArray("0\n05\n"));

    // A save into a folder that does not exist fails and leaves the document dirty.
    r.project.setDescription("changed");
    // The nested target folders do not exist, so the save fails.
    QVERIFY(!r.project.save(dir.filePath("missing/folder/x.tvcap")));
    QVERIFY(r.project.isDirty());
    QVERIFY(!r.project.lastError().isEmpty());
}

void TestQuorvelProject::stopRecordingKeepsRates()
{
    // Five frames 25 ms apart give universe 0 a rate of 40, and universe 5's single frame gives 0;
    // the recording lasts 100 ms.
    Recorded r({0, 25000000, 50000000, 75000000, 100000000});
    QCOMPARE(r.project.metadata().frameRates.value(0), 40.0);
    QVERIFY(r.project.metadata().frameRates.value(5) < 1e-9);
    // A second stop (the posted event after the user's Stop) keeps the rates.
    r.project.stopRecording();
    QCOMPARE(r.project.metadata().frameRates.value(0), 40.0);
    QCOMPARE(r.project.metadata().duration, qint64(100));
}

QTEST_GUILESS_MAIN(TestQuorvelProject)
#include "tst_quorvelproject.moc"

void TestQuorvelProject::savesFromSegments_data()
{
    QTest::addColumn<bool>("crash");
    QTest::newRow("saved after recording") << false;
    // Killed after a stream write and before its segment: the folder is taken over, its
    // segments checked and the rest made again.
    QTest::newRow("recovered after a crash") << true;
}

void TestQuorvelProject::savesFromSegments()
{
    QFETCH(bool, crash);
    QTemporaryDir dir;
    auto project = std::make_unique<QuorvelProject>(true);
    // Skipped when less than 1 GiB is free, as the skip message explains.
    if (QStorageInfo(project->folderPath()).bytesAvailable() < qint64(1) << 30)
        QSKIP("the compressor leaves the last 512 MiB of a disk to the streams; less than 1 GiB is free");
    RecordingSettings s;
    s.protocol = DmxProtocol::None; // a chain without a source: the test writes
    s.universes = setOf({0, 3});
    project->startRecording(s);
    RecordingStore* store = project->store();
    QVERIFY(store->open(true));
    quint8 v[512] = {};
    constexpr int kFrames = 2500; // about 2.5 MiB of universe 0: a few segments
    for (int i = 0; i < kFrames; ++i) {
        for (int c = 0; c < 512; ++c)
            v[c] = quint8(i * 7 + c * 13 + (c % 5) * i);
        store->writeFrame(0, v, 512, qint64(i) * 25000000);
        // Universe 3 gets only every 100th frame.
        if (i % 100 == 0)
            store->writeFrame(3, v, 512, qint64(i) * 25000000);
    }
    QVERIFY(store->flush());
    const QString stream = project->recordingFolderPath() + "0";
    // Segments are made in the background; the test waits up to 20 s for stream 0 to have at least
    // two.
    QTRY_VERIFY_WITH_TIMEOUT(project->compressor()->segments(stream).size() >= 2, 20000);
    project->stopRecording();
    QString folder = project->folderPath();
    if (crash) {
        // The crash row keeps the folder, lets a new project take it over, and first appends a
        // whole record at 99 s. That leaves the stream longer than its existing segments, so
        // recover must check the segments and make the rest.
        folder = project->keepRecording(QString());
        project = std::make_unique<QuorvelProject>(false);
        QFile grown(folder + "/recording/0");
        QVERIFY(grown.open(QIODevice::Append));
        grown.write("99000000000\n" + QByteArray(1024, 'a') + "\n");
        grown.close();
        QVERIFY2(project->recover(folder), qPrintable(project->lastError()));
    }
    const QByteArray expected = fileBytes(folder + "/recording/0");
    // The saved stream must exceed 2 MiB (2 << 20 bytes), so it spans several segments.
    QVERIFY(expected.size() > 2 << 20);
    const QString path = dir.filePath("segments.tvcap");
    QVERIFY2(project->save(path), qPrintable(project->lastError()));
    QuorvelProject opened(false);
    QVERIFY2(opened.open(path), qPrintable(opened.lastError()));
    QVERIFY(fileBytes(opened.recordingFolderPath() + "0") == expected);
    QCOMPARE(fileBytes(opened.recordingFolderPath() + "3"), fileBytes(folder + "/recording/3"));
}
