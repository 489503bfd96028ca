/*
 * Exercises StartRecordCondition and StopRecordCondition: their defaults, how evaluate judges one
 * frame of channel values against a universe, channel index, operator and threshold, how an armed
 * stop reaches its deadline, the 30-minute cap on durations, and how JSON and QVariant streaming
 * carry the state back. Both kinds share setChannelValue, evaluate, toJson and fromJson, while
 * stop conditions add setTimeLimit or setAfterTime, arm, deadline and maxLengthReached. The
 * condition meta types are registered once in initTestCase, before the data rows and the variant
 * round trip use them.
 */
#include "recordconditions.h"

#include <QDataStream>
#include <QVariant>
#include <QtTest>

#include <array>

// The enums travel through QTest data columns and QFETCH, which need them known to the meta-type
// system.
Q_DECLARE_METATYPE(ConditionType)
Q_DECLARE_METATYPE(ChannelValueOperator)

class TestRecordConditions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Registration happens once before any test function; variantStreaming relies on it to stream
    // a StopRecordCondition inside a QVariant and read its type name back.
    void initTestCase() { registerConditionMetaTypes(); }
    void defaults();
    void startEvaluate_data();
    void startEvaluate();
    void stopDeadline();
    void afterTimeCap_data();
    void afterTimeCap();
    void jsonRoundTrip();
    void lenientReading_data();
    void lenientReading();
    void noObjectLeavesUnchanged();
    void variantStreaming();
};

void TestRecordConditions::defaults()
{
    StartRecordCondition start;
    // A fresh start fires at once, and its channel fields hold 0xFFFF and 255 until
    // setChannelValue replaces them.
    QCOMPARE(start.kind(), ConditionType::Immediately);
    QCOMPARE(start.triggerUniverse(), UniverseIndex(0xFFFF));
    QCOMPARE(start.triggerChannel(), quint16(0xFFFF));
    QCOMPARE(start.triggerValue(), quint8(255));
    QCOMPARE(start.valueOperator(), ChannelValueOperator::GreaterThan);
    StopRecordCondition stop;
    QCOMPARE(stop.kind(), ConditionType::WaitingUserStop);
    // 1,800,000 ms is 30 minutes, the same value afterTimeCap shows as the upper limit of a
    // duration.
    QCOMPARE(stop.duration(), qint64(1800000));
    // No deadline exists until arm is called.
    QVERIFY(stop.deadline().isNull());
    QVERIFY(!stop.maxLengthReached());
}

void TestRecordConditions::startEvaluate_data()
{
    // A value of 0 keeps the default Immediately kind; -1 switches to a channel-value trigger on
    // universe 1, channel index 5.
    QTest::addColumn<int>("kind"); // -1: channel value with the operator below
    QTest::addColumn<ChannelValueOperator>("op");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("universe");
    QTest::addColumn<int>("channelValue");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("met");

    using Op = ChannelValueOperator;
    // An Immediately start is met whatever the universe and values are, even in a frame of 0
    // channels.
    QTest::newRow("immediately, any frame") << 0 << Op::GreaterThan << 0 << 99 << 0 << 0 << true;
    QTest::newRow("equal met") << -1 << Op::EqualTo << 100 << 1 << 100 << 512 << true;
    QTest::newRow("equal not met") << -1 << Op::EqualTo << 100 << 1 << 101 << 512 << false;
    QTest::newRow("greater met") << -1 << Op::GreaterThan << 100 << 1 << 101 << 512 << true;
    QTest::newRow("greater at equal") << -1 << Op::GreaterThan << 100 << 1 << 100 << 512 << false;
    // A value has 8 bits, so greater than 255 and less than 0 can never hold; the recording checks
    // report the same settings as NeverGreater and NeverLess.
    QTest::newRow("greater than 255 never") << -1 << Op::GreaterThan << 255 << 1 << 255 << 512 << false;
    QTest::newRow("less met") << -1 << Op::LessThan << 100 << 1 << 99 << 512 << true;
    QTest::newRow("less than 0 never") << -1 << Op::LessThan << 0 << 1 << 0 << 512 << false;
    QTest::newRow("other universe never") << -1 << Op::EqualTo << 100 << 2 << 100 << 512 << false;
    // Index 5 is the sixth channel, so a frame with a count of 5 does not contain it and the
    // matching value is ignored; with a count of 6 it is read and the start is met.
    QTest::newRow("channel at count") << -1 << Op::EqualTo << 100 << 1 << 100 << 5 << false;
    QTest::newRow("channel below count") << -1 << Op::EqualTo << 100 << 1 << 100 << 6 << true;
}

void TestRecordConditions::startEvaluate()
{
    QFETCH(int, kind);
    QFETCH(ChannelValueOperator, op);
    QFETCH(int, threshold);
    QFETCH(int, universe);
    QFETCH(int, channelValue);
    QFETCH(int, count);
    QFETCH(bool, met);

    std::array<quint8, 512> values{};
    // Only index 5 is set, and every other channel stays 0 from the value-initialised array.
    values[5] = static_cast<quint8>(channelValue); // channel 6
    StartRecordCondition c;
    if (kind < 0)
        c.setChannelValue(1, 5, static_cast<quint8>(threshold), op);
    QCOMPARE(c.evaluate(static_cast<UniverseIndex>(universe), values.data(), static_cast<quint32>(count)),
             met);
}

void TestRecordConditions::stopDeadline()
{
    std::array<quint8, 512> values{};
    StopRecordCondition stop;
    // While it is unarmed, evaluate never ends a stop that waits for the user.
    QVERIFY(!stop.evaluate(0, values.data(), 512)); // waiting for the user, not armed
    stop.setTimeLimit(1000);
    // With a start at 0, the 1000 ms limit falls at 1,000,000,000 in the unit deadlineReached
    // takes, so 999,999,999 is one tick early and 1,000,000,000 is the first value that reaches
    // it.
    stop.arm(0);
    QVERIFY(!stop.deadlineReached(999999999));
    QVERIFY(!stop.maxLengthReached());
    QVERIFY(stop.deadlineReached(1000000000));
    // maxLengthReached records that the deadline ended the recording, and it turns true together
    // with the first true deadlineReached.
    QVERIFY(stop.maxLengthReached());

    // A channel stop ends at the first matching frame of its universe.
    StopRecordCondition channel;
    channel.setChannelValue(3, 0, 10, ChannelValueOperator::GreaterThan);
    channel.arm();
    values[0] = 11;
    // Universe 2 is not the trigger universe 3, so the value 11 there is ignored.
    QVERIFY(!channel.evaluate(2, values.data(), 512));
    QVERIFY(channel.evaluate(3, values.data(), 512));
    // A channel match ends the stop without marking the maximum length as reached.
    QVERIFY(!channel.maxLengthReached());

    // An armed deadline in the past ends any kind through evaluate.
    StopRecordCondition past;
    // A zero after-time armed without an argument leaves a deadline that has already passed, so
    // evaluate ends the stop even on a frame of 0 channels.
    past.setAfterTime(0);
    past.arm();
    QVERIFY(past.evaluate(0, values.data(), 0));
    QVERIFY(past.maxLengthReached());
    QVERIFY(past.deadline().isValid());
}

void TestRecordConditions::afterTimeCap_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("under") << qint64(300) << qint64(300);
    // Durations up to 1,800,000 ms are kept as given; one hour is cut to that cap, both by
    // setAfterTime and when it is read from JSON.
    QTest::newRow("at cap") << qint64(1800000) << qint64(1800000);
    QTest::newRow("one hour") << qint64(3600000) << qint64(1800000);
}

void TestRecordConditions::afterTimeCap()
{
    QFETCH(qint64, ms);
    QFETCH(qint64, stored);
    StopRecordCondition c;
    c.setAfterTime(ms);
    QCOMPARE(c.duration(), stored);
    StopRecordCondition read;
    // The JSON holds the timeout in milliseconds under timeTriggerData.timeout.
    read.fromJson(QByteArray("{\"trigger\":\"AfterTime\",\"timeTriggerData\":{\"timeout\":") +
                  QByteArray::number(ms) + "}}");
    QCOMPARE(read.kind(), ConditionType::AfterTime);
    QCOMPARE(read.duration(), stored);
}

void TestRecordConditions::jsonRoundTrip()
{
    StartRecordCondition start;
    // Universe 511 and channel 300 are above 255, which checks that the round trip keeps numbers
    // wider than one byte.
    start.setChannelValue(511, 300, 77, ChannelValueOperator::LessThan);
    StartRecordCondition startBack;
    startBack.fromJson(start.toJson());
    QCOMPARE(startBack, start);
    QCOMPARE(startBack.triggerChannel(), quint16(300));

    StopRecordCondition stop;
    stop.setAfterTime(90000);
    StopRecordCondition stopBack;
    stopBack.fromJson(stop.toJson());
    QCOMPARE(stopBack, stop);

    // toJsonObject writes only the data block of the chosen kind, and a stop that waits for the
    // user writes no channelTriggerData.
    const QJsonObject obj = start.toJsonObject();
    QCOMPARE(obj.value("trigger").toString(), QString("ChannelValue"));
    QCOMPARE(obj.value("channelTriggerData").toObject().value("op").toString(), QString("LessThan"));
    QVERIFY(!obj.contains("timeTriggerData"));
    QVERIFY(!StopRecordCondition().toJsonObject().contains("channelTriggerData"));
}

void TestRecordConditions::lenientReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("asStart");
    QTest::addColumn<ConditionType>("kind");
    QTest::addColumn<ChannelValueOperator>("op");

    using K = ConditionType;
    using Op = ChannelValueOperator;
    // Names are read without regard to case, spaces or underscores, so 'Channel Value',
    // 'channel_value', 'equal to' and 'LESS_THAN' all resolve.
    QTest::newRow("spaced") << QByteArray(
                                   R"({"trigger":"Channel Value","channelTriggerData":{"op":"equal to"}})")
                            << true << K::ChannelValue << Op::EqualTo;
    QTest::newRow("underscored")
        << QByteArray(R"({"trigger":"channel_value","channelTriggerData":{"op":"LESS_THAN"}})") << true
        << K::ChannelValue << Op::LessThan;
    // An unreadable operator falls back to GreaterThan, while the kind is still read.
    QTest::newRow("unknown op") << QByteArray(
                                       R"({"trigger":"ChannelValue","channelTriggerData":{"op":"between"}})")
                                << true << K::ChannelValue << Op::GreaterThan;
    // An unknown kind read into a stop gives Immediately, not the stop default WaitingUserStop.
    QTest::newRow("unknown kind") << QByteArray(R"({"trigger":"sometimes"})") << false << K::Immediately
                                  << Op::GreaterThan;
    // Kinds that only a stop uses are not start kinds, so a start that reads them ends up
    // Immediately.
    QTest::newRow("stop kind into start")
        << QByteArray(R"({"trigger":"WaitingUserStop"})") << true << K::Immediately << Op::GreaterThan;
    QTest::newRow("after time into start")
        << QByteArray(R"({"trigger":"AfterTime"})") << true << K::Immediately << Op::GreaterThan;
    // Digits are dropped from the name before matching, so 'Waiting2UserStop' reads as
    // WaitingUserStop.
    QTest::newRow("digits ignored") << QByteArray(R"({"trigger":"Waiting2UserStop"})") << false
                                    << K::WaitingUserStop << Op::GreaterThan;
}

void TestRecordConditions::lenientReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, asStart);
    QFETCH(ConditionType, kind);
    QFETCH(ChannelValueOperator, op);
    if (asStart) {
        StartRecordCondition c;
        c.fromJson(json);
        QCOMPARE(c.kind(), kind);
        QCOMPARE(c.valueOperator(), op);
        if (kind == ConditionType::ChannelValue) {
            QCOMPARE(c.triggerUniverse(), UniverseIndex(0)); // missing numbers read as 0
            QCOMPARE(c.triggerValue(), quint8(0));
        }
    } else {
        StopRecordCondition c;
        c.fromJson(json);
        QCOMPARE(c.kind(), kind);
        // None of these rows has timeTriggerData, so the stop keeps its default 30-minute
        // duration.
        QCOMPARE(c.duration(), qint64(1800000));
    }
}

void TestRecordConditions::noObjectLeavesUnchanged()
{
    StartRecordCondition c;
    c.setChannelValue(4, 5, 6, ChannelValueOperator::EqualTo);
    const StartRecordCondition before = c;
    // Both an array and text that is not JSON leave every field as it was, instead of resetting
    // the condition to its defaults.
    c.fromJson("[1,2]");
    QCOMPARE(c, before);
    c.fromJson("not json");
    QCOMPARE(c, before);
}

void TestRecordConditions::variantStreaming()
{
    StopRecordCondition stop;
    stop.setChannelValue(9, 8, 7, ChannelValueOperator::EqualTo);
    QByteArray bytes;
    {
        // Closing this scope ends the writing stream before a reader opens the same bytes.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(stop);
    }
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    // The type name travels with the variant, so the reader gets back a StopRecordCondition with
    // equal fields.
    QCOMPARE(QString(back.typeName()), QString("StopRecordCondition"));
    QCOMPARE(back.value<StopRecordCondition>(), stop);
}

QTEST_GUILESS_MAIN(TestRecordConditions)
#include "tst_recordconditions.moc"
