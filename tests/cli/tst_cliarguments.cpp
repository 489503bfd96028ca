// The command line's rules as tables: what the new-recording dialog accepts is accepted,
// what it refuses is refused with a message that names the problem.
#include "cliarguments.h"
#include "clicommands.h"

#include <QtTest>

using namespace std::chrono;
using namespace Cli;

// Registered so these enums can serve as QTest data columns.
Q_DECLARE_METATYPE(ChannelValueOperator)
Q_DECLARE_METATYPE(ConditionType)
Q_DECLARE_METATYPE(ParseStatus)

namespace {
// Protocols are carried as plain ints in the data tables and cast back to DmxProtocol in the
// slots.
constexpr int kArtNet = int(DmxProtocol::ArtNet);
constexpr int kSacn = int(DmxProtocol::Sacn);
constexpr int kRandom = int(DmxProtocol::Random);

// Lists the set bits in ascending order by walking findNext until npos, so a parsed set compares
// with a QList.
QList<int> members(const bitvector& set)
{
    QList<int> list;
    for (int u = set.findFirst(); u != bitvector::npos; u = set.findNext(u))
        list << u;
    return list;
}

// Both ends are included: range(3, 8) is 3, 4, 5, 6, 7, 8.
QList<int> range(int first, int last)
{
    QList<int> list;
    for (int i = first; i <= last; ++i)
        list << i;
    return list;
}

// Only the index, name, MAC and connection state are filled, which is all the lookups under test
// read.
NetworkInterfaceInfo iface(int index, const QString& name, quint64 mac, bool connected)
{
    NetworkInterfaceInfo info;
    info.index = index;
    info.friendlyName = name;
    info.mac = MacAddress::fromUInt64(mac);
    info.connected = connected;
    return info;
}

// eth0 and the bridge br0 share a MAC; wlan0 is down.
const QList<NetworkInterfaceInfo> kInterfaces = {
    iface(7, QStringLiteral("br0"), 0x020000000001, true),
    iface(2, QStringLiteral("eth0"), 0x020000000001, true),
    iface(3, QStringLiteral("wlan0"), 0x02000000000A, false),
};

// Picks the parser by command name, and any unmatched name goes to the interfaces parser. The
// option structs are thrown away, since commandLines checks only the status and the error text.
ParseOutcome parseCommand(const QString& command, const QStringList& args)
{
    RecordOptions record;
    InfoOptions info;
    ValuesOptions values;
    TrimOptions trim;
    if (command == QLatin1String("record"))
        return parseRecordArguments(args, &record);
    if (command == QLatin1String("info"))
        return parseInfoArguments(args, &info);
    if (command == QLatin1String("values"))
        return parseValuesArguments(args, &values);
    if (command == QLatin1String("trim"))
        return parseTrimArguments(args, &trim);
    return parseInterfacesArguments(args);
}
} // namespace

class TestCliArguments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void universeList_data();
    void universeList();
    void channelCondition_data();
    void channelCondition();
    void startStop_data();
    void startStop();
    void times_data();
    void times();
    void interfaces_data();
    void interfaces();
    void commandLines_data();
    void commandLines();
    void recordOptionsCarryEveryChoice();
    void helpNamesEveryOption_data();
    void helpNamesEveryOption();
    void terminalSafe_data();
    void terminalSafe();
};

void TestCliArguments::universeList_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("indexes"); // empty: refused
    // For refused rows, text the error must contain; empty for accepted rows.
    QTest::addColumn<QString>("message");

    // sACN universe numbers start at 1 and are stored as indexes one lower, so "1-4, 8" gives 0 to
    // 3 and 7.
    QTest::newRow("sACN shifts to indexes") << kSacn << "1-4, 8" << QList<int>{0, 1, 2, 3, 7} << "";
    // Art-Net universes are stored under their own numbers.
    QTest::newRow("Art-Net keeps numbers") << kArtNet << "1-4, 8" << QList<int>{1, 2, 3, 4, 8} << "";
    // A range written high to low still covers 3 to 8.
    QTest::newRow("range downwards") << kArtNet << "8-3" << range(3, 8) << "";
    QTest::newRow("spaces around the dash") << kSacn << "1 - 3,5" << QList<int>{0, 1, 2, 4} << "";
    QTest::newRow("outer spaces") << kSacn << " 2 " << QList<int>{1} << "";
    // The set holds each universe once, however often it is named.
    QTest::newRow("duplicates count once") << kArtNet << "1-3, 2, 3" << range(1, 3) << "";
    QTest::newRow("Art-Net 0") << kArtNet << "0" << QList<int>{0} << "";
    QTest::newRow("Art-Net 32767") << kArtNet << "32767" << QList<int>{32767} << "";
    // The highest sACN universe, 63999, becomes index 63998.
    QTest::newRow("sACN 63999") << kSacn << "63999" << QList<int>{63998} << "";
    // Random takes indexes as written, up to 65534.
    QTest::newRow("random index") << kRandom << "0-2, 65534" << QList<int>{0, 1, 2, 65534} << "";
    // Sixteen is the most a list may hold; the next row adds one more and is refused by the count.
    QTest::newRow("16 universes") << kSacn << "1-16" << range(0, 15) << "";

    QTest::newRow("17 universes") << kSacn << "1-16, 20" << QList<int>() << "17 universes";
    // Each of the 32768 Art-Net numbers is valid on its own, so the refusal comes from the count.
    QTest::newRow("huge range") << kArtNet << "0-32767" << QList<int>() << "32768 universes";
    // sACN 0 is refused with the range in the message, while 64000 in the next row gets the
    // generic message instead.
    QTest::newRow("sACN 0") << kSacn << "0" << QList<int>() << "sACN universe numbers (1 to 63999)";
    QTest::newRow("sACN 64000") << kSacn << "64000" << QList<int>() << "not a list";
    QTest::newRow("Art-Net 32768") << kArtNet << "32768" << QList<int>() << "Art-Net universe numbers";
    QTest::newRow("random 65535") << kRandom << "65535" << QList<int>() << "not a list";
    QTest::newRow("empty") << kArtNet << "" << QList<int>() << "not a list";
    // An empty item between commas refuses the whole list rather than being skipped.
    QTest::newRow("empty item") << kArtNet << "1,,2" << QList<int>() << "not a list";
    QTest::newRow("open range") << kArtNet << "1-" << QList<int>() << "not a list";
    // A space before a comma is accepted after a single number, yet the row after next refuses it
    // after a range.
    QTest::newRow("space before a comma") << kArtNet << "1 ,2" << QList<int>{1, 2} << "";
    QTest::newRow("space after a range") << kArtNet << "1-4 ,8" << QList<int>() << "not a list";
    // A range has exactly two ends.
    QTest::newRow("three-part range") << kArtNet << "1-2-3" << QList<int>() << "not a list";
    QTest::newRow("letters") << kSacn << "one" << QList<int>() << "not a list";
}

void TestCliArguments::universeList()
{
    QFETCH(int, protocol);
    QFETCH(QString, text);
    QFETCH(QList<int>, indexes);
    QFETCH(QString, message);
    QString error;
    const std::optional<bitvector> set = parseUniverseList(text, DmxProtocol(protocol), &error);
    if (indexes.isEmpty()) {
        QVERIFY(!set);
        QVERIFY2(error.contains(message), qPrintable(error));
    } else {
        QVERIFY2(set, qPrintable(error));
        // The set always spans kUniverseCount bits, whatever it holds.
        QCOMPARE(set->size(), kUniverseCount);
        QCOMPARE(members(*set), indexes);
    }
}

void TestCliArguments::channelCondition_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("text");
    // The universe, channel, op and value columns are read only when ok is true; refused rows fill
    // them with placeholders.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("universe");
    QTest::addColumn<int>("channel");
    QTest::addColumn<ChannelValueOperator>("op");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    using Op = ChannelValueOperator;

    // Written as universe:channel, then operator and value. Channel 5 is stored as index 4, while
    // the universe follows the protocol's numbering: 1 stays 1 for Art-Net and becomes 0 for sACN.
    QTest::newRow("Art-Net") << kArtNet << "1:5>100" << true << 1 << 4 << Op::GreaterThan << 100 << "";
    QTest::newRow("sACN index") << kSacn << "1:5>100" << true << 0 << 4 << Op::GreaterThan << 100 << "";
    // Spaces around every part are allowed; sACN universe 7 and channel 512 become indexes 6 and
    // 511.
    QTest::newRow("spaces") << kSacn << " 7 : 512 = 255 " << true << 6 << 511 << Op::EqualTo << 255 << "";
    // Conditions at the value limits are accepted while some value can still meet them: below 255
    // and above 0 each can.
    QTest::newRow("less than 255") << kArtNet << "0:1<255" << true << 0 << 0 << Op::LessThan << 255 << "";
    QTest::newRow("greater than 0") << kArtNet << "0:1>0" << true << 0 << 0 << Op::GreaterThan << 0 << "";
    QTest::newRow("equal 0") << kRandom << "3:1=0" << true << 3 << 0 << Op::EqualTo << 0 << "";

    QTest::newRow("channel 600") << kArtNet << "1:600>3" << false << 0 << 0 << Op::EqualTo << 0
                                 << "channel must be 1 to 512";
    QTest::newRow("channel 0") << kArtNet << "1:0=3" << false << 0 << 0 << Op::EqualTo << 0
                               << "channel must be 1 to 512";
    // No value exceeds 255, so a condition that can never be met is refused; the next row does the
    // same for below 0.
    QTest::newRow("above 255") << kSacn << "1:5>255" << false << 0 << 0 << Op::EqualTo << 0
                               << "no channel value is greater than 255";
    QTest::newRow("below 0") << kSacn << "1:5<0" << false << 0 << 0 << Op::EqualTo << 0
                             << "no channel value is less than 0";
    QTest::newRow("value 256") << kSacn << "1:5=256" << false << 0 << 0 << Op::EqualTo << 0
                               << "value must be 0 to 255";
    QTest::newRow("sACN universe 0") << kSacn << "0:5=1" << false << 0 << 0 << Op::EqualTo << 0
                                     << "sACN universe numbers";
    QTest::newRow("Art-Net universe 40000")
        << kArtNet << "40000:5=1" << false << 0 << 0 << Op::EqualTo << 0 << "Art-Net universe numbers";
    QTest::newRow("unknown operator")
        << kArtNet << "1:5~3" << false << 0 << 0 << Op::EqualTo << 0 << "not a channel condition";
    // The minus sign is not read as part of a number, so the text is not a condition at all.
    QTest::newRow("negative value") << kArtNet << "1:5<-1" << false << 0 << 0 << Op::EqualTo << 0
                                    << "not a channel condition";
    QTest::newRow("no value") << kArtNet << "1:5>" << false << 0 << 0 << Op::EqualTo << 0
                              << "not a channel condition";
}

void TestCliArguments::channelCondition()
{
    QFETCH(int, protocol);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QString error;
    const std::optional<ChannelCondition> c = parseChannelCondition(text, DmxProtocol(protocol), &error);
    QCOMPARE(bool(c), ok);
    if (!ok) {
        QVERIFY2(error.contains(message), qPrintable(error));
        return;
    }
    // QTEST compares a value with the column of that name in the current row.
    QTEST(int(c->universe), "universe");
    QTEST(int(c->channel), "channel");
    QTEST(c->op, "op");
    QTEST(int(c->value), "value");
}

void TestCliArguments::startStop_data()
{
    QTest::addColumn<bool>("isStop");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<ConditionType>("kind");
    QTest::addColumn<qint64>("duration"); // the stop condition's time limit
    QTest::addColumn<QString>("message");
    using T = ConditionType;

    // The duration of a start row is never read.
    QTest::newRow("start immediately") << false << "Immediately" << true << T::Immediately << 0ll << "";
    QTest::newRow("start on a channel") << false << "2:3=4" << true << T::ChannelValue << 0ll << "";
    // A user signal can end a recording but not start one.
    QTest::newRow("start user") << false << "user" << false << T::Immediately << 0ll
                                << "not a channel condition";
    QTest::newRow("start impossible") << false << "2:3<0" << false << T::Immediately << 0ll << "less than 0";

    // A stop on the user's signal or on a channel keeps the default limit of 1800000 ms, 30
    // minutes.
    QTest::newRow("stop user") << true << "user" << true << T::WaitingUserStop << 1800000ll << "";
    QTest::newRow("stop on a channel keeps the limit")
        << true << "2:3>4" << true << T::ChannelValue << 1800000ll << "";
    QTest::newRow("after 2s") << true << "after:2s" << true << T::AfterTime << 2000ll << "";
    // 3 min 30 s is 180000 + 30000 = 210000 ms.
    QTest::newRow("after 3m30s") << true << "after:3m30s" << true << T::AfterTime << 210000ll << "";
    // A clock time: 1 minute and 30.5 seconds is 90500 ms.
    QTest::newRow("after clock") << true << "after:1:30.5" << true << T::AfterTime << 90500ll << "";
    // The prefix matches without regard to case. Digits alone take the last two as seconds and the
    // two before as minutes: 210 is 2 min 10 s, 130000 ms.
    QTest::newRow("after packed") << true << "AFTER:210" << true << T::AfterTime << 130000ll << "";
    QTest::newRow("after 30m") << true << "after:30m" << true << T::AfterTime << 1800000ll << "";
    // One millisecond over 30 minutes is refused.
    QTest::newRow("after 30m 1ms") << true << "after:30m0.001s" << false << T::AfterTime << 0ll
                                   << "at most 30 minutes";
    QTest::newRow("after 31m") << true << "after:31m" << false << T::AfterTime << 0ll << "at most 30 minutes";
    // 13000 reads as 1:30:00, 5400000 ms, well over the limit.
    QTest::newRow("after packed 1:30:00")
        << true << "after:13000" << false << T::AfterTime << 0ll << "at most 30 minutes";
    // A length of zero is refused with its own message.
    QTest::newRow("after 0") << true << "after:0" << false << T::AfterTime << 0ll << "more than 0";
    QTest::newRow("after nothing") << true << "after:" << false << T::AfterTime << 0ll << "not a time";
    QTest::newRow("after letters") << true << "after:soon" << false << T::AfterTime << 0ll << "not a time";
    QTest::newRow("stop impossible") << true << "1:5>255" << false << T::AfterTime << 0ll
                                     << "greater than 255";
}

void TestCliArguments::startStop()
{
    QFETCH(bool, isStop);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QString error;
    StartRecordCondition start;
    StopRecordCondition stop;
    // Conditions are parsed for Art-Net only; channelCondition covers the per-protocol cases.
    const bool parsed = isStop ? parseStopCondition(text, DmxProtocol::ArtNet, &stop, &error)
                               : parseStartCondition(text, DmxProtocol::ArtNet, &start, &error);
    QCOMPARE(parsed, ok);
    if (!ok) {
        QVERIFY2(error.contains(message), qPrintable(error));
        return;
    }
    if (isStop) {
        QTEST(stop.kind(), "kind");
        QTEST(stop.duration(), "duration");
    } else {
        QTEST(start.kind(), "kind");
    }
}

void TestCliArguments::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: refused
    // Digits alone end in seconds, so 90 is 90 s, 90000 ms.
    QTest::newRow("bare seconds") << "90" << 90000ll;
    QTest::newRow("units") << "3m30s" << 210000ll;
    QTest::newRow("clock") << "1:30.5" << 90500ll;
    // Packed digits split from the right into seconds, minutes and hours: 13000 is 1 h 30 min 00
    // s, 5400000 ms.
    QTest::newRow("packed") << "13000" << 5400000ll;
    // Seconds may begin with the decimal point: .5 is 500 ms.
    QTest::newRow("fraction") << ".5" << 500ll;
    QTest::newRow("empty") << "" << -1ll;
    QTest::newRow("blank") << "  " << -1ll;
    QTest::newRow("words") << "later" << -1ll;
    QTest::newRow("negative") << "-1" << -1ll;
}

void TestCliArguments::times()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    const std::optional<milliseconds> t = parseTime(text);
    // A refusal maps to -1, so one comparison checks both outcomes.
    QCOMPARE(t ? t->count() : -1ll, ms);
}

void TestCliArguments::interfaces_data()
{
    QTest::addColumn<QString>("text"); // empty: the default choice
    // Only the default rows use this; ~0 matches no interface in the table.
    QTest::addColumn<quint64>("preferredMac");
    QTest::addColumn<int>("index");

    // A number is matched against each interface's index, not its place in the list.
    QTest::newRow("by index") << "3" << quint64(0) << 3;
    QTest::newRow("by name") << "eth0" << quint64(0) << 2;
    // MAC letters match in either case.
    QTest::newRow("by MAC, any case") << "02:00:00:00:00:0A" << quint64(0) << 3;
    QTest::newRow("by MAC with dashes") << "02-00-00-00-00-0a" << quint64(0) << 3;
    // br0 and eth0 share this MAC. The lower index, eth0 with 2, wins even though br0 is listed
    // first.
    QTest::newRow("shared MAC: lowest index") << "02:00:00:00:00:01" << quint64(0) << 2;
    QTest::newRow("unknown index") << "9" << quint64(0) << -1;
    QTest::newRow("unknown name") << "eth9" << quint64(0) << -1;
    // A MAC must use one separator throughout.
    QTest::newRow("mixed separators") << "02:00-00:00:00:01" << quint64(0) << -1;

    // The preferred MAC is chosen even though wlan0 is not connected.
    QTest::newRow("default: the preferred MAC, even when down") << "" << quint64(0x02000000000A) << 3;
    // With no preferred match the result is 2, eth0, and not br0, which is listed first, so list
    // order alone does not decide.
    QTest::newRow("default: first connected") << "" << quint64(~0ull) << 2;
    // A preferred MAC that no interface has falls back the same way.
    QTest::newRow("default: preferred MAC gone") << "" << quint64(0x020000000099) << 2;
}

void TestCliArguments::interfaces()
{
    QFETCH(QString, text);
    QFETCH(quint64, preferredMac);
    const int index =
        text.isEmpty() ? defaultInterface(kInterfaces, preferredMac) : findInterface(text, kInterfaces);
    QTEST(index, "index");
    if (text.isEmpty()) {
        // Nothing connected and nothing preferred: no choice.
        const QList<NetworkInterfaceInfo> down = {iface(3, QStringLiteral("wlan0"), 0x02000000000A, false)};
        // The check repeats for every default row, and its outcome does not depend on the row.
        QCOMPARE(defaultInterface(down, ~0ull), -1);
    }
}

void TestCliArguments::commandLines_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<ParseStatus>("status");
    QTest::addColumn<QString>("message");
    const ParseStatus ok = ParseStatus::Ok;
    const ParseStatus error = ParseStatus::Error;
    // Each row's message need only be contained in the outcome's error. An empty message matches
    // any error text, including none.
    const ParseStatus help = ParseStatus::Help;

    QTest::newRow("record") << "record" << QStringList{"-p", "sacn", "-u", "1-4, 8"} << ok << "";
    // --help returns Help even beside an unknown protocol.
    QTest::newRow("record help wins") << "record" << QStringList{"-p", "nope", "--help"} << help << "";
    QTest::newRow("record without protocol")
        << "record" << QStringList{"-u", "1"} << error << "--protocol is required";
    QTest::newRow("record bad protocol")
        << "record" << QStringList{"-p", "dmx", "-u", "1"} << error << "'dmx'";
    QTest::newRow("record without universes")
        << "record" << QStringList{"-p", "artnet"} << error << "--universes is required";
    // Errors from a value's own parser carry the option's name as a prefix.
    QTest::newRow("record bad list") << "record" << QStringList{"-p", "artnet", "-u", "1,,2"} << error
                                     << "--universes:";
    QTest::newRow("record bad stop") << "record"
                                     << QStringList{"-p", "artnet", "-u", "1", "--stop", "after:31m"} << error
                                     << "--stop:";
    QTest::newRow("record bad start")
        << "record" << QStringList{"-p", "artnet", "-u", "1", "--start", "1:600>3"} << error << "--start:";
    // An empty --output is refused rather than treated as no output.
    QTest::newRow("record empty output")
        << "record" << QStringList{"-p", "artnet", "-u", "1", "-o", ""} << error << "--output";
    // A blank --interface is refused like an empty one.
    QTest::newRow("record empty interface")
        << "record" << QStringList{"-p", "artnet", "-u", "1", "-i", " "} << error << "--interface";
    QTest::newRow("record unknown option")
        << "record" << QStringList{"-p", "artnet", "-u", "1", "--bogus"} << error << "Unknown option 'bogus'";
    // record takes no positional argument, so a file name is refused.
    QTest::newRow("record stray argument") << "record" << QStringList{"-p", "artnet", "-u", "1", "x.tvcap"}
                                           << error << "Unexpected argument 'x.tvcap'";
    QTest::newRow("record missing value")
        << "record" << QStringList{"-p", "artnet", "-u"} << error << "Missing value";

    // info takes exactly one recording file; the next two rows refuse none and two.
    QTest::newRow("info") << "info" << QStringList{"x.tvcap", "--json"} << ok << "";
    QTest::newRow("info without file") << "info" << QStringList{"--json"} << error << "No recording file";
    QTest::newRow("info two files") << "info" << QStringList{"a.tvcap", "b.tvcap"} << error << "'b.tvcap'";

    QTest::newRow("values") << "values" << QStringList{"x.tvcap", "-u", "1", "--at", "1:30.5"} << ok << "";
    QTest::newRow("values without universe") << "values" << QStringList{"x.tvcap"} << error << "--universe";
    // The time parser's refusal is passed on with the option's name.
    QTest::newRow("values bad time") << "values" << QStringList{"x.tvcap", "-u", "1", "--at", "soon"} << error
                                     << "--at: 'soon' is not a time";

    QTest::newRow("trim") << "trim" << QStringList{"x.tvcap", "--from", "1", "--to", "2", "-o", "y.tvcap"}
                          << ok << "";
    // --from equal to --to gives an empty range and is refused.
    QTest::newRow("trim empty range")
        << "trim" << QStringList{"x.tvcap", "--from", "2", "--to", "2", "-o", "y"} << error
        << "--from must lie before --to";
    QTest::newRow("trim without output")
        << "trim" << QStringList{"x.tvcap", "--from", "1", "--to", "2"} << error << "--output";
    // --from and --to are both required.
    QTest::newRow("trim without range")
        << "trim" << QStringList{"x.tvcap", "-o", "y.tvcap"} << error << "--from and --to";

    QTest::newRow("interfaces") << "interfaces" << QStringList{} << ok << "";
    QTest::newRow("interfaces stray argument") << "interfaces" << QStringList{"eth0"} << error << "'eth0'";
}

void TestCliArguments::commandLines()
{
    QFETCH(QString, command);
    QFETCH(QStringList, args);
    QFETCH(ParseStatus, status);
    QFETCH(QString, message);
    const ParseOutcome outcome = parseCommand(command, args);
    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.error.contains(message), qPrintable(outcome.error));
}

void TestCliArguments::recordOptionsCarryEveryChoice()
{
    RecordOptions o;
    // The long option is given with = and in upper case, and short flags may be combined, as in
    // -fq.
    QCOMPARE(parseRecordArguments({"--protocol=SACN", "--universes", "7, 1-2", "--interface", "eth0",
                                   "--start", "7:10>20", "--stop", "after:90", "--description", "Act 2", "-o",
                                   "act2.tvcap", "-fq"},
                                  &o)
                 .status,
             ParseStatus::Ok);
    QCOMPARE(o.protocol, DmxProtocol::Sacn);
    // sACN 7, 1 and 2 become indexes 0, 1 and 6, in ascending order whatever order they were
    // written in.
    QCOMPARE(members(o.universes), (QList<int>{0, 1, 6}));
    QCOMPARE(o.interfaceText, QString("eth0"));
    QCOMPARE(o.start.kind(), ConditionType::ChannelValue);
    // The start condition 7:10>20 under sACN gives universe index 6 and channel index 9.
    QCOMPARE(int(o.start.triggerUniverse()), 6);
    QCOMPARE(int(o.start.triggerChannel()), 9);
    QCOMPARE(o.start.valueOperator(), ChannelValueOperator::GreaterThan);
    QCOMPARE(int(o.start.triggerValue()), 20);
    QCOMPARE(o.stop.kind(), ConditionType::AfterTime);
    // after:90 is 90 seconds.
    QCOMPARE(o.stop.duration(), qint64(90000));
    QCOMPARE(o.description, QString("Act 2"));
    QCOMPARE(o.output, QString("act2.tvcap"));
    QVERIFY(o.force && o.quiet);

    // Defaults: start at once, stop on the user's signal, 30 minutes at most.
    RecordOptions d;
    // Only the protocol and the universes are required; random keeps index 0 as written.
    QCOMPARE(parseRecordArguments({"-p", "random", "-u", "0"}, &d).status, ParseStatus::Ok);
    QCOMPARE(d.start.kind(), ConditionType::Immediately);
    QCOMPARE(d.stop.kind(), ConditionType::WaitingUserStop);
    QCOMPARE(d.stop.duration(), kMaximumRecordingMs);
    QVERIFY(!d.force && !d.quiet && d.output.isEmpty() && d.interfaceText.isEmpty());
}

void TestCliArguments::helpNamesEveryOption_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("options");
    // The empty command selects the general help, which must name every command and --version.
    QTest::newRow("overview") << ""
                              << QStringList{"interfaces", "record", "info", "values", "trim", "--version"};
    QTest::newRow("interfaces") << "interfaces" << QStringList{"--help"};
    QTest::newRow("record") << "record"
                            << QStringList{"--protocol", "--universes",   "--interface", "--start",
                                           "--stop",     "--description", "--output",    "--force",
                                           "--quiet",    "--help"};
    QTest::newRow("info") << "info" << QStringList{"--json", "--help"};
    QTest::newRow("values") << "values" << QStringList{"--universe", "--at", "--help"};
    QTest::newRow("trim") << "trim" << QStringList{"--from", "--to", "--output", "--force", "--help"};
}

void TestCliArguments::helpNamesEveryOption()
{
    QFETCH(QString, command);
    QFETCH(QStringList, options);
    const QString help = helpText(command);
    // Each help text starts with its usage line, whose placeholder is COMMAND when no command is
    // named.
    QVERIFY(help.startsWith("Usage: quorvel-cli " + (command.isEmpty() ? QString("COMMAND") : command)));
    // usageLine must equal the help text's first line exactly.
    QCOMPARE(usageLine(command), help.left(help.indexOf('\n')));
    for (const QString& option : options)
        QVERIFY2(help.contains(option), qPrintable(option));
}

void TestCliArguments::terminalSafe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    // Letters outside ASCII pass through unchanged; only control and direction characters are
    // escaped.
    QTest::newRow("plain") << QString("Act 1: Überblick") << QString("Act 1: Überblick");
    // The ESC and BEL of a terminal title sequence print as \e and \x07, so the terminal never
    // acts on them.
    QTest::newRow("title change") << QString("\x1b]0;owned\x07") << QString("\\e]0;owned\\x07");
    QTest::newRow("carriage return") << QString("ok\rfake") << QString("ok\\rfake");
    QTest::newRow("newline and tab") << QString("a\nb\tc") << QString("a\\nb\\tc");
    // NUL becomes \x00, so it can neither end nor vanish from the printed text.
    QTest::newRow("NUL") << QString(QChar(0)) + "x" << QString("\\x00x");
    // DEL and the C1 control U+009B are escaped as two hex digits.
    QTest::newRow("DEL and C1") << QString("\x7f") + QChar(0x9b) << QString("\\x7f\\x9b");
    QTest::newRow("direction override") << QString("a") + QChar(0x202e) + "b" << QString("a\\u202eb");
    // Backslashes are doubled, so a literal "\e" in a name cannot be mistaken for an escaped ESC.
    QTest::newRow("backslash") << QString("C:\\show") << QString("C:\\\\show");
}

void TestCliArguments::terminalSafe()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QCOMPARE(Cli::terminalSafe(text), printed);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
