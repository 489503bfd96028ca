#include "udpsocketusers.h"

#include <QFile>

namespace UdpSocketUsers {

int countBound(const QByteArray& table, quint16 port)
{
    int count = 0;
    for (const QByteArray& line : table.split('\n')) {
        // "  sl  local_address rem_address ...": the local address is the second field,
        // "0100007F:1936" (udp) or 32 hex digits ":1936" (udp6), the port in hex.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || !fields[0].endsWith(':'))
            continue;
        const QByteArray& local = fields[1];
        const int colon = local.lastIndexOf(':');
        bool ok = false;
        const uint localPort = local.mid(colon + 1).toUInt(&ok, 16);
        if (colon > 0 && ok && localPort == port)
            ++count;
    }
    return count;
}

QByteArray systemTables()
{
    QByteArray tables;
    // thread-self: the calling thread's network namespace, which a capture thread may
    // have entered on its own (/proc/net follows the process's main thread).
    for (const char* path : {"/proc/thread-self/net/udp", "/proc/thread-self/net/udp6"}) {
        QFile file(QString::fromLatin1(path));
        // A sequential file: its size reads as 0, so read to the end.
        if (file.open(QIODevice::ReadOnly))
            tables += file.readAll() + '\n';
    }
    return tables;
}

} // namespace UdpSocketUsers
