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
    QVERIFY2(!error.isEmpty(), "a failed save must say why");
    qInfo("save onto a full file system: %s", qPrintable(error));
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

QTEST_GUILESS_MAIN(TestFaultDiskFull)
#include "tst_faultdiskfull.moc"
