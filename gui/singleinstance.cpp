/*
 * Ensures one running copy per key. The constructor takes a per-key lock file in the runtime
 * folder, and the holder listens on a same-user local socket whose name comes from a hash of the
 * key. A later start calls handOver, which sends one percent-encoded absolute path and a newline,
 * then waits for "ok\n". On the holder, acceptConnections drops peers of other users and arms a
 * five-second abort. readRequest checks the line, answers, and only then emits fileHandedOver.
 */
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request is one percent-encoded path and a newline; the answer is "ok" and a newline.
constexpr qint64 kMaxRequest = 64 * 1024;
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
constexpr int kRequestTimeoutMs = 5000;

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Falls back to the temp folder when the platform reports no runtime location.
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

bool peerIsSameUser(const QLocalSocket* socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    const int fd = int(socket->socketDescriptor());
    // SO_PEERCRED gives the connecting process's uid; a missing descriptor or a failing call
    // counts as another user.
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_lock(std::make_unique<QLockFile>(lockPath(key)))
{
    // Stale time 0: a lock counts as stale only when its process is gone, never by age,
    // so a long-running first instance is not taken over.
    m_lock->setStaleLockTime(0);
    // Timeout 0 makes one attempt; a lock held by a live process leaves m_attached false and
    // creates no server.
    m_attached = m_lock->tryLock(0);
    if (!m_attached)
        return;
    // Holding the lock, a socket left by a killed holder is ours to replace.
    const QString path = socketPath(key);
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qWarning("Files from later starts cannot be received: %s", qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath(const QString& key)
{
    QString name = key;
    // A slash would turn the key into a subfolder of the runtime folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return runtimeFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString SingleInstance::socketPath(const QString& key)
{
    // Short: a socket's path has room for 107 bytes.
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return runtimeFolder() + QStringLiteral("/quorvel-") + QString::fromLatin1(digest) +
           QStringLiteral(".socket");
}

void SingleInstance::acceptConnections()
{
    // Loops because several connections may queue before the signal is handled.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // The timer belongs to the socket and dies with it; a client that never finishes its line
        // is cut after five seconds.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    // On a partial line, wait for more data unless the limit is already passed without a newline.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    // Trimming drops the newline before decoding, so a newline inside the path arrives encoded and
    // survives.
    const QByteArray line = socket->readLine(kMaxRequest).trimmed();
    const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(line));
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
        socket->abort();
        return;
    }
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    // Emitted after the answer is written, so the sender's wait can end before the file is
    // handled.
    emit fileHandedOver(path);
}

bool SingleInstance::handOver(const QString& key, const QString& filePath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(key));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(QFile::encodeName(QFileInfo(filePath).absoluteFilePath()).toPercentEncoding() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    // The answer may come in pieces; any reply other than exactly "ok\n" counts as failure.
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer == kAnswer;
}
