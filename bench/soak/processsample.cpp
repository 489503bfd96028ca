/*
 * Samples a process through /proc: status gives memory and threads, the fd folder's entries give
 * the open descriptors, and stat gives the CPU time; any field it cannot read stays -1.
 */
#include "processsample.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// The first number after "Name:" on a line of status, or -1 when no line has that name; "VmRSS:
// 1234 kB" gives 1234.
qint64 statusField(const QByteArray& status, const QByteArray& name)
{
    const int at = status.indexOf("\n" + name + ":");
    if (at < 0)
        return -1;
    const int end = status.indexOf('\n', at + 1);
    return status.mid(at + name.size() + 2, end - at - name.size() - 2)
        .simplified()
        .split(' ')
        .value(0)
        .toLongLong();
}

} // namespace

ProcessSample sampleProcess(pid_t pid)
{
    ProcessSample s;
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    QFile status(base + QStringLiteral("status"));
    if (!status.open(QIODevice::ReadOnly))
        return s;
    // The leading newline lets the first line match statusField's "\nName:" search too.
    const QByteArray text = "\n" + status.readAll();
    s.rssKb = statusField(text, "VmRSS");
    s.peakRssKb = statusField(text, "VmHWM");
    s.threads = int(statusField(text, "Threads"));
    s.fds = int(QDir(base + QStringLiteral("fd"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                    .size());
    QFile stat(base + QStringLiteral("stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // The command name may hold spaces: the fields count from its closing parenthesis.
        const QByteArray line = stat.readAll();
        // Skipping ") " leaves the state field at index 0, so indices 11 and 12 hold the user and
        // system times in clock ticks, divided below by ticks per second.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            const double tick = double(::sysconf(_SC_CLK_TCK));
            s.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / tick; // utime, stime
        }
    }
    return s;
}

int countEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size();
}
