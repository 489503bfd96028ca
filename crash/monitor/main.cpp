// tavrin_monitor: waits beside a running recorder for its crash. Started detached with
// the recorder's process id and server key; listens on the socket named from them,
// posts the start semaphore when ready, and after a crash message writes the hand-over
// file and starts the crash reporter beside this program. Ends quietly when the recorder
// closes the connection or goes away.

#include "crashprotocol.h"
#include "crashstate.h"
#include "logging.h"
#include "sharedclientinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int pollMs = 1000;
// Without a connection the monitor gives up after this long.
constexpr int acceptLimitMs = 60 * 1000;

bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int listenOn(const QByteArray& name)
{
    sockaddr_un address;
    unsigned length = 0;
    const int fd = CrashProtocol::abstractStreamSocket(name, &address, &length);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(length)) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void postReady(const QByteArray& name)
{
    // Never create it: when it is gone the recorder has stopped waiting.
    sem_t* semaphore = sem_open(name.constData(), 0);
    if (semaphore == SEM_FAILED)
        return;
    sem_post(semaphore);
    sem_close(semaphore);
}

// Waits for the recorder to connect; only the recorder itself, as our user, is accepted.
int acceptRecorder(int listenFd, qint64 pid)
{
    int waited = 0;
    while (waited < acceptLimitMs && processAlive(pid)) {
        pollfd pfd{listenFd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, pollMs);
        if (ready <= 0) {
            waited += pollMs;
            continue;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ucred peer;
        socklen_t peerLength = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) == 0 && peer.uid == ::getuid() &&
            peer.pid == pid)
            return fd;
        qCWarning(lcCrash) << "Crash monitor refused a connection from process" << peer.pid;
        ::close(fd);
    }
    return -1;
}

void removeClientInfo(qint64 pid)
{
    for (int i = 0; i < 50 && processAlive(pid); ++i)
        ::usleep(100 * 1000);
    SharedClientInfo::removeLeftovers(pid);
}

// A dump path from the crashed process: a regular file of ours in a folder of ours.
bool acceptableDump(const QString& path)
{
    if (!QFileInfo(path).isAbsolute() || !path.endsWith(QStringLiteral(".dmp")))
        return false;
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

// Returns whether the reporter took over the crash.
bool handleCrash(const CrashProtocol::CrashMessage& message, qint64 pid)
{
    if (!acceptableDump(message.dumpPath)) {
        qCWarning(lcCrash) << "Crash monitor ignored a crash message without a usable dump:"
                           << message.dumpPath;
        return false;
    }
    const QString reporter = QCoreApplication::applicationDirPath() + QStringLiteral("/tavrin_reporter");
    if (!QFileInfo(reporter).isExecutable()) {
        qCWarning(lcCrash).noquote() << "Crash reporter" << reporter << "not found; the crash dump stays at"
                                     << message.dumpPath;
        return false;
    }
    const QFileInfo dump(message.dumpPath);
    const QString handOver =
        dump.absolutePath() + QLatin1Char('/') + dump.completeBaseName() + QStringLiteral(".handover");
    QString error;
    if (!CrashProtocol::writeHandOverFile(handOver, message.dumpPath,
                                          QDateTime::fromMSecsSinceEpoch(message.crashTimeMs),
                                          message.outputLog, &error)) {
        qCWarning(lcCrash).noquote() << "Crash monitor cannot write" << handOver << ":" << error;
        return false;
    }
    if (!QProcess::startDetached(reporter, {QString::number(pid), handOver},
                                 QCoreApplication::applicationDirPath())) {
        qCWarning(lcCrash).noquote() << "Cannot start the crash reporter" << reporter
                                     << "; the crash dump stays at" << message.dumpPath;
        QFile::remove(handOver);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool pidOk = false;
    const qint64 pid = arguments.value(1).toLongLong(&pidOk);
    const QString serverKey = arguments.value(2);
    if (arguments.size() != 3 || !pidOk || pid <= 0 || !CrashProtocol::isValidServerKey(serverKey)) {
        qCWarning(lcCrash) << "usage: tavrin_monitor <process id> <server key>";
        return 2;
    }

    const int listenFd = listenOn(CrashProtocol::socketName(serverKey, pid));
    if (listenFd < 0) {
        qCWarning(lcCrash) << "Crash monitor cannot listen for process" << pid << ":" << std::strerror(errno);
        return 1;
    }
    postReady(CrashProtocol::semaphoreName(serverKey, pid));
    const int fd = acceptRecorder(listenFd, pid);
    ::close(listenFd);
    if (fd < 0)
        return 0;

    QByteArray buffer;
    bool crashed = false;
    bool reporterStarted = false;
    char chunk[16 * 1024];
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, pollMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            if (!processAlive(pid))
                break;
            continue;
        }
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the recorder closed the connection or ended
        if (crashed)
            continue;
        buffer.append(chunk, int(n));
        CrashProtocol::CrashMessage message;
        int consumed = 0;
        const CrashProtocol::Decode result = CrashProtocol::decodeMessage(buffer, &message, &consumed);
        if (result == CrashProtocol::Decode::Invalid) {
            qCWarning(lcCrash) << "Crash monitor received a malformed message; closing";
            break;
        }
        if (result == CrashProtocol::Decode::NeedMore)
            continue;
        crashed = true;
        buffer.clear();
        reporterStarted = handleCrash(message, pid);
        const char answer = char(crashstate::answerByte);
        ::send(fd, &answer, 1, MSG_NOSIGNAL);
    }
    ::close(fd);
    // Unless a reporter took them over, the facts of a process that died without
    // detaching (crash, kill) would stay in the system; after a normal exit they are
    // gone already.
    if (!reporterStarted)
        removeClientInfo(pid);
    return 0;
}
