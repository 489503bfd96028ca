#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Two network namespaces joined by a veth pair, for tests that must cross a real
// network stack. Addresses come from 198.18.0.0/15 and never leave the pair.
// Needs root; callers skip with a clear message when haveRoot() is false.
class NetnsPair
{
public:
    // Namespace A holds 198.18.0.1/24 on its veth end, B holds 198.18.0.2/24.
    static constexpr const char* addressA = "198.18.0.1";
    static constexpr const char* addressB = "198.18.0.2";

    NetnsPair();
    ~NetnsPair();
    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    static bool haveRoot();
    static QString skipReason() { return QStringLiteral("needs root to create network namespaces"); }

    // Creates both namespaces; false (with error()) when any step fails.
    bool create();
    void destroy();

    QString nameA() const { return m_prefix + QLatin1Char('a'); }
    QString nameB() const { return m_prefix + QLatin1Char('b'); }
    // Interface names inside A and B.
    QString vethA() const { return m_prefix + QLatin1Char('0'); }
    QString vethB() const { return m_prefix + QLatin1Char('1'); }
    QString error() const { return m_error; }

    // Runs a command inside a namespace (ip netns exec); returns its exit code.
    int exec(const QString& ns, const QStringList& command, QByteArray* output = nullptr) const;

private:
    bool ip(const QStringList& args);

    QString m_prefix;
    QString m_error;
    bool m_created = false;
};

// The UDP counters of a namespace's /proc/net/snmp ("RcvbufErrors", "InDatagrams", ...),
// keyed by name; empty when the namespace cannot be entered or read. Needs root.
QMap<QByteArray, qint64> udpCounters(const QString& ns);

// Moves the calling thread into a named namespace for its lifetime, and back on
// destruction. Sockets opened meanwhile stay in that namespace; threads started
// meanwhile inherit it.
class NetnsScope
{
public:
    explicit NetnsScope(const QString& name);
    ~NetnsScope();
    NetnsScope(const NetnsScope&) = delete;
    NetnsScope& operator=(const NetnsScope&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_original = -1;
    bool m_ok = false;
};
