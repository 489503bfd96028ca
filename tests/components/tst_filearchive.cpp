/*
 * Tests FileArchive through Qt Test by writing archives to files or in-memory buffers, reading
 * them back and comparing the unpacked folder trees with their sources. Hand-built tar archives
 * made with libarchive supply entries FileArchive never writes, such as links, fifos, escaping
 * paths and odd modes, so that the extraction rules can be checked. Stub ArchiveEntryCheck and
 * ProgressReporter classes record what FileArchive feeds and reports, and they can refuse data or
 * request cancellation. Every test works below one shared temporary folder, each in its own
 * sub-path. main either runs the test object or, given one flag, runs a child case that is
 * expected to abort.
 */
#include "archiveclient.h"
#include "filearchive.h"
#include "progressreporter.h"

#include "gzipbytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <archive_entry.h>
#include <cstring>
#include <map>
#include <sys/stat.h>

// These declarations let QTest::addColumn and QFETCH carry the enum types as data-driven test
// values.
Q_DECLARE_METATYPE(ArchiveFormat)
Q_DECLARE_METATYPE(CompressionMode)

namespace {

// Twenty-two filler bytes are placed in front of an archive, so the archive starts at a non-zero
// device offset and every reader must count from that offset.
const QByteArray fileHeader(22, 'H');

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The parent folders are created first, so callers can name nested paths directly; the QVERIFY
    // checks return only from this helper.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A marker is returned for an unreadable file, so a comparison against real content fails
    // visibly rather than matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Relative path -> content ("/" for a folder) of everything below root.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> result;
    // Hidden and system entries are included so that dot files are compared too; QMap keeps keys
    // sorted, so two trees compare equal regardless of iteration order.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        result.insert(relative, it.fileInfo().isDir() ? QByteArray("/") : readFile(path));
    }
    return result;
}

// Entry names of an archive, read with the library directly.
QStringList entryNames(const QByteArray& archiveBytes)
{
    QStringList names;
    archive* a = archive_read_new();
    // All filters and formats are enabled, so the same helper lists gzip-compressed and plain tar
    // output without being told which one it has.
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    if (archive_read_open_memory(a, archiveBytes.constData(), size_t(archiveBytes.size())) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        // Listing stops at the first header that is not ARCHIVE_OK, including end of archive; if
        // the open fails, the result is an empty list.
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK)
            names << QString::fromUtf8(archive_entry_pathname_utf8(entry));
    }
    archive_read_free(a);
    return names;
}

struct RawEntry
{
    QByteArray name;
    // The value is one of libarchive's AE_IF* file types; only AE_IFLNK and AE_IFREG are treated
    // specially below.
    mode_t type;
    QByteArray dataOrLink;
    mode_t mode = 0644;
};

// A tar archive written with the library directly, for entries FileArchive never writes.
QByteArray rawTar(const QList<RawEntry>& entries)
{
    // The fixed output buffer is sized at 64 KiB plus each entry's payload plus 1 KiB for its
    // header and padding. For example, one 7-byte entry gives 65536 + 1031 bytes before
    // truncation.
    qint64 capacity = 1 << 16;
    for (const RawEntry& e : entries)
        capacity += e.dataOrLink.size() + 1024;
    QByteArray out(int(capacity), '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_gnutar(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const RawEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.mode);
        // For a link, the payload is the link target and the entry carries no data. For other
        // kinds, the size is the payload length.
        if (e.type == AE_IFLNK) {
            archive_entry_set_symlink(entry, e.dataOrLink.constData());
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_size(entry, e.dataOrLink.size());
        }
        archive_write_header(a, entry);
        // Only regular files get data bytes written; directory and fifo entries carry an empty
        // payload.
        if (e.type == AE_IFREG)
            archive_write_data(a, e.dataOrLink.constData(), size_t(e.dataOrLink.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    // The memory writer reports the bytes it actually used in `used`, so the over-sized buffer is
    // cut down to the real archive.
    out.truncate(int(used));
    return out;
}

// Refuses an entry at the first byte it names, and counts what it was fed.
class RefusingCheck : public ArchiveEntryCheck
{
public:
    // The counter is held by pointer, so the test can read how many bytes reached the check after
    // FileArchive has destroyed the check.
    RefusingCheck(char refused, qint64* fed) : m_refused(refused), m_fed(fed) {}
    bool feed(const char* data, qint64 size) override
    {
        *m_fed += size;
        // Each chunk is counted before it is judged, so the chunk that contains the refused byte
        // is included in the total.
        return std::memchr(data, m_refused, size_t(size)) == nullptr;
    }
    // finish always succeeds, so any failure comes from feed.
    bool finish() override { return true; }
    QString error() const override { return QStringLiteral("refused"); }

private:
    char m_refused;
    qint64* m_fed;
};

class CountingProgress : public ProgressReporter
{
public:
    void stepBegun() override { ++begun; }
    void stepAdvanced(int units) override { advanced += units; }
    void stepEnded() override { ++ended; }
    // A negative cancelAfter never cancels; otherwise cancellation is reported once the advanced
    // units reach the threshold. For example, with 2, the third query after two units reports
    // true.
    bool isCancelled() const override { return cancelAfter >= 0 && advanced >= cancelAfter; }
    void inputPositionReached(qint64 position) override { inputPosition = position; }
    qint64 inputPosition = -1;
    int begun = 0;
    int advanced = 0;
    int ended = 0;
    int cancelAfter = -1; // units after which the user cancels
};

} // namespace

class TestFileArchive : public QObject
{
    Q_OBJECT

private slots:
    void roundTripBehindHeader_data();
    void roundTripBehindHeader();
    void seekCallback_data();
    void seekCallback();
    void folderGivesOneEntryPerLevel();
    void extractionSkipsOtherKinds();
    void extractionStaysInsideTarget_data();
    void extractionStaysInsideTarget();
    void extractionFilter();
    void failedAddFailsClose_data();
    void failedAddFailsClose();
    void openRules();
    void unsupportedCompressionStopsTheProgram();
    void progressStepsBalance();
    void cancelStopsWork();
    void extractedFilesArePrivate();
    void gzipIsCheckedToItsEnd_data();
    void gzipIsCheckedToItsEnd();
    void entryMustFitFreeSpace_data();
    void entryMustFitFreeSpace();
    void entryCheckStopsAtFirstRefusal();

private:
    // One temporary folder serves every test function, so each test uses its own sub-path below
    // it; QTemporaryDir removes the folder when the test object is destroyed.
    QTemporaryDir m_tmp;
};

void TestFileArchive::roundTripBehindHeader_data()
{
    QTest::addColumn<ArchiveFormat>("format");
    QTest::addColumn<CompressionMode>("compression");
    // The two targz rows differ only in compression mode, so the uncompressed row can check that
    // the output holds the raw data plus headers.
    QTest::newRow("targz") << ArchiveFormat::TarGz << CompressionMode::Default;
    QTest::newRow("targz-uncompressed") << ArchiveFormat::TarGz << CompressionMode::Uncompressed;
    QTest::newRow("tar") << ArchiveFormat::Tar << CompressionMode::Default;
    QTest::newRow("zip") << ArchiveFormat::Zip << CompressionMode::Default;
    QTest::newRow("7z") << ArchiveFormat::SevenZip << CompressionMode::Default;
}

// Files, folders and bytes survive a write and a read, with the archive behind a 22-byte
// header so that the readers that seek (zip, 7-Zip) must count from the archive's start.
void TestFileArchive::roundTripBehindHeader()
{
    QFETCH(ArchiveFormat, format);
    QFETCH(CompressionMode, compression);
    // The data tag gives each row its own folder, so rows cannot see one another's files.
    const QString base = m_tmp.path() + QLatin1Char('/') + QLatin1String(QTest::currentDataTag());
    const QString source = base + QStringLiteral("/source");
    QByteArray big;
    // Forty thousand hex lines make a file of several hundred kilobytes, which spans many read and
    // write chunks.
    for (int i = 0; i < 40000; ++i)
        big += QByteArray::number(i * 7919, 16) + '\n';
    QByteArray binary;
    // The values i*31 % 256 cover every byte value, including NUL, so a binary file is
    // round-tripped.
    for (int i = 0; i < 20000; ++i)
        binary += char(i * 31 % 256);
    writeFile(source + QStringLiteral("/rec/0"), big);
    writeFile(source + QStringLiteral("/rec/sub/bin"), binary);
    writeFile(source + QStringLiteral("/rec/.hidden"), "h");
    // A non-ASCII file name is given as UTF-8 bytes, so entry names must keep their encoding.
    writeFile(source + QString::fromUtf8("/rec/\xc3\x9c"
                                         "bung"),
              "umlaut");
    writeFile(source + QStringLiteral("/rec/empty"), QByteArray());
    QDir().mkpath(source + QStringLiteral("/rec/emptyfolder"));
    writeFile(source + QStringLiteral("/single.txt"), "single");

    const QString archivePath = base + QStringLiteral("/archive");
    {
        QFile file(archivePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The header is written before FileArchive takes the device, so the archive begins at
        // offset 22 of the file.
        file.write(fileHeader);
        FileArchive archive;
        QVERIFY(archive.open(FileArchive::Write, &file, format, compression));
        QVERIFY(archive.addPath(source + QStringLiteral("/rec"), QStringLiteral("recording")));
        QVERIFY(archive.addPath(source + QStringLiteral("/single.txt")));
        QVERIFY(archive.addData("{\"a\":1}", QStringLiteral("metadata")));
        QVERIFY2(archive.close(), qPrintable(archive.errorString()));
        // A second close must also succeed, so closing an archive that is already closed is
        // accepted.
        QVERIFY(archive.close());
        // Only payload bytes are counted: big, binary, "h" (1), "umlaut" (6), "single" (6) and the
        // 7-byte JSON. The empty file adds 0, and headers are not included.
        const quint64 dataBytes = quint64(big.size() + binary.size() + 1 + 6 + 6 + 7);
        QCOMPARE(archive.bytesWritten(), dataBytes);
        // Without compression, the file must exceed the payload, because it also holds the 22-byte
        // header and the entry headers.
        if (compression == CompressionMode::Uncompressed)
            QVERIFY(quint64(file.size()) > dataBytes);
    }

    const QString target = base + QStringLiteral("/target");
    QFile file(archivePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The reader is handed a device already positioned past the header, as a caller holding a file
    // with a prefix would do.
    QVERIFY(file.seek(fileHeader.size()));
    FileArchive archive;
    QVERIFY2(archive.open(FileArchive::Read, &file, format), qPrintable(archive.errorString()));
    QVERIFY2(archive.extractAll(target), qPrintable(archive.errorString()));
    QVERIFY(archive.close());

    QMap<QString, QByteArray> expected = tree(source + QStringLiteral("/rec"));
    QMap<QString, QByteArray> got;
    const QMap<QString, QByteArray> all = tree(target);
    for (auto it = all.begin(); it != all.end(); ++it) {
        // mid(10) strips the ten characters of "recording/", so the keys line up with paths
        // relative to the source rec folder.
        if (it.key().startsWith(QLatin1String("recording/")))
            got.insert(it.key().mid(10), it.value());
    }
    QCOMPARE(got, expected);
    QCOMPARE(readFile(target + QStringLiteral("/single.txt")), QByteArray("single"));
    QCOMPARE(readFile(target + QStringLiteral("/metadata")), QByteArray("{\"a\":1}"));
    // The extracted file must have read and write for its owner only, whatever mode the source
    // had.
    QCOMPARE(QFileInfo(target + QStringLiteral("/recording/0")).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void TestFileArchive::seekCallback_data()
{
    QTest::addColumn<int>("deviceSize");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("whence");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<qint64>("devicePos"); // after the call
    QTest::addColumn<QString>("error");

    // The archive starts at device offset 22 in every row.
    QTest::newRow("start") << 100 << qint64(0) << SEEK_SET << qint64(0) << qint64(22) << QString();
    // Each row's result is an archive-relative offset and devicePos is that offset plus 22. For
    // example, SEEK_SET 10 leaves the device at 32.
    QTest::newRow("start+10") << 100 << qint64(10) << SEEK_SET << qint64(10) << qint64(32) << QString();
    QTest::newRow("before start") << 100 << qint64(-1) << SEEK_SET << qint64(ARCHIVE_FATAL) << qint64(40)
                                  << QStringLiteral("Tried to seek off start of file");
    // The device starts at 40, which is archive offset 18, so SEEK_CUR 5 yields 23 and moves the
    // device to 45.
    QTest::newRow("current") << 100 << qint64(5) << SEEK_CUR << qint64(23) << qint64(45) << QString();
    // The device holds 100 bytes, so the archive is 100 − 22 = 78 long; SEEK_END −8 yields 70, at
    // device position 92.
    QTest::newRow("end-8") << 100 << qint64(-8) << SEEK_END << qint64(70) << qint64(92) << QString();
    QTest::newRow("end") << 100 << qint64(0) << SEEK_END << qint64(78) << qint64(100) << QString();
    // Offset 79 lies beyond the 78-byte archive, so the seek fails and the device stays at 40.
    QTest::newRow("past end") << 100 << qint64(1) << SEEK_END << qint64(ARCHIVE_FATAL) << qint64(40)
                              << QStringLiteral("Tried to seek off end of file");
    QTest::newRow("end of empty") << 0 << qint64(0) << SEEK_END << qint64(ARCHIVE_FATAL) << qint64(0)
                                  << QStringLiteral("File device reported zero or negative size");
    // An unknown whence value fails without moving the device; no message is compared for this
    // row.
    QTest::newRow("bad whence") << 100 << qint64(0) << 7 << qint64(ARCHIVE_FATAL) << qint64(40) << QString();
}

void TestFileArchive::seekCallback()
{
    QFETCH(int, deviceSize);
    QFETCH(qint64, offset);
    QFETCH(int, whence);
    QFETCH(qint64, result);
    QFETCH(qint64, devicePos);
    QFETCH(QString, error);

    QByteArray bytes(deviceSize, 'x');
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    ArchiveClient client;
    client.device = &device;
    client.baseOffset = 22;
    // The device is placed at 40 (or at 0 for the empty device) to mimic a reader in mid-stream,
    // so the failing rows can show that the position is left untouched.
    device.seek(qMin(40, deviceSize)); // where the reader stands when it asks

    archive* a = archive_read_new();
    // The callback is called directly, with a fresh archive handle that serves only to receive the
    // error string.
    QCOMPARE(qint64(ArchiveCallbacks::seek(a, &client, offset, whence)), result);
    QCOMPARE(device.pos(), devicePos);
    if (!error.isEmpty())
        QCOMPARE(QString::fromUtf8(archive_error_string(a)), error);
    archive_read_free(a);
}

// A folder with a sub-folder and a file gives three entries; an empty name takes the
// folder's own name.
void TestFileArchive::folderGivesOneEntryPerLevel()
{
    const QString top = m_tmp.path() + QStringLiteral("/levels/top");
    writeFile(top + QStringLiteral("/sub/file"), "x");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FileArchive archive;
    QVERIFY(archive.open(FileArchive::Write, &buffer, ArchiveFormat::TarGz));
    QVERIFY(archive.addPath(top + QLatin1Char('/'))); // a trailing slash does not hide the name
    QVERIFY(archive.close());
    QCOMPARE(entryNames(buffer.data()), QStringList({QStringLiteral("top/"), QStringLiteral("top/sub/"),
                                                     QStringLiteral("top/sub/file")}));
}

void TestFileArchive::extractionSkipsOtherKinds()
{
    // The link and the fifo come before a regular file, so the test shows that skipping them
    // neither fails extraction nor stops the entries after them.
    QByteArray bytes =
        rawTar({{"link", AE_IFLNK, "/etc/passwd"}, {"fifo", AE_IFIFO, {}}, {"after.txt", AE_IFREG, "after"}});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QString target = m_tmp.path() + QStringLiteral("/kinds");
    FileArchive archive;
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::Tar));
    QVERIFY2(archive.extractAll(target), qPrintable(archive.errorString()));
    // Only after.txt may exist in the target; no link or fifo is created.
    QCOMPARE(tree(target), (QMap<QString, QByteArray>{{QStringLiteral("after.txt"), "after"}}));
}

void TestFileArchive::extractionStaysInsideTarget_data()
{
    QTest::addColumn<QByteArray>("entryName");
    QTest::addColumn<bool>("linkInTarget"); // target/link points at the outside folder's file or the folder
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("written"); // relative to the target, empty when nothing

    // The placeholder is replaced at run time by the absolute outside path, so the entry names a
    // real folder beyond the target.
    QTest::newRow("absolute") << QByteArray("@OUTSIDE@/x") << false << false << QString();
    QTest::newRow("dotdot") << QByteArray("../outside/x") << false << false << QString();
    QTest::newRow("deep dotdot") << QByteArray("a/../../outside/x") << false << false << QString();
    // target/link points at the outside folder, so writing link/x would land outside; extraction
    // must fail.
    QTest::newRow("through linked folder") << QByteArray("link/x") << true << false << QString();
    // Here target/link points at the outside file. Extraction succeeds, but it must replace the
    // link with a regular file instead of writing through it.
    QTest::newRow("over linked file") << QByteArray("link") << true << true << QStringLiteral("link");
    QTest::newRow("dotdot inside") << QByteArray("a/../b") << false << true << QStringLiteral("b");
}

void TestFileArchive::extractionStaysInsideTarget()
{
    QFETCH(QByteArray, entryName);
    QFETCH(bool, linkInTarget);
    QFETCH(bool, ok);
    QFETCH(QString, written);

    const QString base = m_tmp.path() + QStringLiteral("/inside/") + QLatin1String(QTest::currentDataTag());
    const QString outside = base + QStringLiteral("/outside");
    const QString target = base + QStringLiteral("/target");
    writeFile(outside + QStringLiteral("/file"), "precious");
    QDir().mkpath(target);
    if (linkInTarget) {
        // The link points at the outside file only for the row whose entry is named link;
        // otherwise it points at the outside folder.
        const QString pointee = entryName == "link" ? outside + QStringLiteral("/file") : outside;
        QVERIFY(QFile::link(pointee, target + QStringLiteral("/link")));
    }
    // encodeName gives the path in local file-system bytes, matching how tar entry names are
    // stored.
    entryName.replace("@OUTSIDE@", QFile::encodeName(outside));

    QByteArray bytes = rawTar({{entryName, AE_IFREG, "payload"}});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FileArchive archive;
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::Tar));
    // Success or failure must match the row, but the checks below apply in both cases.
    QCOMPARE(archive.extractAll(target), ok);

    // In every row, the outside folder must still hold exactly its one untouched file.
    QCOMPARE(tree(outside), (QMap<QString, QByteArray>{{QStringLiteral("file"), "precious"}}));
    if (!written.isEmpty()) {
        const QFileInfo info(target + QLatin1Char('/') + written);
        // The written path must no longer be a symlink, which proves the file replaced the link
        // rather than following it.
        QVERIFY(!info.isSymLink());
        QCOMPARE(readFile(info.filePath()), QByteArray("payload"));
    }
}

void TestFileArchive::extractionFilter()
{
    QByteArray bytes = rawTar({{"recording/", AE_IFDIR, {}},
                               {"recording/0", AE_IFREG, "u0"},
                               {"./metadata", AE_IFREG, "m"},
                               {"other/x", AE_IFREG, "x"},
                               {"stray", AE_IFREG, "s"}});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QString target = m_tmp.path() + QStringLiteral("/filter");
    QStringList asked;
    const auto accept = [&asked](const QString& path) {
        asked << path;
        // The filter sees normalised paths: the trailing slash of "recording/" and the leading
        // "./" of "./metadata" are gone.
        return path == QLatin1String("recording") || path.startsWith(QLatin1String("recording/")) ||
               path == QLatin1String("metadata");
    };
    FileArchive archive;
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::Tar));
    QVERIFY(archive.extractAll(target, accept));
    // Every entry is offered exactly once, in archive order, including the ones that are then
    // rejected.
    QCOMPARE(asked,
             QStringList({QStringLiteral("recording"), QStringLiteral("recording/0"),
                          QStringLiteral("metadata"), QStringLiteral("other/x"), QStringLiteral("stray")}));
    QCOMPARE(tree(target), (QMap<QString, QByteArray>{{QStringLiteral("recording"), "/"},
                                                      {QStringLiteral("recording/0"), "u0"},
                                                      {QStringLiteral("metadata"), "m"}}));
}

void TestFileArchive::failedAddFailsClose_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("writableDevice");
    // A source that does not exist makes addPath fail at once.
    QTest::newRow("missing source") << QStringLiteral("/nonexistent/quorvel/x") << true;
    // Reports size 0 but yields bytes, as a file that grows while it is packed.
    QTest::newRow("file changes while added") << QStringLiteral("/proc/self/status") << true;
    QTest::newRow("device refuses writes") << QString() << false;
}

// A failed add poisons the archive: close() reports it, so no caller commits a file
// that lacks an entry.
void TestFileArchive::failedAddFailsClose()
{
    QFETCH(QString, source);
    QFETCH(bool, writableDevice);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A read-only buffer gives a device that refuses every write.
    buffer.open(writableDevice ? QIODevice::WriteOnly : QIODevice::ReadOnly);
    FileArchive archive;
    QVERIFY(archive.open(FileArchive::Write, &buffer, ArchiveFormat::TarGz));
    if (!source.isEmpty()) {
        QVERIFY(!archive.addPath(source));
    } else {
        // Large enough to push data through the filter to the device.
        QByteArray data(1 << 20, '\0');
        QRandomGenerator random(7);
        // A fixed seed fills the whole megabyte with pseudo-random words that barely compress, so
        // compressed output must reach the device.
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        QVERIFY(!archive.addData(data, QStringLiteral("data")));
    }
    // With a writable device, a later add still succeeds; the earlier failure surfaces only at
    // close.
    QVERIFY(archive.addData("later", QStringLiteral("later")) || !writableDevice);
    // close must report the earlier failure and still leave the archive closed.
    QVERIFY(!archive.close());
    QVERIFY(!archive.isOpen());
}

void TestFileArchive::openRules()
{
    QFile closed(m_tmp.path() + QStringLiteral("/never-opened"));
    FileArchive archive;
    QVERIFY(!archive.open(FileArchive::Read, &closed, ArchiveFormat::TarGz));
    // A device that was never opened is rejected with this exact message, in either mode.
    QCOMPARE(archive.errorString(), QStringLiteral("IO device isn't open"));
    QVERIFY(!archive.open(FileArchive::Write, &closed, ArchiveFormat::Tar));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // A mode value other than Read or Write is refused.
    QVERIFY(!archive.open(7, &buffer, ArchiveFormat::Tar));
    QVERIFY(archive.open(FileArchive::Write, &buffer, ArchiveFormat::Tar));
    // Opening an archive that is already open fails, and so does extracting in write mode; the
    // open archive is left usable, since the close that follows succeeds.
    QVERIFY(!archive.open(FileArchive::Write, &buffer, ArchiveFormat::Tar));
    QVERIFY(!archive.extractAll(m_tmp.path() + QStringLiteral("/wrong-mode")));
    QVERIFY(archive.close());
    // Reopening after close works.
    buffer.seek(0);
    // The buffer is rewound first, because writing left its position at the end of the tar just
    // written.
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::Tar));
    QVERIFY(!archive.addData("x", QStringLiteral("x")));
    QVERIFY(archive.close());
}

void TestFileArchive::unsupportedCompressionStopsTheProgram()
{
    QProcess child;
    // The test runs its own executable with the flag handled in main, so an aborting assertion
    // kills only the child process.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--zip-uncompressed")});
    QVERIFY(child.waitForFinished(30000));
    // A crash exit, not a normal return, shows that the unsupported combination stopped the
    // program.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString stderrText = QString::fromUtf8(child.readAllStandardError());
    // The whole first line of stderr must match, including the failed condition, so a different
    // assertion would not pass.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^Error Assert: 'formatSupportsCompressionMode\\(format, compression\\)' is "
                                "FALSE at line \\d+ in file components/filearchive\\n"))
                 .match(stderrText)
                 .hasMatch(),
             qPrintable(stderrText));
}

void TestFileArchive::progressStepsBalance()
{
    const QString top = m_tmp.path() + QStringLiteral("/progress");
    writeFile(top + QStringLiteral("/a"), QByteArray(20000, 'a')); // three chunks
    writeFile(top + QStringLiteral("/b/c"), "c");
    CountingProgress progress;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    FileArchive archive(&progress);
    QVERIFY(archive.open(FileArchive::Write, &buffer, ArchiveFormat::TarGz));
    QVERIFY(archive.addPath(top));
    QVERIFY(archive.close());
    // Every begun step must end; the write expects two steps and four progress units in total.
    QCOMPARE(progress.begun, 2);
    QCOMPARE(progress.ended, 2);
    QCOMPARE(progress.advanced, 4);

    // The counters are reset in place, because the archive keeps the address of this same object.
    progress = CountingProgress();
    buffer.seek(0);
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::TarGz));
    QVERIFY(archive.extractAll(m_tmp.path() + QStringLiteral("/progress-out")));
    QVERIFY(archive.close());
    // Extraction runs as one step, with one unit per entry.
    QCOMPARE(progress.begun, 1);
    QCOMPARE(progress.ended, 1);
    QCOMPARE(progress.advanced, 4); // progress/, progress/a, progress/b/, progress/b/c
}

void TestFileArchive::cancelStopsWork()
{
    // A cancelled write fails its add and its close, so the file is never committed; a
    // cancelled extraction stops before the next entry.
    const QString top = m_tmp.path() + QStringLiteral("/cancel");
    writeFile(top + QStringLiteral("/a"), QByteArray(40000, 'a'));
    writeFile(top + QStringLiteral("/b"), "b");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CountingProgress progress;
        // Cancellation is reported once two units have been counted, partway through the
        // 40000-byte file.
        progress.cancelAfter = 2;
        FileArchive archive(&progress);
        QVERIFY(archive.open(FileArchive::Write, &buffer, ArchiveFormat::TarGz));
        QVERIFY(!archive.addPath(top));
        QVERIFY(!archive.close());
        // Exactly two units mean no further work was reported after cancellation, and begun equal
        // to ended means the open step was still closed.
        QCOMPARE(progress.advanced, 2);
        QCOMPARE(progress.begun, progress.ended);
    }
    // The buffer is emptied and rewound, so the full archive written next starts at offset 0
    // without leftovers from the cancelled attempt.
    buffer.buffer().clear();
    buffer.seek(0);
    {
        FileArchive archive;
        QVERIFY(archive.open(FileArchive::Write, &buffer, ArchiveFormat::TarGz));
        QVERIFY(archive.addPath(top));
        QVERIFY(archive.close());
    }
    buffer.seek(0);
    CountingProgress progress;
    // Cancelling after one unit stops extraction after the first entry.
    progress.cancelAfter = 1;
    FileArchive archive(&progress);
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::TarGz));
    QVERIFY(!archive.extractAll(m_tmp.path() + QStringLiteral("/cancel-out")));
    archive.close();
    // Cancellation must come before the file a is written.
    QVERIFY(!QFileInfo::exists(m_tmp.path() + QStringLiteral("/cancel-out/cancel/a")));
}

// Whatever the archive's modes say, what is unpacked is the user's alone.
void TestFileArchive::extractedFilesArePrivate()
{
    // The modes are deliberately broad, such as 0777 and 0666, to show that extraction ignores
    // them.
    QByteArray bytes = rawTar({{"recording", AE_IFDIR, {}, 0777},
                               {"recording/0", AE_IFREG, "0\n00\n", 0777},
                               {"metadata", AE_IFREG, "{}", 0666},
                               {"deep/er/file", AE_IFREG, "x", 0644}});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QString target = m_tmp.path() + QStringLiteral("/private");
    FileArchive archive;
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::Tar));
    QVERIFY2(archive.extractAll(target), qPrintable(archive.errorString()));
    const auto mode = [&](const QString& relative) {
        struct stat info;
        // A path that cannot be stat'ed yields −1, which fails every comparison below.
        return ::stat(QFile::encodeName(target + relative).constData(), &info) == 0
                   ? int(info.st_mode & 07777)
                   : -1;
    };
    // The target itself and deep/er, which has no entry of its own and is created implicitly, must
    // also be owner-only folders.
    QCOMPARE(mode(QString()), 0700);
    QCOMPARE(mode(QStringLiteral("/recording")), 0700);
    QCOMPARE(mode(QStringLiteral("/deep/er")), 0700);
    QCOMPARE(mode(QStringLiteral("/recording/0")), 0600);
    QCOMPARE(mode(QStringLiteral("/metadata")), 0600);
    QCOMPARE(mode(QStringLiteral("/deep/er/file")), 0600);
}

void TestFileArchive::gzipIsCheckedToItsEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: extracts

    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += QByteArray::number(i * 7919) + '\n';
    const QByteArray tar = rawTar({{"big", AE_IFREG, big}, {"small", AE_IFREG, "small"}});
    const QByteArray good = gzipBytes(tar);
    const QByteArray stored = gzipBytes(tar, 0);
    // The first 64 bytes of big must appear verbatim in stored, and this offset is used to damage
    // or cut that entry's data in place.
    const int bigData = stored.indexOf(big.left(64));
    QVERIFY(bigData > 0);

    QTest::newRow("intact") << good << QString();
    // Two gzip members are concatenated, split at tar byte 700, and they must extract as one
    // stream.
    QTest::newRow("two members") << gzipBytes(tar.left(700)) + gzipBytes(tar.mid(700)) << QString();
    QByteArray crc = good;
    // gzip ends with a 4-byte CRC32 and then a 4-byte length, so size−8 is the first CRC byte.
    crc[crc.size() - 8] = char(crc[crc.size() - 8] ^ 1);
    QTest::newRow("checksum changed") << crc << "the file is damaged (checksum)";
    QByteArray length = good;
    // size−2 falls in the length field of the trailer, which must also be reported as a checksum
    // failure.
    length[length.size() - 2] = char(length[length.size() - 2] ^ 1);
    QTest::newRow("length changed") << length << "the file is damaged (checksum)";
    QByteArray value = stored;
    // A digit is swapped for another digit, so the tar stays well formed and only the gzip
    // checksum can catch the change.
    value[bigData + 10] = '9' == value[bigData + 10] ? '8' : '9';
    QTest::newRow("data byte changed") << value << "the file is damaged (checksum)";
    // Dropping the last 4 bytes removes the length field, so the stream ends before its trailer.
    QTest::newRow("trailer cut") << good.left(good.size() - 4) << "the file ends early (truncated)";
    // The cut leaves 1000 bytes of big after its data starts, so the message must count the
    // remaining big.size() − 1000 bytes as unread.
    QTest::newRow("cut inside an entry")
        << stored.left(bigData + 1000)
        << QStringLiteral("the file ends early (truncated): %1 bytes of big could not be read")
               .arg(big.size() - 1000);
    // A plain tar given as TarGz must fail as damaged.
    QTest::newRow("not gzip") << tar << "the file is damaged";
}

// The library stops reading at the tar's end and never checks a gzip member's trailer.
void TestFileArchive::gzipIsCheckedToItsEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // The 22-byte prefix is added here, and the seek below skips it, so every row is read from a
    // non-zero offset.
    bytes.prepend(fileHeader);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(fileHeader.size());
    const QString target = m_tmp.path() + QStringLiteral("/gzip/") + QLatin1String(QTest::currentDataTag());
    CountingProgress progress;
    FileArchive archive(&progress);
    bool ok = archive.open(FileArchive::Read, &buffer, ArchiveFormat::TarGz);
    ok = ok && archive.extractAll(target);
    QCOMPARE(ok, error.isEmpty());
    QVERIFY2(archive.errorString().startsWith(error), qPrintable(archive.errorString()));
    if (ok) {
        QCOMPARE(readFile(target + QStringLiteral("/small")), QByteArray("small"));
        // On success, the reported input position must reach the full buffer size, prefix
        // included, which shows that the stream was read through its trailer.
        QCOMPARE(progress.inputPosition, qint64(bytes.size())); // the share read reaches the end
    }
}

void TestFileArchive::entryMustFitFreeSpace_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("ok");
    const qint64 size = 100000;
    // The free space equals big's 100000 bytes plus the margin exactly, so the check must accept
    // it.
    QTest::newRow("fits with the margin") << size + FileArchive::kSpaceMargin << true;
    QTest::newRow("fits without the margin") << size + FileArchive::kSpaceMargin - 1 << false;
    // −1 means the free space is unknown, and extraction proceeds without the limit.
    QTest::newRow("unknown") << qint64(-1) << true;
}

void TestFileArchive::entryMustFitFreeSpace()
{
    QFETCH(qint64, free);
    QFETCH(bool, ok);
    QByteArray bytes =
        gzipBytes(rawTar({{"small", AE_IFREG, "s"}, {"big", AE_IFREG, QByteArray(100000, 'b')}}));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QString target = m_tmp.path() + QStringLiteral("/space/") + QLatin1String(QTest::currentDataTag());
    FileArchive archive;
    QStringList asked;
    // The probe records each folder it is asked about and returns the row's free value.
    archive.setFreeSpaceProbe([&](const QString& folder) {
        asked << folder;
        return free;
    });
    QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::TarGz));
    QCOMPARE(archive.extractAll(target), ok);
    QCOMPARE(asked, QStringList({target, target})); // before each file entry
    // A refused entry leaves not even an empty file.
    QCOMPARE(QFileInfo::exists(target + QStringLiteral("/big")), ok);
    // The sizes are rounded in the message, so a need and a free amount that differ by one byte
    // print alike.
    if (!ok)
        QCOMPARE(archive.errorString(),
                 QStringLiteral("not enough space: needs 64.1 MiB for big, 64.1 MiB free"));
}

void TestFileArchive::entryCheckStopsAtFirstRefusal()
{
    // 8 MiB of zeros behind a good entry: the check refuses the zeros at their first block.
    const QByteArray zeros(8 << 20, '\0');
    // The first entry holds no NUL byte, so the refusing check passes it whole; the second holds
    // only NULs.
    QByteArray bytes = gzipBytes(rawTar({{"good", AE_IFREG, "fine"}, {"zeros", AE_IFREG, zeros}}));
    std::map<QString, qint64> fed;
    // std::map keeps element addresses stable, so the pointer given to each check stays valid as
    // more entries are added.
    const auto check = [&fed](const QString& entry) -> std::unique_ptr<ArchiveEntryCheck> {
        return std::make_unique<RefusingCheck>('\0', &fed[entry]);
    };
    for (const bool writing : {true, false}) {
        fed.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const QString target = m_tmp.path() + QStringLiteral("/checked");
        FileArchive archive;
        QVERIFY(archive.open(FileArchive::Read, &buffer, ArchiveFormat::TarGz));
        QVERIFY(!(writing ? archive.extractAll(target, {}, check) : archive.readAll({}, check)));
        QCOMPARE(archive.errorString(), QStringLiteral("zeros is damaged: refused"));
        // All 4 bytes of "fine" reach the check, so the good entry was fed in full.
        QCOMPARE(fed["good"], qint64(4));
        // The zeros entry is refused within its first 64 KiB, long before its 8 MiB are fed.
        QVERIFY2(fed["zeros"] > 0 && fed["zeros"] <= 1 << 16, qPrintable(QString::number(fed["zeros"])));
        if (writing) {
            QCOMPARE(readFile(target + QStringLiteral("/good")), QByteArray("fine"));
            // The refused entry leaves no bytes in the target, while the good entry before it is
            // kept.
            QCOMPARE(QFileInfo(target + QStringLiteral("/zeros")).size(), qint64(0));
        }
    }
}

int main(int argc, char** argv)
{
    // This branch runs before QCoreApplication is created, and it is the child case started by
    // unsupportedCompressionStopsTheProgram; returning 0 would mean the open did not abort.
    if (argc == 2 && std::strcmp(argv[1], "--zip-uncompressed") == 0) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        FileArchive archive;
        archive.open(FileArchive::Write, &buffer, ArchiveFormat::Zip, CompressionMode::Uncompressed);
        return 0;
    }
    // Without the flag, the test object runs normally under QTest with the given arguments.
    QCoreApplication app(argc, argv);
    TestFileArchive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filearchive.moc"
