#include "netns.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {
QAtomicInt s_counter;
}

NetnsPair::NetnsPair()
    : m_prefix(QStringLiteral("qv%1x%2").arg(::getpid()).arg(s_counter.fetchAndAddRelaxed(1)))
{
}

NetnsPair::~NetnsPair()
{
    destroy();
}

bool NetnsPair::haveRoot()
{
    return ::geteuid() == 0;
}

bool NetnsPair::ip(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("ip %1: %2")
                      .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool NetnsPair::create()
{
    const QString a = nameA(), b = nameB();
    m_created = true;
    const QList<QStringList> steps = {
        {"netns", "add", a},
        {"netns", "add", b},
        {"link", "add", vethA(), "type", "veth", "peer", "name", vethB()},
        {"link", "set", vethA(), "netns", a},
        {"link", "set", vethB(), "netns", b},
        {"-n", a, "addr", "add", QStringLiteral("%1/24").arg(QLatin1String(addressA)), "dev", vethA()},
        {"-n", b, "addr", "add", QStringLiteral("%1/24").arg(QLatin1String(addressB)), "dev", vethB()},
        {"-n", a, "link", "set", "lo", "up"},
        {"-n", b, "link", "set", "lo", "up"},
        {"-n", a, "link", "set", vethA(), "up"},
        {"-n", b, "link", "set", vethB(), "up"},
        // Multicast leaves through the veth without the sender naming an interface.
        {"-n", a, "route", "add", "224.0.0.0/4", "dev", vethA()},
        {"-n", b, "route", "add", "224.0.0.0/4", "dev", vethB()},
    };
    for (const QStringList& s : steps) {
        if (!ip(s))
            return false;
    }
    // The kernel passes a new link's carrier on with a delay of up to a second, and drops
    // what is sent before: wait until both ends are up, or a test's first datagrams vanish.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QByteArray a0, b1;
        if (exec(a, {"cat", QStringLiteral("/sys/class/net/%1/operstate").arg(vethA())}, &a0) == 0 &&
            exec(b, {"cat", QStringLiteral("/sys/class/net/%1/operstate").arg(vethB())}, &b1) == 0 &&
            a0.trimmed() == "up" && b1.trimmed() == "up")
            return true;
        if (waited.elapsed() > 5000) {
            m_error = QStringLiteral("the veth pair did not come up within 5 s");
            return false;
        }
        QThread::msleep(20);
    }
}

void NetnsPair::destroy()
{
    if (!m_created)
        return;
    m_created = false;
    QString keep = m_error;
    ip({"netns", "del", nameA()});
    ip({"netns", "del", nameB()});
    m_error = keep;
}

int NetnsPair::exec(const QString& ns, const QStringList& command, QByteArray* output) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), QStringList{"netns", "exec", ns} + command);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

NetnsScope::NetnsScope(const QString& name)
{
    m_original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = "/run/netns/" + name.toLocal8Bit();
    int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_original >= 0 && target >= 0)
        m_ok = ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
}

NetnsScope::~NetnsScope()
{
    if (m_ok)
        ::setns(m_original, CLONE_NEWNET);
    if (m_original >= 0)
        ::close(m_original);
}

QMap<QByteArray, qint64> udpCounters(const QString& ns)
{
    QMap<QByteArray, qint64> counters;
    NetnsScope in(ns);
    if (!in.ok())
        return counters;
    // thread-self: the namespace this thread just entered, not the process's.
    QFile snmp(QStringLiteral("/proc/thread-self/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return counters;
    const QList<QByteArray> lines = snmp.readAll().split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("Udp: ") || !lines[i + 1].startsWith("Udp: "))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        for (int k = 1; k < names.size() && k < values.size(); ++k)
            counters.insert(names[k], values[k].toLongLong());
        break;
    }
    return counters;
}
