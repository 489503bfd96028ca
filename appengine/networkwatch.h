#pragma once

#include "dmxtypes.h"
#include "networkstatistics.h"

#include <QCoreApplication>
#include <QStringList>

#include <map>

// Turns the capture's statistics, read again and again, into warnings worth a line: a
// universe that gains a second source, or starts losing packets (sequence numbers
// skipped). Each is said once, and again only after the universe was back to one source
// or had lost nothing for kQuietNs. Used on one thread.
class NetworkWatch
{
    Q_DECLARE_TR_FUNCTIONS(NetworkWatch)
public:
    static constexpr qint64 kQuietNs = 10000000000;

    explicit NetworkWatch(DmxProtocol protocol) : m_protocol(protocol) {}
    // The warnings the statistics give since the last call.
    QStringList update(const NetworkStatistics::Snapshot& statistics);

private:
    struct Seen
    {
        int sources = 0;
        quint64 lost = 0;
        qint64 lastLossNs = 0;
        bool losing = false;
    };
    DmxProtocol m_protocol;
    std::map<quint16, Seen> m_seen;
};
