#include "networkreporttable.h"

#include "universenumbers.h"

#include <QJsonArray>

namespace {

QString count(const QJsonValue& v)
{
    return QString::number(qint64(v.toDouble()));
}

QString rate(const QJsonValue& v)
{
    return QString::number(v.toDouble(), 'f', 1);
}

int activeSources(const QJsonObject& universe)
{
    int n = 0;
    for (const QJsonValue& s : universe.value(QStringLiteral("sources")).toArray())
        n += s.toObject().value(QStringLiteral("active")).toBool() ? 1 : 0;
    return n;
}

} // namespace

QString NetworkReportTable::senderLabel(const QJsonObject& sender)
{
    const QString name = sender.value(QStringLiteral("name")).toString();
    if (!name.isEmpty())
        return name;
    const QString cid = sender.value(QStringLiteral("cid")).toString();
    return cid.isEmpty() ? sender.value(QStringLiteral("ip")).toString() : cid;
}

QString NetworkReportTable::reasonText(const QString& key)
{
    static const std::pair<const char*, const char*> texts[] = {
        {"too_short", QT_TRANSLATE_NOOP("NetworkReportTable", "too short")},
        {"not_this_protocol", QT_TRANSLATE_NOOP("NetworkReportTable", "not this protocol")},
        {"bad_vector", QT_TRANSLATE_NOOP("NetworkReportTable", "bad vector")},
        {"bad_length", QT_TRANSLATE_NOOP("NetworkReportTable", "bad length")},
        {"bad_priority", QT_TRANSLATE_NOOP("NetworkReportTable", "priority above 200")},
        {"preview", QT_TRANSLATE_NOOP("NetworkReportTable", "preview data")},
        {"other_start_code", QT_TRANSLATE_NOOP("NetworkReportTable", "other START code")},
        {"unlisted_universe", QT_TRANSLATE_NOOP("NetworkReportTable", "universe not recorded")},
        {"wrong_interface", QT_TRANSLATE_NOOP("NetworkReportTable", "wrong interface")},
        {"foreign_subnet", QT_TRANSLATE_NOOP("NetworkReportTable", "sender outside the subnet")},
        {"queue_full", QT_TRANSLATE_NOOP("NetworkReportTable", "capture queue full")},
    };
    for (const auto& t : texts) {
        if (key == QLatin1String(t.first))
            return tr(t.second);
    }
    return key;
}

QJsonObject NetworkReportTable::universe(const QJsonObject& network, int index)
{
    for (const QJsonValue& v : network.value(QStringLiteral("universes")).toArray()) {
        if (v.toObject().value(QStringLiteral("number")).toInt(-1) == index)
            return v.toObject();
    }
    return QJsonObject();
}

QString NetworkReportTable::universeSummary(const QJsonObject& universe)
{
    const QJsonValue current = universe.value(QStringLiteral("current_rate"));
    const double fps =
        (current.isDouble() ? current : universe.value(QStringLiteral("mean_rate"))).toDouble();
    const int sources = activeSources(universe);
    const QString rateText = tr("%1 fps").arg(fps, 0, 'f', 0);
    return sources == 1 ? tr("%1, 1 source").arg(rateText) : tr("%1, %2 sources").arg(rateText).arg(sources);
}

bool NetworkReportTable::needsAttention(const QJsonObject& universe)
{
    if (activeSources(universe) > 1)
        return true;
    for (const QJsonValue& v : universe.value(QStringLiteral("sources")).toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value(QStringLiteral("skipped")).toDouble() > 0 ||
            s.value(QStringLiteral("sequence_errors")).toDouble() > 0)
            return true;
    }
    return false;
}

NetworkReportTable NetworkReportTable::make(const QJsonObject& network, DmxProtocol protocol, Part part)
{
    NetworkReportTable t;
    const QJsonArray universes = network.value(QStringLiteral("universes")).toArray();
    const auto shown = [protocol](const QJsonObject& u) {
        return UniverseNumbers::shownNumber(u.value(QStringLiteral("number")).toInt(), protocol);
    };
    switch (part) {
    case Part::Universes:
        t.header = QStringList{tr("Universe"), tr("Frames"),     tr("Mean fps"),
                               tr("Max fps"),  tr("Max gap ms"), tr("Sources")};
        for (const QJsonValue& v : universes) {
            const QJsonObject u = v.toObject();
            t.rows.append({shown(u), count(u.value(QStringLiteral("frames"))),
                           rate(u.value(QStringLiteral("mean_rate"))),
                           rate(u.value(QStringLiteral("max_rate"))),
                           count(u.value(QStringLiteral("max_gap_ms"))),
                           QString::number(u.value(QStringLiteral("sources")).toArray().size())});
        }
        break;
    case Part::Sources:
        t.header = QStringList{tr("Universe"), tr("Source"),     tr("IP address"), tr("Priority"),
                               tr("Packets"),  tr("Seq errors"), tr("Lost"),       tr("Notes")};
        for (const QJsonValue& v : universes) {
            const QJsonObject u = v.toObject();
            for (const QJsonValue& sv : u.value(QStringLiteral("sources")).toArray()) {
                const QJsonObject s = sv.toObject();
                QStringList notes;
                if (s.value(QStringLiteral("preview")).toBool())
                    notes << tr("preview");
                if (s.value(QStringLiteral("per_address_priority")).toBool())
                    notes << tr("per-address priority");
                if (!s.value(QStringLiteral("active")).toBool(true))
                    notes << tr("gone");
                const QJsonValue priority = s.value(QStringLiteral("priority"));
                t.rows.append({shown(u), senderLabel(s), s.value(QStringLiteral("ip")).toString(),
                               priority.isDouble() ? QString::number(priority.toInt()) : QString(),
                               count(s.value(QStringLiteral("packets"))),
                               count(s.value(QStringLiteral("sequence_errors"))),
                               count(s.value(QStringLiteral("skipped"))), notes.join(QStringLiteral(", "))});
            }
        }
        break;
    case Part::Events:
        t.header = QStringList{tr("Time ms"), tr("Universe"), tr("Source"), tr("Event")};
        for (const QJsonValue& v : universes) {
            const QJsonObject u = v.toObject();
            const QJsonArray sources = u.value(QStringLiteral("sources")).toArray();
            for (const QJsonValue& ev : u.value(QStringLiteral("events")).toArray()) {
                const QJsonObject e = ev.toObject();
                const QString kind = e.value(QStringLiteral("event")).toString();
                const QString text = kind == QLatin1String("joined")       ? tr("joined")
                                     : kind == QLatin1String("terminated") ? tr("stream terminated")
                                     : kind == QLatin1String("timed_out")  ? tr("timed out")
                                                                           : kind;
                t.rows.append({count(e.value(QStringLiteral("time_ms"))), shown(u),
                               senderLabel(sources.at(e.value(QStringLiteral("source")).toInt()).toObject()),
                               text});
            }
        }
        std::stable_sort(t.rows.begin(), t.rows.end(), [](const QStringList& a, const QStringList& b) {
            return a.at(0).toLongLong() < b.at(0).toLongLong();
        });
        break;
    case Part::Dropped: {
        t.header = QStringList{tr("Reason"), tr("Datagrams")};
        const QJsonObject dropped = network.value(QStringLiteral("dropped")).toObject();
        for (auto it = dropped.begin(); it != dropped.end(); ++it)
            t.rows.append({reasonText(it.key()), count(it.value())});
        break;
    }
    }
    return t;
}
