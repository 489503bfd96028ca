#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// What the recorder and its crash monitor agree on: the rendezvous names, the crash
// message the signal handler sends, and the hand-over file the monitor writes for the
// reporter.
struct sockaddr_un;

namespace CrashProtocol {

// Names are built from the server key, so it is limited to a safe alphabet.
bool isValidServerKey(const QString& serverKey);
// POSIX named semaphore "/semaphore_<key>_<pid>" that the monitor posts when it listens.
QByteArray semaphoreName(const QString& serverKey, qint64 pid);
// Abstract Unix socket name (without the leading zero byte) the monitor listens on.
QByteArray socketName(const QString& serverKey, qint64 pid);

// A stream socket with the abstract address of name, still unconnected and unbound;
// -1 when the name is too long or no socket could be made. *address and *length are
// ready for connect or bind.
int abstractStreamSocket(const QByteArray& name, ::sockaddr_un* address, unsigned* length);

// Connects to the monitor of this process; the peer must run as the same user and,
// when monitorPid > 0, be that process. Returns the socket or -1. Main thread.
int connectToMonitor(const QString& serverKey, qint64 pid, qint64 monitorPid);

struct CrashMessage
{
    int signal = 0;
    qint64 crashTimeMs = 0;
    QString dumpPath;
    QStringList outputLog;
};

constexpr int maxMessageBytes = 1024 * 1024;

enum class Decode
{
    Complete,
    NeedMore,
    Invalid
};
// Decodes the message at the start of buffer; *consumed is its length when Complete.
Decode decodeMessage(const QByteArray& buffer, CrashMessage* message, int* consumed);

// Writes the hand-over file: a QDataStream at Qt 5.15's default version holding the
// dump path (QString), the crash time (QDateTime) and the output log (QStringList).
// The file is created new, readable by its owner only.
bool writeHandOverFile(const QString& path, const QString& dumpPath, const QDateTime& crashTime,
                       const QStringList& outputLog, QString* error);

} // namespace CrashProtocol
