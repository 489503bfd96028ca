// The one check of a recording's settings that the new-recording dialog and quorvel-cli
// share: which problems an entry has, in which setting, with which data.
#include "recordingchecks.h"

#include <QtTest>

using namespace RecordingChecks;
using namespace std::chrono_literals;

// SettingsEntry is a QTest data column, so the meta-type system must know it.
Q_DECLARE_METATYPE(SettingsEntry)

namespace {

// "setting kind 'text' number", so a failing row shows what it got.
QString described(const SettingProblem& found)
{
    // The arrays are indexed by the int values of the setting and problem enums, so their order
    // has to follow the enums; a problem with no text or number shows '' and 0.
    static const char* const settings[] = {"Protocol", "Universes", "StartCondition", "StopCondition"};
    static const char* const kinds[] = {"NoProtocol",   "NotUniverseList", "UniverseCount", "NotUniverse",
                                        "ChannelRange", "ValueRange",      "NeverGreater",  "NeverLess",
                                        "NoDuration",   "DurationRange"};
    return QStringLiteral("%1 %2 '%3' %4")
        .arg(QLatin1String(settings[int(found.setting)]), QLatin1String(kinds[int(found.problem.kind)]),
             found.problem.text)
        .arg(found.problem.number);
}

SettingsEntry entry(DmxProtocol protocol, const QString& universes)
{
    SettingsEntry e;
    e.protocol = protocol;
    e.universes = universes;
    return e;
}

// Each helper takes the entry by value and returns the changed copy, so calls chain as in
// stoppingOn(startingOn(...)).
SettingsEntry startingOn(SettingsEntry e, const ChannelEntry& channel)
{
    e.start = ConditionType::ChannelValue;
    e.startChannel = channel;
    return e;
}

SettingsEntry stoppingOn(SettingsEntry e, const ChannelEntry& channel)
{
    e.stop = ConditionType::ChannelValue;
    e.stopChannel = channel;
    return e;
}

SettingsEntry stoppingAfter(SettingsEntry e, std::optional<std::chrono::milliseconds> time)
{
    e.stop = ConditionType::AfterTime;
    e.duration = time;
    return e;
}

} // namespace

class TestRecordingChecks : public QObject
{
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
};

void TestRecordingChecks::problems_data()
{
    QTest::addColumn<SettingsEntry>("settings");
    QTest::addColumn<QStringList>("expected");
    using Op = ChannelValueOperator;
    const SettingsEntry artNet = entry(DmxProtocol::ArtNet, QStringLiteral("1-4, 8"));
    const SettingsEntry sacn = entry(DmxProtocol::Sacn, QStringLiteral("1-4, 8"));

    // Each expected problem reads as setting, kind, quoted text and number, the form that
    // described produces.
    QTest::newRow("clean") << artNet << QStringList();
    QTest::newRow("16 universes") << entry(DmxProtocol::Sacn, "1-16") << QStringList();
    // Sixteen universes are allowed; a seventeenth gives UniverseCount, with the whole list as
    // text and the count 17 as number.
    QTest::newRow("17 universes") << entry(DmxProtocol::Sacn, "1-16, 20")
                                  << QStringList{"Universes UniverseCount '1-16, 20' 17"};
    QTest::newRow("no universes") << entry(DmxProtocol::ArtNet, " ")
                                  << QStringList{"Universes NotUniverseList ' ' 0"};
    // sACN has no universe 0, so a list containing 0 is not read as a universe list.
    QTest::newRow("sACN has no 0") << entry(DmxProtocol::Sacn, "0-3")
                                   << QStringList{"Universes NotUniverseList '0-3' 0"};
    // The random source accepts 0 and 65534 as universe indexes.
    QTest::newRow("random source indexes") << entry(DmxProtocol::Random, "0, 65534") << QStringList();
    // The numbers cannot be read, so the list is not judged; a condition's universe is.
    QTest::newRow("no protocol") << startingOn(entry(DmxProtocol::None, "1"), {"1", 1, Op::EqualTo, 5})
                                 << QStringList{"Protocol NoProtocol '' 0",
                                                "StartCondition NotUniverse '1' 0"};

    // A ChannelEntry gives universe text, channel, operator and value, in that order.
    QTest::newRow("start > 255") << startingOn(artNet, {"1", 1, Op::GreaterThan, 255})
                                 << QStringList{"StartCondition NeverGreater '' 255"};
    QTest::newRow("start < 0") << startingOn(artNet, {"1", 1, Op::LessThan, 0})
                               << QStringList{"StartCondition NeverLess '' 0"};
    // On ArtNet, universes 0 and 32767, channel 512 and comparisons with 255 all lie within range.
    QTest::newRow("comparisons that can be met")
        << stoppingOn(startingOn(artNet, {"0", 512, Op::EqualTo, 255}), {"32767", 1, Op::LessThan, 255})
        << QStringList();
    SettingsEntry unchosen = artNet;
    // Channel and duration fields are judged only for the condition kind chosen, so these
    // out-of-range values go unreported.
    unchosen.startChannel = {"x", 0, Op::GreaterThan, 255};
    unchosen.stopChannel = {"x", 0, Op::LessThan, 0};
    unchosen.duration = 0ms;
    QTest::newRow("unchosen parts not checked") << unchosen << QStringList();
    // A bad universe, channel 0 and value 256 are each reported, in that order, instead of the
    // check stopping at the first.
    QTest::newRow("every part of a comparison")
        << startingOn(artNet, {"40000", 0, Op::EqualTo, 256})
        << QStringList{"StartCondition NotUniverse '40000' 0", "StartCondition ChannelRange '' 0",
                       "StartCondition ValueRange '' 256"};
    QTest::newRow("channel 513") << stoppingOn(sacn, {"1", 513, Op::EqualTo, 1})
                                 << QStringList{"StopCondition ChannelRange '' 513"};
    QTest::newRow("stop on sACN 0") << stoppingOn(sacn, {"0", 1, Op::EqualTo, 1})
                                    << QStringList{"StopCondition NotUniverse '0' 0"};
    QTest::newRow("value -1") << stoppingOn(sacn, {"1", 1, Op::LessThan, -1})
                              << QStringList{"StopCondition ValueRange '' -1"};

    QTest::newRow("after 30 minutes") << stoppingAfter(artNet, 30min) << QStringList();
    QTest::newRow("after 30 minutes 1 ms")
        << stoppingAfter(artNet, 30min + 1ms) << QStringList{"StopCondition DurationRange '' 1800001"};
    // A duration must lie between 1 ms and 30 minutes; both 0 and 1,800,001 ms give DurationRange,
    // with the milliseconds as number.
    QTest::newRow("after 0") << stoppingAfter(artNet, 0ms) << QStringList{"StopCondition DurationRange '' 0"};
    // A missing duration is a separate problem, NoDuration.
    QTest::newRow("after no time") << stoppingAfter(artNet, std::nullopt)
                                   << QStringList{"StopCondition NoDuration '' 0"};
    // Problems come in the order of the settings: universes first, then the start condition, then
    // the stop condition.
    QTest::newRow("in the order of the settings")
        << stoppingAfter(startingOn(entry(DmxProtocol::Sacn, "1-17"), {"1", 1, Op::LessThan, 0}), 0ms)
        << QStringList{"Universes UniverseCount '1-17' 17", "StartCondition NeverLess '' 0",
                       "StopCondition DurationRange '' 0"};
}

void TestRecordingChecks::problems()
{
    QFETCH(SettingsEntry, settings);
    QFETCH(QStringList, expected);
    QStringList found;
    // check returns every problem of the entry, and comparing the whole list makes the order part
    // of the test.
    for (const SettingProblem& p : check(settings))
        found << described(p);
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(TestRecordingChecks)
#include "tst_recordingchecks.moc"
