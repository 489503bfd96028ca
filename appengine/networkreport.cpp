#include "networkreport.h"

#include <QJsonArray>
#include <QUuid>

#include <cmath>

namespace NetworkReport {

namespace {

double rounded(double rate)
{
    return std::round(rate * 100) / 100;
}

QString ipText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

const char* eventName(NetworkStatistics::EventKind kind)
{
    switch (kind) {
    case NetworkStatistics::EventKind::Joined:
        return "joined";
    case NetworkStatistics::EventKind::Terminated:
        return "terminated";
    case NetworkStatistics::EventKind::TimedOut:
        return "timed_out";
    }
    return "joined";
}

QJsonObject senderJson(const NetworkStatistics::Sender& s, qint64 originNs)
{
    QJsonObject o;
    if (s.hasCid) {
        const QByteArray cid(reinterpret_cast<const char*>(s.cid.data()), int(s.cid.size()));
        o.insert(QStringLiteral("cid"), QUuid::fromRfc4122(cid).toString(QUuid::WithoutBraces));
    }
    if (s.nameLength > 0)
        o.insert(QStringLiteral("name"), QString::fromUtf8(s.name.data(), s.nameLength));
    o.insert(QStringLiteral("ip"), ipText(s.address));
    if (s.priority >= 0)
        o.insert(QStringLiteral("priority"), s.priority);
    if (s.hasCid) {
        o.insert(QStringLiteral("preview"), s.preview);
        o.insert(QStringLiteral("per_address_priority"), s.perAddressPriority);
    }
    o.insert(QStringLiteral("packets"), double(s.packets));
    o.insert(QStringLiteral("sequence_errors"), double(s.sequenceErrors));
    o.insert(QStringLiteral("skipped"), double(s.skipped));
    o.insert(QStringLiteral("first_ms"), (s.firstNs - originNs) / 1000000);
    o.insert(QStringLiteral("last_ms"), (s.lastNs - originNs) / 1000000);
    o.insert(QStringLiteral("active"), s.active);
    return o;
}

} // namespace

QJsonObject fromStatistics(const NetworkStatistics::Snapshot& statistics, Use use)
{
    // A capture that never started recording counts from its end.
    const qint64 origin = statistics.originNs != 0 ? statistics.originNs : statistics.takenNs;
    QJsonObject report;
    report.insert(QStringLiteral("duration"), std::max<qint64>(0, statistics.takenNs - origin) / 1000000);
    QJsonObject dropped;
    for (int r = 0; r < int(DropReason::Count); ++r) {
        if (const quint64 n = statistics.dropped[size_t(r)])
            dropped.insert(QLatin1String(dropReasonKey(DropReason(r))), double(n));
    }
    report.insert(QStringLiteral("dropped"), dropped);
    QJsonArray universes;
    for (const NetworkStatistics::Universe& u : statistics.universes) {
        QJsonObject o;
        o.insert(QStringLiteral("number"), int(u.index));
        o.insert(QStringLiteral("frames"), double(u.frames));
        o.insert(QStringLiteral("mean_rate"), rounded(u.meanRate()));
        o.insert(QStringLiteral("max_rate"), rounded(u.maxRate));
        if (use == Use::Live)
            o.insert(QStringLiteral("current_rate"), rounded(u.currentRate));
        o.insert(QStringLiteral("max_gap_ms"), u.maxGapNs / 1000000);
        QJsonArray senders;
        for (const NetworkStatistics::Sender& s : u.senders)
            senders.append(senderJson(s, origin));
        o.insert(QStringLiteral("sources"), senders);
        if (u.sendersRefused > 0)
            o.insert(QStringLiteral("sources_not_tracked"), double(u.sendersRefused));
        QJsonArray events;
        for (const NetworkStatistics::Event& e : u.events) {
            QJsonObject event;
            event.insert(QStringLiteral("time_ms"), (e.ns - origin) / 1000000);
            event.insert(QStringLiteral("event"), QLatin1String(eventName(e.kind)));
            event.insert(QStringLiteral("source"), e.sender);
            events.append(event);
        }
        o.insert(QStringLiteral("events"), events);
        if (u.eventsLeftOut > 0)
            o.insert(QStringLiteral("events_left_out"), double(u.eventsLeftOut));
        universes.append(o);
    }
    report.insert(QStringLiteral("universes"), universes);
    return report;
}

} // namespace NetworkReport
