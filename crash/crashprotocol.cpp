/*
 * Implements what both sides of crash reporting share: names derived from a server key and pid,
 * the abstract Unix socket the recorder uses to reach its monitor, the decoder for the crash
 * message the signal handler sends, and the writer of the hand-over file. The recorder calls
 * connectToMonitor(); the monitor feeds received bytes to decodeMessage() until it reports
 * Complete and then writes the hand-over file from the message.
 */
#include "crashprotocol.h"

#include "crashstate.h"
#include "logging.h"

#include <QDataStream>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace CrashProtocol {

bool isValidServerKey(const QString& serverKey)
{
    // Anchored, so the whole key must be 1 to 64 letters, digits, underscores, dots or hyphens,
    // which also makes the Latin-1 conversions below lossless.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return pattern.match(serverKey).hasMatch();
}

QByteArray semaphoreName(const QString& serverKey, qint64 pid)
{
    return QStringLiteral("/semaphore_%1_%2").arg(serverKey).arg(pid).toLatin1();
}

QByteArray socketName(const QString& serverKey, qint64 pid)
{
    // Key rec and pid 42 give rec/42; in an abstract name the slash is just a character, not a
    // directory.
    return QStringLiteral("%1/%2").arg(serverKey).arg(pid).toLatin1();
}

int abstractStreamSocket(const QByteArray& name, sockaddr_un* address, unsigned* length)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // The name plus the leading zero byte must fit in sun_path; no terminator is stored, because
    // the length handed to connect or bind marks the end.
    if (name.size() + 1 > int(sizeof(address->sun_path)))
        return -1;
    // A leading zero byte makes the name abstract: nothing appears in the file system.
    std::memcpy(address->sun_path + 1, name.constData(), size_t(name.size()));
    *length = unsigned(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int connectToMonitor(const QString& serverKey, qint64 pid, qint64 monitorPid)
{
    sockaddr_un address;
    unsigned length = 0;
    const int fd = abstractStreamSocket(socketName(serverKey, pid), &address, &length);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(length)) != 0) {
        ::close(fd);
        return -1;
    }
    // Abstract names are open to every user: only our own monitor may get the dump path.
    ucred peer;
    socklen_t peerLength = sizeof(peer);
    // The kernel reports the listening peer's user and process; a different user, or a different
    // pid when one is expected, drops the connection.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.uid != ::getuid() ||
        (monitorPid > 0 && peer.pid != monitorPid)) {
        qCWarning(lcCrash) << "Crash monitor socket is held by another process; ignoring it";
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Reads a little-endian value at pos when it lies inside [0, end).
template <typename T> bool take(const QByteArray& buffer, int& pos, int end, T* value)
{
    if (end - pos < int(sizeof(T)))
        return false;
    *value = qFromLittleEndian<T>(buffer.constData() + pos);
    pos += int(sizeof(T));
    return true;
}

bool takeBytes(const QByteArray& buffer, int& pos, int end, quint32 length, QString* text)
{
    // Compared as unsigned against the bytes left, so a huge length is rejected instead of
    // wrapping the position.
    if (length > quint32(end - pos))
        return false;
    *text = QString::fromUtf8(buffer.constData() + pos, int(length));
    pos += int(length);
    return true;
}

} // namespace

Decode decodeMessage(const QByteArray& buffer, CrashMessage* message, int* consumed)
{
    int pos = 0;
    quint32 magic = 0, total = 0;
    if (!take(buffer, pos, buffer.size(), &magic))
        return Decode::NeedMore;
    if (magic != crashstate::messageMagic)
        return Decode::Invalid;
    if (!take(buffer, pos, buffer.size(), &total))
        return Decode::NeedMore;
    // 32 is the smallest message: 16 bytes of magic, total, signal and reserved, 8 of crash time,
    // 4 of path length and 4 of line count, with an empty path and no lines.
    if (total < 32 || total > quint32(maxMessageBytes))
        return Decode::Invalid;
    // Nothing is decoded until the whole declared message is buffered, so a partial read only asks
    // for more.
    if (quint32(buffer.size()) < total)
        return Decode::NeedMore;

    const int end = int(total);
    quint32 signal = 0, reserved = 0, pathLength = 0, lineCount = 0;
    qint64 crashTime = 0;
    CrashMessage result;
    // Every field is bounded by the declared total, not the buffer size, so bytes of a following
    // message are never read as part of this one; path length and line count are capped at what
    // the handler can send.
    if (!take(buffer, pos, end, &signal) || !take(buffer, pos, end, &reserved) ||
        !take(buffer, pos, end, &crashTime) || !take(buffer, pos, end, &pathLength) ||
        pathLength > quint32(crashstate::pathCapacity) ||
        !takeBytes(buffer, pos, end, pathLength, &result.dumpPath) || !take(buffer, pos, end, &lineCount) ||
        lineCount > quint32(crashstate::ringLines))
        return Decode::Invalid;
    for (quint32 i = 0; i < lineCount; ++i) {
        quint32 length = 0;
        QString line;
        if (!take(buffer, pos, end, &length) || !takeBytes(buffer, pos, end, length, &line))
            return Decode::Invalid;
        result.outputLog.append(line);
    }
    // Bytes left over inside the declared total make the message invalid.
    if (pos != end)
        return Decode::Invalid;
    result.signal = int(signal);
    result.crashTimeMs = crashTime;
    *message = result;
    *consumed = end;
    return Decode::Complete;
}

bool writeHandOverFile(const QString& path, const QString& dumpPath, const QDateTime& crashTime,
                       const QStringList& outputLog, QString* error)
{
    QFile file(path);
    // NewOnly refuses an existing file, so a hand-over file is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_5_15);
    stream << dumpPath << crashTime << outputLog;
    if (stream.status() != QDataStream::Ok || !file.flush()) {
        *error = file.errorString();
        file.close();
        // A partly written file is removed, so the reader never sees a truncated hand-over.
        file.remove();
        return false;
    }
    file.close();
    return true;
}

} // namespace CrashProtocol
