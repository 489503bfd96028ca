#include "quorvelcrashservices.h"

#include "crashhandler.h"
#include "crashprotocol.h"
#include "logging.h"
#include "outputring.h"
#include "sharedclientinfo.h"
#include "versionnumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int monitorWaitMs = 2000;

QString programPath(char** argv)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return self;
    return argv && argv[0] ? QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath() : QString();
}

// Waits until the monitor posts the semaphore or the time is up.
void waitForMonitor(sem_t* semaphore)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += monitorWaitMs / 1000;
    deadline.tv_nsec += (monitorWaitMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
    }
}

// Dumps hold stack memory: the folder must be ours alone.
bool makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

QuorvelCrashServices::QuorvelCrashServices() = default;
QuorvelCrashServices::~QuorvelCrashServices() = default;

QString QuorvelCrashServices::monitorFolderFor(const QString& programFolder, const QString& subFolder)
{
    if (QFileInfo(programFolder + QStringLiteral("/tavrin_monitor")).exists())
        return programFolder;
    // An installed recorder in <prefix>/bin keeps its helpers out of the PATH.
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("/../libexec/quorvel"));
    if (QFileInfo(installed + QStringLiteral("/tavrin_monitor")).exists())
        return installed;
    const int last = programFolder.lastIndexOf(QLatin1Char('/'));
    const int secondLast = last > 0 ? programFolder.lastIndexOf(QLatin1Char('/'), last - 1) : -1;
    const QString base = secondLast >= 0 ? programFolder.left(secondLast) : QString();
    return base + QStringLiteral("/mondrel/bin/") + subFolder;
}

void QuorvelCrashServices::locateMonitor(char** argv, const QString& subFolder)
{
    sharedClientInfo();
    const QString program = programPath(argv);
    const QString programFolder = program.left(qMax(0, program.lastIndexOf(QLatin1Char('/'))));
    monitorFolder = monitorFolderFor(programFolder, subFolder);
    monitorProgram = QStringLiteral("/tavrin_monitor");
}

std::uint8_t* QuorvelCrashServices::sharedClientInfo()
{
    // Destroyed at a normal exit, which removes the segment; after a crash it stays for
    // the reporter, which removes it when it lets go.
    static SharedClientInfo info;
    static bool tried = false;
    if (!tried) {
        tried = true;
        info.create(QCoreApplication::applicationPid());
    }
    return info.data();
}

void QuorvelCrashServices::fillClientInfo(std::uint8_t* block)
{
    SharedClientInfo::writeText(block, SharedClientInfo::ApplicationName, QStringLiteral("Quorvel"));
    SharedClientInfo::writeText(block, SharedClientInfo::ProductName, QStringLiteral("Tavrin Quorvel"));
    SharedClientInfo::writeText(block, SharedClientInfo::MakerName, QStringLiteral("Tavrin"));
    SharedClientInfo::writeText(block, SharedClientInfo::DocumentExtension, QStringLiteral("tvcap"));
    SharedClientInfo::writeVersion(block, VersionNumber::current());
    SharedClientInfo::writeText(block, SharedClientInfo::BuildIdentifier,
                                QString::fromLatin1(quorvelBuildIdentifier()));
}

void QuorvelCrashServices::fillSharedClientInfo()
{
    if (std::uint8_t* block = sharedClientInfo())
        fillClientInfo(block);
}

QString QuorvelCrashServices::crashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Tavrin/Quorvel/crashes");
}

void QuorvelCrashServices::startCrashServices()
{
    OutputRing::installMessageHandler();
    const qint64 pid = QCoreApplication::applicationPid();
    int monitorFd = -1;

    if (CrashProtocol::isValidServerKey(serverKey)) {
        // Made before the monitor starts, so its post cannot come too early; a stale
        // semaphore of an earlier process with our id goes first.
        const QByteArray name = CrashProtocol::semaphoreName(serverKey, pid);
        sem_unlink(name.constData());
        sem_t* semaphore = sem_open(name.constData(), O_CREAT | O_EXCL, 0600, 0);

        const QString program = monitorFolder + monitorProgram;
        qint64 monitorPid = 0;
        const bool started =
            QFileInfo(program).isExecutable() &&
            QProcess::startDetached(program, {QString::number(pid), serverKey}, monitorFolder, &monitorPid);
        if (semaphore != SEM_FAILED) {
            // A monitor that did not start cannot post: no need to wait for it.
            if (started)
                waitForMonitor(semaphore);
            sem_close(semaphore);
            sem_unlink(name.constData());
        }
        if (started)
            monitorFd = CrashProtocol::connectToMonitor(serverKey, pid, monitorPid);
    }

    QString dumpPath;
    const QString folder = crashFolder();
    if (makePrivateFolder(folder))
        dumpPath = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                   QStringLiteral(".dmp");
    else
        qCWarning(lcCrash) << "Cannot use the crash folder" << folder << "- crashes leave no dump";

    handler = CrashHandler::install(dumpPath, monitorFd);
    if (handler && handler->hasMonitor())
        qCDebug(lcCrash, "Registered with crash dump server");
    else
        qCDebug(lcCrash, "Internal crash dump generation");
}

void QuorvelCrashServices::stopCrashServices()
{
    handler.reset();
    OutputRing::removeMessageHandler();
    monitorFolder.clear();
    monitorProgram.clear();
    serverKey.clear();
}
