/*
 * Tests the sequence-number rules and the per-universe counters of NetworkStatistics. A table of
 * rows gives stepSequence one previous and one received number under the sACN or Art-Net rule.
 * Each row checks the verdict, the count of skipped numbers and the number kept for the next
 * comparison. The other two tests drive a NetworkStatistics through reset, frame, updateRates,
 * packet and nodeName calls and read the results from one snapshot.
 */
#include "networkstatistics.h"

#include <QtTest>

// Registered so both enums can be used as QTest data columns.
Q_DECLARE_METATYPE(SequenceRule)
Q_DECLARE_METATYPE(SequenceVerdict)

class TestNetworkStatistics : public QObject
{
    Q_OBJECT
private slots:
    void sequence_data();
    void sequence();
    void framesRatesAndGaps();
    void artNetNodeNames();
};

void TestNetworkStatistics::sequence_data()
{
    QTest::addColumn<SequenceRule>("rule");
    // -1 means no number has been seen yet.
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("received");
    QTest::addColumn<SequenceVerdict>("verdict");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("kept"); // the number the next one is compared with

    const auto sacn = SequenceRule::Sacn;
    const auto artNet = SequenceRule::ArtNet;
    using V = SequenceVerdict;
    // sACN numbers wrap from 255 to 0; going back by 1 to 19 is Late and keeps the old number,
    // while going back by 20 or more is Restart.
    QTest::newRow("sACN first") << sacn << -1 << 9 << V::First << 0 << 9;
    QTest::newRow("sACN next") << sacn << 9 << 10 << V::InOrder << 0 << 10;
    QTest::newRow("sACN wraps 255 -> 0") << sacn << 255 << 0 << V::InOrder << 0 << 0;
    QTest::newRow("sACN same again") << sacn << 9 << 9 << V::Late << 0 << 9;
    QTest::newRow("sACN back by 1") << sacn << 9 << 8 << V::Late << 0 << 9;
    // 0 then 255 is one step back across the wrap.
    QTest::newRow("sACN back by 1 across the wrap") << sacn << 0 << 255 << V::Late << 0 << 0;
    QTest::newRow("sACN back by 19") << sacn << 30 << 11 << V::Late << 0 << 30;
    QTest::newRow("sACN back by 20 starts again") << sacn << 30 << 10 << V::Restart << 0 << 10;
    QTest::newRow("sACN jump of 1") << sacn << 9 << 11 << V::Jump << 1 << 11;
    // 250 to 5 is 11 steps forward over the wrap, skipping 251 to 255 and 0 to 4: ten numbers.
    QTest::newRow("sACN jump of 10 across the wrap") << sacn << 250 << 5 << V::Jump << 10 << 5;
    QTest::newRow("sACN jump of 126") << sacn << 0 << 127 << V::Jump << 126 << 127;
    // The difference is taken modulo 256, so 128 ahead is also 128 behind and counts as a restart.
    QTest::newRow("sACN 128 ahead reads as far behind") << sacn << 0 << 128 << V::Restart << 0 << 128;

    // Under Art-Net, 0 means the packet is not numbered, so the wrap goes from 255 to 1.
    QTest::newRow("Art-Net first") << artNet << -1 << 9 << V::First << 0 << 9;
    QTest::newRow("Art-Net next") << artNet << 9 << 10 << V::InOrder << 0 << 10;
    QTest::newRow("Art-Net wraps 255 -> 1") << artNet << 255 << 1 << V::InOrder << 0 << 1;
    // A 0 gives Unused and keeps -1, so the next number counts as First.
    QTest::newRow("Art-Net 0: not numbered") << artNet << 9 << 0 << V::Unused << 0 << -1;
    QTest::newRow("Art-Net after 0 starts afresh") << artNet << 0 << 200 << V::First << 0 << 200;
    QTest::newRow("Art-Net same again") << artNet << 9 << 9 << V::Late << 0 << 9;
    QTest::newRow("Art-Net back by 1 across the wrap") << artNet << 1 << 255 << V::Late << 0 << 1;
    // 255 to 2 skips only 1, since 0 is never counted.
    QTest::newRow("Art-Net jump of 1 across the wrap") << artNet << 255 << 2 << V::Jump << 1 << 2;
    // 9 to 20 misses 10 to 19: ten skipped.
    QTest::newRow("Art-Net jump of 10") << artNet << 9 << 20 << V::Jump << 10 << 20;
}

void TestNetworkStatistics::sequence()
{
    QFETCH(SequenceRule, rule);
    QFETCH(int, last);
    QFETCH(int, received);
    QFETCH(SequenceVerdict, verdict);
    QFETCH(int, skipped);
    QFETCH(int, kept);

    // The received number is passed as one byte, as it arrives in a packet.
    const SequenceStep step = stepSequence(rule, last, quint8(received));
    QCOMPARE(step.verdict, verdict);
    QCOMPARE(step.skipped, skipped);
    QCOMPARE(step.last, kept);
}

void TestNetworkStatistics::framesRatesAndGaps()
{
    constexpr qint64 ms = 1000000;
    NetworkStatistics statistics;
    // Universe 7 is listed twice but kept once, and 9 is not listed, so the snapshot holds two
    // universes.
    statistics.reset({7, 3, 7});
    // 44 frames a second for 2 s on universe 3, then one frame after a gap of 300 ms;
    // universe 9 is not counted.
    qint64 t = 1000 * ms;
    // 88 frames one step apart; rates are updated after the 44th frame and again after the loop.
    for (int i = 0; i < 88; ++i) {
        statistics.frame(3, t);
        statistics.frame(9, t);
        if (i == 43)
            statistics.updateRates(t);
        // Integer nanoseconds: each step is 1,000,000,000 / 44 = 22,727,272 ns.
        t += 1000 * ms / 44;
    }
    statistics.updateRates(t);
    // The loop leaves t one step past the 88th frame, so this 89th frame lands 300 ms after it.
    statistics.frame(3, t - 1000 * ms / 44 + 300 * ms);

    const NetworkStatistics::Snapshot s = statistics.snapshot();
    QCOMPARE(s.universes.size(), size_t(2));
    QVERIFY(!s.find(9));
    // A listed universe with no frames reads 0 frames and a mean rate of 0.
    QCOMPARE(s.find(7)->frames, quint64(0));
    QCOMPARE(s.find(7)->meanRate(), 0.0);
    const NetworkStatistics::Universe* u = s.find(3);
    QVERIFY(u);
    QCOMPARE(u->frames, quint64(89));
    QCOMPARE(u->maxGapNs, 300 * ms);
    // 88 gaps of 1/44 s and one of 300 ms
    QVERIFY(qAbs(u->meanRate() - 88.0 / (87.0 / 44 + 0.3)) < 0.01);
    // The late frame comes after the last updateRates, so both rates stay near the steady 44.
    QVERIFY(qAbs(u->currentRate - 44.0) < 1.0);
    QVERIFY(qAbs(u->maxRate - 44.0) < 1.0);
}

void TestNetworkStatistics::artNetNodeNames()
{
    NetworkStatistics statistics;
    // Only universe 0 is counted.
    statistics.reset({0});
    NetworkStatistics::Packet p;
    p.rule = SequenceRule::ArtNet;
    p.address = 0xC6120002;
    statistics.packet(p);
    // A name heard before a node sends and one heard after both reach its sender.
    statistics.nodeName(0xC6120002, "Desk A\0junk", 18);
    statistics.nodeName(0xC6120003, "Desk B", 6);
    p.address = 0xC6120003;
    statistics.packet(p);
    const NetworkStatistics::Snapshot s = statistics.snapshot();
    // Senders are listed in the order their packets arrived.
    QCOMPARE(s.universes[0].senders.size(), size_t(2));
    // Read up to the first zero byte, so the name ends before the embedded zero.
    QCOMPARE(QByteArray(s.universes[0].senders[0].name.data()), QByteArray("Desk A"));
    QCOMPARE(QByteArray(s.universes[0].senders[1].name.data()), QByteArray("Desk B"));
    // Priority reads -1 for this Art-Net sender.
    QCOMPARE(s.universes[0].senders[0].priority, -1);
}

// No QCoreApplication is created for this test.
QTEST_APPLESS_MAIN(TestNetworkStatistics)
#include "tst_networkstatistics.moc"
