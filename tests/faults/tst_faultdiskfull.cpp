// Saving a recording onto a file system that runs out of space: the save fails with a
// message, the file already at the path stays as it was, and the recording stays open
// and unsaved. Mounts a 1 MiB tmpfs, so it needs root.
#include "quorvelproject.h"
#include "recordingstore.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// A tmpfs mounted on a folder for the lifetime of the object.
class TmpfsMount
{
public:
    TmpfsMount(const QString& path, const char* options) : m_path(QFile::encodeName(path))
    {
        m_ok = ::mount("tmpfs", m_path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
        if (!m_ok)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TmpfsMount()
    {
        if (m_ok)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    QByteArray m_path;
    QString m_error;
    bool m_ok = false;
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes into path until the file system refuses another byte; returns the bytes written.
qint64 fillUp(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return -1;
    qint64 total = 0;
    for (int chunk : {65536, 4096, 1}) {
        const QByteArray block(chunk, 'f');
        for (;;) {
            const qint64 n = f.write(block);
            if (n <= 0)
                break;
            total += n;
        }
        f.unsetError();
    }
    return total;
}
} // namespace

class TestFaultDiskFull : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void saveOntoFullFileSystem();
    void storeCutOnFullFileSystem_data();
    void storeCutOnFullFileSystem();

private:
    QTemporaryDir m_data;
};

void TestFaultDiskFull::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to mount a small tmpfs");
    // Working folders go below a folder of the test's own.
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    QCoreApplication::setApplicationName(QStringLiteral("FaultDiskFull"));
}

void TestFaultDiskFull::saveOntoFullFileSystem()
{
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    TmpfsMount tmpfs(mountPoint.path(), "size=1m,mode=0700");
    QVERIFY2(tmpfs.ok(), qPrintable(tmpfs.error()));

    // Two universes of random values: about 200 KB once compressed, which fits an empty
    // 1 MiB file system and not a full one.
    QuorvelProject project(true, nullptr);
    RecordingSettings settings;
    settings.protocol = DmxProtocol::None; // no source: the test writes the store
    settings.universes = bitvector(kUniverseCount);
    settings.universes.set(0);
    settings.universes.set(3);
    project.startRecording(settings);
    RecordingStore* store = project.store();
    QVERIFY(store->open(true));
    QRandomGenerator random(5);
    quint8 values[512];
    for (int i = 0; i < 200; ++i) {
        for (UniverseIndex u : {UniverseIndex(0), UniverseIndex(3)}) {
            for (quint8& v : values)
                v = quint8(random.bounded(256));
            store->writeFrame(u, values, 512, qint64(i) * 25000000);
        }
    }
    project.stopRecording();
    QVERIFY(project.isDirty());

    const QString target = mountPoint.filePath(QStringLiteral("show.tvcap"));
    QVERIFY2(project.save(target), qPrintable(project.lastError()));
    const QByteArray before = fileBytes(target);
    QVERIFY(before.size() > 100000);

    project.setDescription(QStringLiteral("after the first save"));
    QVERIFY(project.isDirty());
    const QString filler = mountPoint.filePath(QStringLiteral("filler"));
    QVERIFY(fillUp(filler) > 0);

    QVERIFY(!project.save(target));
    const QString error = project.lastError();
    // Which disk is full, not a generic write error.
    QCOMPARE(error, QString("The disk is full (%1)").arg(mountPoint.path()));
    QCOMPARE(fileBytes(target), before);
    // No half-written temporary file is left beside it.
    QCOMPARE(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("filler"), QStringLiteral("show.tvcap")}));
    // The recording is still open, readable and unsaved.
    QVERIFY(project.isDirty());
    QVERIFY(QFileInfo(project.folderPath()).isDir());
    QVERIFY(store->open(false));
    QVERIFY(store->readFrame(3, project.recordingDuration(), values));
    QCOMPARE(project.metadata().description, QStringLiteral("after the first save"));

    // Once there is room again the same save goes through.
    QVERIFY(QFile::remove(filler));
    QVERIFY2(project.save(target), qPrintable(project.lastError()));
    QVERIFY(!project.isDirty());
    QuorvelProject reopened(false, nullptr);
    QVERIFY2(reopened.open(target), qPrintable(reopened.lastError()));
    QCOMPARE(reopened.metadata().description, QStringLiteral("after the first save"));
}

void TestFaultDiskFull::storeCutOnFullFileSystem_data()
{
    QTest::addColumn<QByteArray>("size");
    // Sizes that leave the last write short at different places within a record.
    QTest::newRow("256 KiB") << QByteArray("256k");
    QTest::newRow("300 KiB") << QByteArray("300k");
}

void TestFaultDiskFull::storeCutOnFullFileSystem()
{
    // The streams fill the disk while recording: each is cut at its last whole record,
    // the recording ends, and what came before the cut reads back exactly.
    QFETCH(QByteArray, size);
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray options = "size=" + size + ",mode=0700";
    TmpfsMount tmpfs(mountPoint.path(), options.constData());
    QVERIFY2(tmpfs.ok(), qPrintable(tmpfs.error()));

    const bitvector universes = [] {
        bitvector b(kUniverseCount);
        b.set(1);
        b.set(2);
        return b;
    }();
    QByteArray written[3];
    qint64 lastMs = 0;
    qint64 duration = 0;
    {
        RecordingStore store(mountPoint.path(), universes, 0);
        QVERIFY(store.open(true));
        quint8 values[512];
        bool ok = true;
        // 40 ms frames, each a change: a write chunk every 64 frames per universe.
        for (int i = 0; ok && i < 100000; ++i) {
            for (UniverseIndex u : {UniverseIndex(1), UniverseIndex(2)}) {
                std::fill(std::begin(values), std::end(values), quint8(i * 7 + u));
                values[0] = quint8(i);
                values[1] = quint8(i >> 8);
                ok = store.writeFrame(u, values, 512, qint64(i) * 40000000 + u) && ok;
                lastMs = qint64(i) * 40;
            }
        }
        QVERIFY2(!ok, "the file system never filled");
        QVERIFY(!store.finish(lastMs * 1000000));
        QVERIFY(store.failure().has_value());
        QCOMPARE(store.failure()->reason, QString("The disk is full (%1)").arg(mountPoint.path()));
        QVERIFY(store.duration() < store.failure()->cutNs / 1000000);
        duration = store.duration();
        for (int u : {1, 2})
            written[u] = fileBytes(mountPoint.filePath(QString::number(u)));
    }

    RecordingStore reopened(mountPoint.path(), universes, duration);
    QVERIFY(reopened.open(false));
    for (int u : {1, 2}) {
        // Nothing half-written: the file ends with a whole record and every one is indexed.
        QVERIFY(written[u].isEmpty() || written[u].endsWith('\n'));
        QCOMPARE(written[u].count('\n') % 2, 0);
        QCOMPARE(reopened.recordCount(UniverseIndex(u)), written[u].count('\n') / 2);
    }
    // Reading at each stored frame's time gives that frame.
    const int frames = int(duration / 40) + 1;
    QVERIFY(frames > 10);
    QVERIFY(frames <= std::min(reopened.recordCount(1), reopened.recordCount(2)));
    quint8 out[512];
    for (int i = 0; i < frames; ++i) {
        QVERIFY(reopened.readFrame(1, qint64(i) * 40, out));
        QCOMPARE(int(out[0]) | int(out[1]) << 8, i & 0xFFFF);
    }
}

QTEST_GUILESS_MAIN(TestFaultDiskFull)
#include "tst_faultdiskfull.moc"
