#include "filearchive.h"
#include "fileutilities.h"
#include "workingfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

const QByteArray magic("QVTS\0\0", 6);

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A document with a 22-byte header whose content is its "recording" folder and a
// "metadata" entry.
class TestDocument : public WorkingFolder
{
public:
    explicit TestDocument(const QString& root, bool keep = true, int maxStale = 6)
        : WorkingFolder(keep, maxStale), m_root(root)
    {
    }

    QUuid id = QUuid::createUuid();
    bool failHeader = false;
    bool failContent = false;
    QString extraSource; // added to the archive as well
    bool addLockEntry = false;
    QMap<QString, QDateTime> stamps; // folder name -> timestamp

    QUuid identity() const override { return id; }
    QString rootFolder() const override { return m_root; }

protected:
    QDateTime folderTimestamp(const QString& folder) const override
    {
        return stamps.value(QFileInfo(folder).fileName());
    }
    bool writeHeader(QIODevice& device) override
    {
        if (failHeader)
            return false;
        return device.write(magic + id.toRfc4122()) == 22;
    }
    int readHeader(QIODevice& device, QString& error) override
    {
        const QByteArray header = device.read(22);
        if (header.size() < 22)
            return -2;
        if (!header.startsWith(magic)) {
            error = QStringLiteral("Unrecognised file format");
            return -1;
        }
        id = QUuid::fromRfc4122(header.mid(6));
        return 22;
    }
    bool writeContent(QIODevice& device, qint64*, ProgressReporter* progress) override
    {
        if (failContent) {
            device.write("partial");
            return false;
        }
        FileArchive archive(progress);
        if (!archive.open(FileArchive::Write, &device, ArchiveFormat::TarGz))
            return false;
        archive.addPath(folderPath() + QStringLiteral("/recording"), QStringLiteral("recording"));
        archive.addData("meta", QStringLiteral("metadata"));
        if (addLockEntry)
            archive.addData("evil", QStringLiteral(".lock"));
        if (!extraSource.isEmpty())
            archive.addPath(extraSource);
        return archive.close();
    }

private:
    QString m_root;
};

// Runs this test binary as a child that locks path and either holds the lock until its
// standard input closes or dies without unlocking.
class LockHolder
{
public:
    bool start(const QString& lockPath, bool die)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {die ? QStringLiteral("--lock-and-die") : QStringLiteral("--hold-lock"), lockPath});
        if (!m_process.waitForStarted(30000))
            return false;
        if (die)
            return m_process.waitForFinished(30000) && m_process.exitCode() == 0;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        return m_process.readLine() == "locked\n";
    }
    ~LockHolder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(30000))
                m_process.kill();
        }
    }

private:
    QProcess m_process;
};

} // namespace

class TestWorkingFolder : public QObject
{
    Q_OBJECT

private slots:
    void folderName_data();
    void folderName();
    void createSaveOpenRoundTrip();
    void folderLockedByLiveProcess();
    void staleLockIsTakenOver();
    void pruneKeepsLockedAndNewestDated();
    void liveLockTestLeavesLocksAlone();
    void failedSaveLeavesFileUnchanged_data();
    void failedSaveLeavesFileUnchanged();
    void openFailures_data();
    void openFailures();
    void release_data();
    void release();

private:
    QString savedDocument(const QString& root, const QString& name, QUuid* id, QString* folder);
    QTemporaryDir m_tmp;
};

void TestWorkingFolder::folderName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("same path") << QStringLiteral("/x/a.tvcap") << QStringLiteral("/x/a.tvcap") << true;
    QTest::newRow("other path") << QStringLiteral("/x/a.tvcap") << QStringLiteral("/x/b.tvcap") << false;
    QTest::newRow("backslashes") << QStringLiteral("C:\\Shows\\a.tvcap") << QStringLiteral("C:/Shows/a.tvcap")
                                 << true;
    QTest::newRow("unnamed vs named") << QString() << QStringLiteral("/x/a.tvcap") << false;
}

void TestWorkingFolder::folderName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const QUuid id = QUuid::createUuid();
    QCOMPARE(WorkingFolder::folderName(a, id) == WorkingFolder::folderName(b, id), same);
    QVERIFY(WorkingFolder::folderName(a, id) != WorkingFolder::folderName(a, QUuid::createUuid()));

    const QUuid fixed(QStringLiteral("{0f8f0a2e-1c2d-4e5f-8a9b-0c1d2e3f4a5b}"));
    QCOMPARE(WorkingFolder::folderName(QString(), fixed),
             QStringLiteral("{0f8f0a2e-1c2d-4e5f-8a9b-0c1d2e3f4a5b}"));
    QCOMPARE(WorkingFolder::folderName(QStringLiteral("C:\\Shows\\a.tvcap"), fixed),
             QStringLiteral("{0f8f0a2e-1c2d-4e5f-8a9b-0c1d2e3f4a5b}-43910f5080ff03c1268e71d49f51b4d0"));
    // UTF-8 bytes of the path, not another encoding.
    QCOMPARE(WorkingFolder::folderName(QString::fromUtf8("/tmp/\xc3\x9c.tvcap"), fixed),
             QStringLiteral("{0f8f0a2e-1c2d-4e5f-8a9b-0c1d2e3f4a5b}-9fd7da5247a59f9949483cf2a8a3ea1d"));
}

// A saved document whose working folder was released (kept, unlocked) under its own name.
QString TestWorkingFolder::savedDocument(const QString& root, const QString& name, QUuid* id, QString* folder)
{
    const QString path = m_tmp.path() + QLatin1Char('/') + name;
    TestDocument doc(root);
    *id = doc.id;
    if (!doc.create(doc.id, path))
        return QString();
    writeFile(doc.folderPath() + QStringLiteral("/recording/0"), "u0 new");
    doc.addLockEntry = true;
    if (!doc.save(path))
        return QString();
    *folder = doc.folderPath();
    return path;
}

void TestWorkingFolder::createSaveOpenRoundTrip()
{
    const QString root = m_tmp.path() + QStringLiteral("/rt-root"); // no trailing slash on purpose
    const QString path = m_tmp.path() + QStringLiteral("/rt.tst");
    QUuid id;
    QString firstFolder;
    {
        TestDocument doc(root);
        id = doc.id;
        QVERIFY(doc.create(doc.id, QString()));
        QCOMPARE(doc.folderPath(), root + QLatin1Char('/') + id.toString());
        QVERIFY(QFileInfo::exists(doc.folderPath() + QStringLiteral("/.lock")));
        writeFile(doc.folderPath() + QStringLiteral("/recording/0"), "u0");
        writeFile(doc.folderPath() + QStringLiteral("/recording/7"), "u7");
        doc.addLockEntry = true;
        QVERIFY2(doc.save(path), qPrintable(doc.lastError()));
        doc.setFilePath(path);
        firstFolder = doc.folderPath();
    }
    // Released under the name for its path.
    const QString named = root + QLatin1Char('/') + WorkingFolder::folderName(path, id);
    QVERIFY(!QFileInfo::exists(firstFolder));
    QVERIFY(QFileInfo::exists(named + QStringLiteral("/recording/0")));
    deleteRecursively(named);

    TestDocument opened(root);
    QCOMPARE(opened.open(path), int(WorkingFolder::Opened));
    QCOMPARE(opened.id, id);
    QCOMPARE(opened.folderPath(), named);
    QCOMPARE(opened.filePath(), path);
    QCOMPARE(readFile(named + QStringLiteral("/recording/0")), QByteArray("u0"));
    QCOMPARE(readFile(named + QStringLiteral("/recording/7")), QByteArray("u7"));
    QCOMPARE(readFile(named + QStringLiteral("/metadata")), QByteArray("meta"));
    // The archive's ".lock" entry did not replace the lock, which is still held.
    QVERIFY(readFile(named + QStringLiteral("/.lock")) != QByteArray("evil"));
    QLockFile probe(named + QStringLiteral("/.lock"));
    QVERIFY(!probe.tryLock(0));
}

void TestWorkingFolder::folderLockedByLiveProcess()
{
    const QString root = m_tmp.path() + QStringLiteral("/live-root/");
    QUuid id;
    QString folder;
    const QString path = savedDocument(root, QStringLiteral("live.tst"), &id, &folder);
    QVERIFY(!path.isEmpty());
    QVERIFY(deleteRecursively(folder, true));
    writeFile(folder + QStringLiteral("/marker"), "mine");

    LockHolder holder;
    QVERIFY(holder.start(folder + QStringLiteral("/.lock"), false));
    TestDocument doc(root);
    QCOMPARE(doc.open(path), int(WorkingFolder::LockedByLiveProcess));
    QVERIFY(doc.folderPath().isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral(".lock"), QStringLiteral("marker")}));

    // Creating on the held folder gives up after the bounded wait and keeps the folder.
    TestDocument other(root);
    QVERIFY(!other.create(id, path));
    QCOMPARE(other.lastError(), QStringLiteral("Failed to lock the working folder - error 1"));
    QCOMPARE(readFile(folder + QStringLiteral("/marker")), QByteArray("mine"));
}

void TestWorkingFolder::staleLockIsTakenOver()
{
    const QString root = m_tmp.path() + QStringLiteral("/stale-root/");
    QUuid id;
    QString folder;
    const QString path = savedDocument(root, QStringLiteral("stale.tst"), &id, &folder);
    QVERIFY(!path.isEmpty());
    writeFile(folder + QStringLiteral("/recording/0"), "old");
    writeFile(folder + QStringLiteral("/left-over"), "x");

    LockHolder holder;
    QVERIFY(holder.start(folder + QStringLiteral("/.lock"), true));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/.lock")));

    TestDocument doc(root);
    QCOMPARE(doc.open(path), int(WorkingFolder::Opened));
    QCOMPARE(doc.folderPath(), folder);
    QCOMPARE(readFile(folder + QStringLiteral("/recording/0")), QByteArray("u0 new"));
    QLockFile probe(folder + QStringLiteral("/.lock"));
    QVERIFY(!probe.tryLock(0));
}

void TestWorkingFolder::liveLockTestLeavesLocksAlone()
{
    // Asking whether a folder is held must not take its lock, not even for a moment: its
    // owner (an open of the same file in this very process) would fail meanwhile.
    const QString root = m_tmp.path() + QStringLiteral("/probe-root/");
    writeFile(root + QStringLiteral("live/f"), "f");
    writeFile(root + QStringLiteral("dead/f"), "f");
    QLockFile live(root + QStringLiteral("live/.lock"));
    QVERIFY(live.tryLock(0));
    LockHolder holder;
    QVERIFY(holder.start(root + QStringLiteral("dead/.lock"), true));
    const QByteArray deadLock = readFile(root + QStringLiteral("dead/.lock"));

    QVERIFY(WorkingFolder::isHeldByLiveProcess(root + QStringLiteral("live")));
    QVERIFY(!WorkingFolder::isHeldByLiveProcess(root + QStringLiteral("dead")));
    QVERIFY(!WorkingFolder::isHeldByLiveProcess(root + QStringLiteral("none")));
    // The dead holder's lock is still its own: read, not taken over and removed.
    QCOMPARE(readFile(root + QStringLiteral("dead/.lock")), deadLock);
    QVERIFY(live.isLocked());
}

void TestWorkingFolder::pruneKeepsLockedAndNewestDated()
{
    const QString root = m_tmp.path() + QStringLiteral("/prune-root/");
    for (const char* name : {"live", "dead", "nolock", "d1", "d2", "d3", "d4"})
        writeFile(root + QLatin1String(name) + QStringLiteral("/f"), "f");
    QLockFile live(root + QStringLiteral("live/.lock"));
    QVERIFY(live.tryLock(0));
    LockHolder holder;
    QVERIFY(holder.start(root + QStringLiteral("dead/.lock"), true));

    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000);
    TestDocument doc(root, true, 3);
    doc.stamps = {{QStringLiteral("d1"), t0.addSecs(30)},
                  {QStringLiteral("d2"), t0},
                  {QStringLiteral("d3"), t0.addSecs(60)},
                  {QStringLiteral("d4"), t0.addSecs(10)},
                  {QStringLiteral("live"), t0}};
    doc.prune(root);
    // Three or more dated ones: the oldest go until two remain; undated unlocked ones go.
    QStringList left = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, QStringList({QStringLiteral("d1"), QStringLiteral("d3"), QStringLiteral("live")}));
    QCOMPARE(readFile(root + QStringLiteral("live/f")), QByteArray("f"));
}

void TestWorkingFolder::failedSaveLeavesFileUnchanged_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("header") << 0;
    QTest::newRow("content") << 1;
    QTest::newRow("an add") << 2;
}

void TestWorkingFolder::failedSaveLeavesFileUnchanged()
{
    QFETCH(int, failure);
    const QString dir = m_tmp.path() + QStringLiteral("/save-") + QString::number(failure);
    const QString path = dir + QStringLiteral("/doc.tst");
    writeFile(path, "the old file");
    TestDocument doc(dir + QStringLiteral("/root"));
    QVERIFY(doc.create(doc.id, path));
    writeFile(doc.folderPath() + QStringLiteral("/recording/0"), "u0");
    doc.failHeader = failure == 0;
    doc.failContent = failure == 1;
    if (failure == 2)
        doc.extraSource = QStringLiteral("/proc/self/status"); // its size changes under the reader
    QVERIFY(!doc.save(path));
    QCOMPARE(readFile(path), QByteArray("the old file"));
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("doc.tst")});
}

void TestWorkingFolder::openFailures_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("error");      // empty: any non-empty text
    QTest::newRow("missing") << QByteArray() << QStringLiteral("File doesn't exist");
    QTest::newRow("bad header") << QByteArray(40, 'z') << QStringLiteral("Unrecognised file format");
    QTest::newRow("short header") << QByteArray("QVTS") << QString();
    QTest::newRow("damaged archive") << QByteArray(magic + QByteArray(16, '\1') + QByteArray(100, '\x1f'))
                                     << QString();
}

void TestWorkingFolder::openFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = m_tmp.path() + QStringLiteral("/bad-") + QLatin1String(QTest::currentDataTag());
    if (!content.isNull())
        writeFile(path, content);
    TestDocument doc(m_tmp.path() + QStringLiteral("/bad-root"));
    QCOMPARE(doc.open(path), int(WorkingFolder::OpenFailed));
    if (!error.isEmpty())
        QCOMPARE(doc.lastError(), error);
    if (content.size() > 22)
        QVERIFY(!doc.lastError().isEmpty());
}

void TestWorkingFolder::release_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("folderStays");
    QTest::newRow("remove") << false << false << false;
    QTest::newRow("keep") << true << false << true;
    QTest::newRow("rename") << false << true << false;
}

void TestWorkingFolder::release()
{
    QFETCH(bool, keep);
    QFETCH(bool, rename);
    QFETCH(bool, folderStays);
    const QString root = m_tmp.path() + QStringLiteral("/release-root");
    const QString path = m_tmp.path() + QStringLiteral("/renamed.tst");
    QString folder;
    QUuid id;
    {
        TestDocument doc(root, keep);
        id = doc.id;
        QVERIFY(doc.create(id, QString()));
        folder = doc.folderPath();
        writeFile(folder + QStringLiteral("/f"), "f");
        if (rename)
            doc.setFilePath(path);
    }
    QCOMPARE(QFileInfo::exists(folder), folderStays);
    const QString renamed = root + QLatin1Char('/') + WorkingFolder::folderName(path, id);
    QCOMPARE(readFile(renamed + QStringLiteral("/f")), rename ? QByteArray("f") : QByteArray("<missing>"));
    QVERIFY(!QFileInfo::exists(renamed + QStringLiteral("/.lock")));
}

int main(int argc, char** argv)
{
    if (argc == 3 &&
        (std::strcmp(argv[1], "--hold-lock") == 0 || std::strcmp(argv[1], "--lock-and-die") == 0)) {
        // The lock records the program's path, which needs the application object.
        QCoreApplication app(argc, argv);
        QLockFile lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.tryLock(0))
            return 1;
        if (std::strcmp(argv[1], "--lock-and-die") == 0)
            ::_exit(0); // leaves the lock file behind, as a crash would
        std::cout << "locked" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestWorkingFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workingfolder.moc"
