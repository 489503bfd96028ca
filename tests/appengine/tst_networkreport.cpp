#include "networkreporttable.h"
#include "networkwatch.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
constexpr qint64 kSecond = 1000000000;

// Universe index 0 with senders of the given CIDs' last bytes; skipped numbers on the first.
NetworkStatistics::Snapshot heard(qint64 atNs, std::initializer_list<char> senders, quint64 skipped = 0)
{
    NetworkStatistics::Snapshot s;
    s.takenNs = atNs;
    NetworkStatistics::Universe u;
    u.index = 0;
    for (char c : senders) {
        NetworkStatistics::Sender sender;
        sender.hasCid = true;
        sender.cid[15] = quint8(c);
        u.senders.push_back(sender);
    }
    if (!u.senders.empty())
        u.senders.front().skipped = skipped;
    s.universes.push_back(u);
    return s;
}
} // namespace

class TestNetworkReport : public QObject
{
    Q_OBJECT
private slots:
    void watchWarnsOncePerTrouble();
    void tables();
};

void TestNetworkReport::watchWarnsOncePerTrouble()
{
    NetworkWatch watch(DmxProtocol::Sacn);
    QCOMPARE(watch.update(heard(0, {'A'})), QStringList());
    QCOMPARE(watch.update(heard(1, {'A', 'B'})), QStringList{"Universe 1 has 2 sources."});
    QCOMPARE(watch.update(heard(2, {'A', 'B'})), QStringList());
    QCOMPARE(watch.update(heard(3, {'A'})), QStringList());
    QCOMPARE(watch.update(heard(4, {'A', 'C'})), QStringList{"Universe 1 has 2 sources."});

    QCOMPARE(watch.update(heard(5 * kSecond, {'A'}, 3)),
             QStringList{"Universe 1 is losing packets (3 lost so far)."});
    // Still losing within the quiet time: said once.
    QCOMPARE(watch.update(heard(8 * kSecond, {'A'}, 5)), QStringList());
    QCOMPARE(watch.update(heard(17 * kSecond, {'A'}, 5)), QStringList());
    QCOMPARE(watch.update(heard(18 * kSecond, {'A'}, 5)), QStringList());
    QCOMPARE(watch.update(heard(19 * kSecond, {'A'}, 6)),
             QStringList{"Universe 1 is losing packets (6 lost so far)."});
}

void TestNetworkReport::tables()
{
    const QJsonObject network =
        QJsonDocument::fromJson(R"({"dropped":{"too_short":2},"duration":3000,"universes":[
            {"number":4,"frames":90,"mean_rate":44.04,"max_rate":45,"max_gap_ms":60,
             "sources":[{"cid":"00010203-0405-0607-0809-0a0b0c0d0e0f","ip":"198.18.0.2","priority":100,
                         "packets":90,"sequence_errors":1,"skipped":2,"active":false,"per_address_priority":true},
                        {"name":"Desk","ip":"198.18.0.3","priority":150,"packets":9,"sequence_errors":0,
                         "skipped":0,"active":true}],
             "events":[{"time_ms":900,"event":"timed_out","source":0},{"time_ms":0,"event":"joined","source":0},
                       {"time_ms":100,"event":"joined","source":1}]}]})")
            .object();
    using Part = NetworkReportTable::Part;
    const auto rows = [&network](Part part) {
        QStringList list;
        for (const QStringList& row : NetworkReportTable::make(network, DmxProtocol::Sacn, part).rows)
            list << row.join(QLatin1Char('|'));
        return list;
    };
    QCOMPARE(rows(Part::Universes), QStringList{"5|90|44.0|45.0|60|2"});
    QCOMPARE(rows(Part::Sources),
             (QStringList{
                 "5|00010203-0405-0607-0809-0a0b0c0d0e0f|198.18.0.2|100|90|1|2|per-address priority, gone",
                 "5|Desk|198.18.0.3|150|9|0|0|"}));
    QCOMPARE(rows(Part::Events),
             (QStringList{"0|5|00010203-0405-0607-0809-0a0b0c0d0e0f|joined", "100|5|Desk|joined",
                          "900|5|00010203-0405-0607-0809-0a0b0c0d0e0f|timed out"}));
    QCOMPARE(rows(Part::Dropped), QStringList{"too short|2"});
    const QJsonObject u = NetworkReportTable::universe(network, 4);
    QCOMPARE(NetworkReportTable::universeSummary(u), QString("44 fps, 1 source"));
    QVERIFY(NetworkReportTable::needsAttention(u));
    QVERIFY(NetworkReportTable::universe(network, 5).isEmpty());
}

QTEST_GUILESS_MAIN(TestNetworkReport)
#include "tst_networkreport.moc"
