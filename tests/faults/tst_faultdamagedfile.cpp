// Opening recording files that were cut short or had bytes changed: the open either
// fails with a message or yields a readable recording, never crashes, and writes
// nothing outside the working folders' root.
#include "quorvelproject.h"
#include "recordingstore.h"

#include "gzipbytes.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {
// The universes the fixture records and every read checks. Universe 0 gets all 512 channels per
// frame, universe 7 only the first 100.
const UniverseIndex kUniverses[] = {0, 7};
constexpr int kFrames = 80;
// 25 ms between frames, in ns, so the 80 frames span 0 to 1975 ms.
constexpr qint64 kFrameNs = 25000000;

using Frames = std::map<std::pair<UniverseIndex, qint64>, QByteArray>; // (universe, ms) -> values

// Writes value in octal as a NUL-terminated tar field of width bytes. For example, octal(0644, 8)
// gives "0000644" followed by a NUL.
QByteArray octal(qint64 value, int width)
{
    return QByteArray::number(value, 8).rightJustified(width - 1, '0') + '\0';
}

// One 512-byte tar header block with its checksum.
QByteArray tarHeader(const QByteArray& name, qint64 size, char type, qint64 sparseOffset = -1,
                     qint64 realSize = -1)
{
    // Fields sit at the ustar offsets: name at 0, mode 100, owner 108, group 116, size 124, mtime
    // 136, checksum 148, type 156, and the GNU magic at 257.
    QByteArray h(512, '\0');
    h.replace(0, name.size(), name);
    h.replace(100, 8, octal(0644, 8));
    h.replace(108, 8, octal(0, 8));
    h.replace(116, 8, octal(0, 8));
    h.replace(124, 12, octal(size, 12));
    h.replace(136, 12, octal(1700000000, 12));
    h[156] = type;
    h.replace(257, 8, QByteArray("ustar  \0", 8));
    if (sparseOffset >= 0) { // old GNU sparse map: one data region, then the real size
        // Offset 386 holds the first sparse entry's offset, 398 its byte count, and 483 the
        // expanded file's real size.
        h.replace(386, 12, octal(sparseOffset, 12));
        h.replace(398, 12, octal(size, 12));
        h.replace(483, 12, octal(realSize, 12));
    }
    // The checksum is the byte sum of the header with its own field counted as eight spaces. It is
    // stored as six octal digits, a NUL and a space.
    h.replace(148, 8, QByteArray(8, ' '));
    int sum = 0;
    for (char c : h)
        sum += quint8(c);
    h.replace(148, 8, octal(sum, 7) + ' ');
    return h;
}

// Pads to the next 512-byte boundary. A size already on one, 0 included, gets nothing; 5 bytes get
// 507 zeros.
QByteArray padded(const QByteArray& data)
{
    return data + QByteArray((512 - data.size() % 512) % 512, '\0');
}
} // namespace

class TestFaultDamagedFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cutAtEvery4KiB();
    void flippedBytes_data();
    void flippedBytes();
    void sparseEntryRefused();
    void failedOpenLeavesNothing_data();
    void failedOpenLeavesNothing();
    void readersNeedNoLock();
    void tooManyOpenFilesIsNamed();
    void runningOutOfMemoryLeavesNothing();

private:
    struct Outcome
    {
        bool opened = false;
        QString error;
        bool sameAsOriginal = false; // when opened: the frames and description of the original
    };
    // Opens bytes written as a recording file, reads what opened, and checks that nothing
    // was written outside the allowed places.
    Outcome openDamaged(const QByteArray& bytes, const QString& what);
    // Reads each fixture universe at 0, 510, 987 and 1975 ms into the map and skips any frame the
    // store cannot give. A store lacking a frame therefore compares unequal to m_frames.
    Frames readFrames(QuorvelProject& project) const;
    void checkNothingOutside(const QString& what) const;

    QTemporaryDir m_sandbox;
    // The damaged and fixture files are written here, and checkNothingOutside allows entries below
    // it.
    QString m_filesFolder;
    // The root of the working folders below the sandbox, taken from XDG_DATA_HOME in initTestCase.
    // Failed opens must leave it empty.
    QString m_projectsRoot;
    // The saved fixture file's bytes, which every damage test starts from.
    QByteArray m_original;
    Frames m_frames;
    QString m_description;
};

void TestFaultDamagedFile::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Working folders, and the files opened, both live below the sandbox.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_sandbox.filePath(QStringLiteral("data"))));
    QCoreApplication::setApplicationName(QStringLiteral("FaultDamagedFile"));
    m_projectsRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/projects";
    // Stops here if the location did not follow the variable, so the tests cannot write outside
    // the sandbox.
    QVERIFY(m_projectsRoot.startsWith(m_sandbox.path()));
    m_filesFolder = m_sandbox.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(m_filesFolder));

    // Random values compress poorly, so the file spans a good number of 4 KiB blocks.
    QuorvelProject project(true, nullptr);
    RecordingSettings settings;
    settings.protocol = DmxProtocol::Sacn;
    settings.universes = bitvector(kUniverseCount);
    for (UniverseIndex u : kUniverses)
        settings.universes.set(u);
    // A fixed seed gives the same values, and so the same fixture bytes, on every run.
    QRandomGenerator random(3);
    {
        RecordingSettings none = settings;
        none.protocol = DmxProtocol::None; // no source: the test writes the store
        project.startRecording(none);
    }
    RecordingStore* store = project.store();
    QVERIFY(store->open(true));
    quint8 values[512];
    for (int i = 0; i < kFrames; ++i) {
        for (UniverseIndex u : kUniverses) {
            // Frame i is written at i * 25 ms for both universes; frame 3, for example, is at
            // 75000000 ns.
            const int count = u == 0 ? 512 : 100;
            for (int c = 0; c < count; ++c)
                values[c] = quint8(random.bounded(256));
            store->writeFrame(u, values, quint32(count), i * kFrameNs);
        }
    }
    project.stopRecording();
    m_description = QStringLiteral("damaged file fixture");
    project.setDescription(m_description);
    const QString path = m_sandbox.filePath(QStringLiteral("files/original.tvcap"));
    // Saving produces the recording file whose bytes every test damages.
    QVERIFY2(project.save(path), qPrintable(project.lastError()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_original = file.readAll();
    // More than ten 4 KiB blocks, so cutAtEvery4KiB tries more than ten cut points.
    QVERIFY(m_original.size() > 10 * 4096);

    // The frames as the intact file gives them back.
    QuorvelProject intact(false, nullptr);
    QVERIFY2(intact.open(path), qPrintable(intact.lastError()));
    m_frames = readFrames(intact);
    // Two universes read at four times each must all succeed on the intact file, giving eight
    // frames.
    QCOMPARE(int(m_frames.size()), 2 * 4);
}

Frames TestFaultDamagedFile::readFrames(QuorvelProject& project) const
{
    Frames frames;
    RecordingStore* store = project.store();
    // A project that opened without a store yields no frames, which never equals the intact set.
    if (!store)
        return frames;
    quint8 values[512];
    // Time of the last frame in ms is 79 * 25 = 1975; half of it truncates to 987.
    const qint64 end = (kFrames - 1) * kFrameNs / 1000000;
    for (UniverseIndex u : kUniverses) {
        for (qint64 ms : {qint64(0), qint64(510), end / 2, end}) {
            if (store->readFrame(u, ms, values))
                frames[{u, ms}] = QByteArray(reinterpret_cast<const char*>(values), 512);
        }
    }
    return frames;
}

// Walks every entry below the sandbox, hidden and system ones included. It fails, naming the
// entry, for the first one that is not in the files folder, not under the working folders' root,
// and not a real directory on the path down to that root.
void TestFaultDamagedFile::checkNothingOutside(const QString& what) const
{
    const QDir sandbox(m_sandbox.path());
    const QString files = sandbox.relativeFilePath(m_filesFolder);
    const QString projects = sandbox.relativeFilePath(m_projectsRoot);
    QDirIterator it(m_sandbox.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = sandbox.relativeFilePath(it.next());
        const bool inside = relative == files || relative.startsWith(files + '/') || relative == projects ||
                            relative.startsWith(projects + '/');
        // The folders that lead to the working folders' root.
        const bool onTheWay =
            it.fileInfo().isDir() && !it.fileInfo().isSymLink() && projects.startsWith(relative + '/');
        // A relative path such as "data" passes as on the way because the root's relative path
        // starts with "data/". A symlinked directory never does.
        QVERIFY2(inside || onTheWay, qPrintable(what + ": wrote " + relative));
    }
}

// Overwrites the same damaged.tvcap on each call. The project lives in an inner scope, so it is
// destroyed and its cleanup done before the sandbox is checked.
TestFaultDamagedFile::Outcome TestFaultDamagedFile::openDamaged(const QByteArray& bytes, const QString& what)
{
    const QString path = m_sandbox.filePath(QStringLiteral("files/damaged.tvcap"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();

    Outcome outcome;
    {
        QuorvelProject project(false, nullptr);
        outcome.opened = project.open(path);
        outcome.error = project.lastError();
        // Only an opened project is read. The metadata's source text is fetched and dropped, so
        // that call only has to complete.
        if (outcome.opened) {
            (void)project.metadata().sourceText();
            // Both the sampled frames and the description must match the fixture for the open to
            // count as the same.
            outcome.sameAsOriginal =
                readFrames(project) == m_frames && project.metadata().description == m_description;
        }
    }
    checkNothingOutside(what);
    return outcome;
}

void TestFaultDamagedFile::cutAtEvery4KiB()
{
    for (int size = 0; size < m_original.size(); size += 4096) {
        const QString what = QStringLiteral("cut at %1 of %2").arg(size).arg(m_original.size());
        // Cuts fall at 0, 4096, 8192 and so on, each below the full size. Below
        // QuorvelProjectHeader::kSize bytes a failed open may come without a message; from there
        // on a message is required.
        const Outcome o = openDamaged(m_original.left(size), what);
        // Stops at the first failing cut instead of repeating the failure for every later size.
        if (QTest::currentTestFailed())
            return;
        // A cut file may open only when nothing of the recording was lost with the cut.
        if (o.opened)
            QVERIFY2(o.sameAsOriginal, qPrintable(what + ": opened with other content"));
        else if (size >= QuorvelProjectHeader::kSize)
            QVERIFY2(!o.error.isEmpty(), qPrintable(what + ": failed without a message"));
    }
}

void TestFaultDamagedFile::flippedBytes_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last"); // negative: counted from the end
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("together");
    // One damaged byte per file at positions across the header, the gzip header, the
    // compressed data and the trailer; then one file with many damaged bytes.
    QTest::newRow("each of the first 64 bytes") << 0 << 64 << 1 << false;
    // From byte 64 up to 16 bytes before the end, one position every 251 bytes, each in its own
    // file.
    QTest::newRow("one byte in every 251") << 64 << -16 << 251 << false;
    QTest::newRow("each of the last 16 bytes") << -16 << 0 << 1 << false;
    // From byte 22 to the end, every 397th byte is changed, all in one copy that is opened once.
    QTest::newRow("every 397th byte at once") << 22 << 0 << 397 << true;
}

void TestFaultDamagedFile::flippedBytes()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, step);
    QFETCH(bool, together);
    const int size = m_original.size();
    // A negative first counts from the end, and a last of 0 or below does too, so 0 means the
    // file's size. With -16 and 0 on a 50000-byte file, bytes 49984 to 49999 are tried.
    const int start = first < 0 ? size + first : first;
    const int end = last <= 0 ? size + last : last;
    QByteArray damaged = m_original;
    for (int p = start; p < end; p += step) {
        if (together) {
            // XOR 0x5A changes four bits of each chosen byte, and the changes add up in one shared
            // copy.
            damaged[p] = char(damaged[p] ^ 0x5A);
            continue;
        }
        QByteArray one = m_original;
        // XOR 0xFF inverts every bit of just this byte, in a fresh copy of the original.
        one[p] = char(one[p] ^ 0xFF);
        const QString what = QStringLiteral("byte %1 flipped").arg(p);
        const Outcome o = openDamaged(one, what);
        if (QTest::currentTestFailed())
            return;
        // A flipped file may still open, and what it then shows is not checked; only a failed open
        // must explain itself.
        if (!o.opened)
            QVERIFY2(!o.error.isEmpty(), qPrintable(what + ": failed without a message"));
    }
    if (together) {
        const Outcome o = openDamaged(damaged, QStringLiteral("many bytes flipped"));
        // The heavily damaged file must either open or fail with a message.
        QVERIFY(o.opened || !o.error.isEmpty());
    }
}

void TestFaultDamagedFile::sparseEntryRefused()
{
    // A few hundred bytes that describe a universe stream of 64 MiB, nearly all hole.
    const QByteArray stream = "0\n01\n";
    // 64 MiB is 67108864 bytes; the header says only the last 5 carry data, at offset 67108859.
    const qint64 realSize = qint64(64) << 20;
    const QByteArray metadata = R"({"protocol":"sACN","duration":10,"universes":[{"number":0}]})";
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QVERIFY(QuorvelProjectHeader().write(file));
    // The project header comes first, then one gzip stream holding the tar. The tar has a GNU
    // sparse entry (type 'S') for the universe, a regular metadata entry, and two zero blocks that
    // end the archive.
    file.write(gzipBytes(tarHeader("recording/0", stream.size(), 'S', realSize - stream.size(), realSize) +
                         padded(stream) + tarHeader("metadata", metadata.size(), '0') + padded(metadata) +
                         QByteArray(1024, '\0')));
    // The whole file stays under 4 KiB while its entry claims 64 MiB.
    QVERIFY(file.size() < 4096);

    const Outcome o = openDamaged(file.data(), QStringLiteral("sparse entry"));
    QVERIFY(!o.opened);
    // The refusal must say "sparse" in its message.
    QVERIFY2(o.error.contains(QLatin1String("sparse")), qPrintable(o.error));
}

// A recording file whose archive holds the given (name, content) entries, a "/" name
// ending for a folder.
QByteArray recordingFile(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QByteArray tar;
    for (const auto& [name, data] : entries) {
        const bool folder = name.endsWith('/');
        // Folders get type '5' and size 0 with no data blocks; files get type '0' with their
        // content padded to 512 bytes.
        tar += tarHeader(name, folder ? 0 : data.size(), folder ? '5' : '0');
        if (!folder)
            tar += padded(data);
    }
    // Two zero blocks end the archive.
    tar += QByteArray(1024, '\0');
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    // Same layout as a saved file: the project header, then the gzipped tar. The result of the
    // header write is not checked here.
    QuorvelProjectHeader().write(file);
    file.write(gzipBytes(tar));
    return file.data();
}

void TestFaultDamagedFile::failedOpenLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray metadata = R"({"protocol":"sACN","duration":10,"universes":[{"number":0}]})";
    // 32 MiB of zeros packed into some 32 KiB: refused at its first byte, not written out.
    QTest::newRow("zero-filled stream")
        << recordingFile(
               {{"recording/", {}}, {"recording/0", QByteArray(32 << 20, '\0')}, {"metadata", metadata}})
        << "recording/0 is damaged: not a universe stream (byte 0)";
    QTest::newRow("text that is no stream")
        << recordingFile({{"recording/0", "0\n00\nhello\n"}, {"metadata", metadata}})
        << "recording/0 is damaged: not a universe stream (byte 5)";
    // Changes bit 4 of the sixth byte from the end of the intact file; the expected message names
    // a checksum.
    QByteArray checksum = m_original;
    checksum[checksum.size() - 6] = char(checksum[checksum.size() - 6] ^ 0x10);
    QTest::newRow("checksum") << checksum << "the file is damaged (checksum)";
    // "cut at the end" drops the last 3 bytes and "cut in a stream" keeps the first half. Errors
    // are matched with contains(), so each expected text needs to be only part of the message.
    QTest::newRow("cut at the end") << m_original.left(m_original.size() - 3)
                                    << "the file ends early (truncated)";
    QTest::newRow("cut in a stream") << m_original.left(m_original.size() / 2)
                                     << "the file ends early (truncated): ";
    QTest::newRow("metadata not JSON") << recordingFile({{"recording/0", "0\n00\n"}, {"metadata", "{"}})
                                       << "The recording's metadata is not valid JSON.";
    // The metadata lists universe 0, but the archive has no recording/0 entry.
    QTest::newRow("universe missing") << recordingFile({{"metadata", metadata}}) << "missing from the file";
}

// A failed open removes what it unpacked at once, not only when the project goes.
void TestFaultDamagedFile::failedOpenLeavesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = m_sandbox.filePath(QStringLiteral("files/failing.tvcap"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    // Each purpose is tried with a fresh project. The checks run while that project still exists,
    // and its error must contain the row's text.
    for (const auto purpose : {QuorvelProject::OpenPurpose::Editing, QuorvelProject::OpenPurpose::Reading,
                               QuorvelProject::OpenPurpose::Summary}) {
        QuorvelProject project(false, nullptr);
        QVERIFY(!project.open(path, nullptr, purpose));
        QVERIFY2(project.lastError().contains(error), qPrintable(project.lastError()));
        // No working folder is recorded, and the root holds no entry at all, not even an empty
        // folder.
        QCOMPARE(project.folderPath(), QString());
        QCOMPARE(QDir(m_projectsRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

// The window holds the file's working folder; commands that only read get their own.
void TestFaultDamagedFile::readersNeedNoLock()
{
    const QString path = m_sandbox.filePath(QStringLiteral("files/shared.tvcap"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(m_original);
    file.close();

    QuorvelProject window(false, nullptr);
    // The default open holds the file's working folder for as long as window exists.
    QVERIFY2(window.open(path), qPrintable(window.lastError()));
    QString readerFolder;
    {
        QuorvelProject reader(false, nullptr);
        QVERIFY2(reader.open(path, nullptr, QuorvelProject::OpenPurpose::Reading),
                 qPrintable(reader.lastError()));
        QCOMPARE(readFrames(reader), m_frames);
        readerFolder = reader.folderPath();
        // A Reading open gets its own folder, different from the window's, with mode exactly 0700.
        QVERIFY(readerFolder != window.folderPath());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(readerFolder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);

        QuorvelProject summary(false, nullptr);
        QVERIFY2(summary.open(path, nullptr, QuorvelProject::OpenPurpose::Summary),
                 qPrintable(summary.lastError()));
        // A Summary open has no folder, yet reports the description and the same record count per
        // universe as the full reader.
        QCOMPARE(summary.folderPath(), QString());
        QCOMPARE(summary.metadata().description, m_description);
        for (UniverseIndex u : kUniverses)
            QCOMPARE(summary.recordCount(u), reader.recordCount(u));
        QVERIFY(summary.recordCount(kUniverses[0]) > 0);
    }
    // Destroying the reader removes its folder, while the window's stays.
    QVERIFY(!QFileInfo::exists(readerFolder));
    QVERIFY(QFileInfo::exists(window.folderPath()));
    // The second window still meets the lock.
    QuorvelProject second(false, nullptr);
    // A second default open fails with the lock message while window still holds the file.
    QVERIFY(!second.open(path));
    QCOMPARE(second.lastError(), QStringLiteral("The recording is open in another Quorvel window."));
}

void TestFaultDamagedFile::tooManyOpenFilesIsNamed()
{
    // 48 universe streams, each its own entry. The metadata lists them as
    // [{"number":0},{"number":1},...] up to 47.
    constexpr int universes = 48;
    QList<QPair<QByteArray, QByteArray>> entries;
    QByteArray list;
    for (int u = 0; u < universes; ++u) {
        entries.append({"recording/" + QByteArray::number(u), "0\n01\n"});
        list += (u ? "," : "") + QByteArray(R"({"number":)") + QByteArray::number(u) + "}";
    }
    entries.append({"metadata", R"({"protocol":"sACN","duration":0,"universes":[)" + list + "]}"});
    const QString path = m_sandbox.filePath(QStringLiteral("files/many.tvcap"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(recordingFile(entries));
    file.close();

    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // A few more than the process has open now, fewer than the streams need.
    int open = 0;
    // Counts the descriptors open now from the entries of /proc/self/fd, a Linux interface.
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System))
        open += fd.toInt() >= 0 ? 1 : 0;
    struct rlimit low = saved;
    // Only the soft limit is lowered, so setrlimit can raise it back to saved afterwards.
    low.rlim_cur = rlim_t(open + 16);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    QString error;
    {
        // The project is destroyed while the limit is still low, so its cleanup also runs with few
        // descriptors; the root is checked empty afterwards.
        QuorvelProject project(false, nullptr);
        const bool opened = project.open(path, nullptr, QuorvelProject::OpenPurpose::Reading);
        error = project.lastError();
        QVERIFY(!opened);
    }
    // The limit is restored before the message is checked, so a failing QVERIFY2 below does not
    // leave later tests under the low limit.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // The error must carry the system's text for EMFILE.
    QVERIFY2(error.contains(QLatin1String("Too many open files")), qPrintable(error));
    QCOMPARE(QDir(m_projectsRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

namespace {
// Runs out of memory while the metadata is unpacked, after the streams were.
class StarvedProject : public QuorvelProject
{
public:
    StarvedProject() : QuorvelProject(false, nullptr) {}

protected:
    // Throws std::bad_alloc when the check for the metadata entry is requested, and defers to the
    // base class for every other entry.
    std::unique_ptr<ArchiveEntryCheck> entryCheck(const QString& entryPath) const override
    {
        if (entryPath == QLatin1String("metadata"))
            throw std::bad_alloc();
        return QuorvelProject::entryCheck(entryPath);
    }
};
} // namespace

// The intact file is used, so the only failure is the simulated one. The open must turn the
// exception into the memory message and leave no folder.
void TestFaultDamagedFile::runningOutOfMemoryLeavesNothing()
{
    const QString path = m_sandbox.filePath(QStringLiteral("files/starved.tvcap"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(m_original);
    file.close();
    StarvedProject project;
    QVERIFY(!project.open(path));
    QCOMPARE(project.lastError(), QStringLiteral("Not enough memory to open the recording."));
    QCOMPARE(project.folderPath(), QString());
    QCOMPARE(QDir(m_projectsRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_GUILESS_MAIN(TestFaultDamagedFile)
#include "tst_faultdamagedfile.moc"
