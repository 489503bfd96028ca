// Universe numbers as the dialogs and quorvel-cli read and show them: the protocols'
// expressions, the lenient list reader, single numbers and the "recorded=sent" map.
#include "universenumbers.h"

#include <QtTest>

class TestUniverseNumbers : public QObject
{
    Q_OBJECT

private slots:
    void universeLists_data();
    void universeLists();
    void numberExpressions_data();
    void numberExpressions();
    void singleNumbers_data();
    void singleNumbers();
    void universeMap_data();
    void universeMap();
    void sendingNumbers_data();
    void sendingNumbers();
    void universeTexts_data();
    void universeTexts();
};

// The universe text reader is lenient: sACN numbers start at 1 and are stored as index number - 1,
// while Art-Net numbers are stored as typed. A downward range is read upward, repeats are set once
// and empty parts are skipped. Reading stops at the first bad part but keeps what came before it.
void TestUniverseNumbers::universeLists_data()
{
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("sACN range and number") << DmxProtocol::Sacn << "1-4, 8" << QList<int>{0, 1, 2, 3, 7};
    QTest::newRow("Art-Net range and number") << DmxProtocol::ArtNet << "1-4, 8" << QList<int>{1, 2, 3, 4, 8};
    QTest::newRow("range written downwards") << DmxProtocol::ArtNet << "5 - 3" << QList<int>{3, 4, 5};
    QTest::newRow("overlaps counted once") << DmxProtocol::ArtNet << "2-3,3,2" << QList<int>{2, 3};
    QTest::newRow("stops at an unfinished range") << DmxProtocol::ArtNet << "1, 7-" << QList<int>{1};
    QTest::newRow("stops at the first unreadable part") << DmxProtocol::ArtNet << "1,x,4" << QList<int>{1};
    QTest::newRow("empty parts dropped") << DmxProtocol::Sacn << ",2,,3," << QList<int>{1, 2};
    // sACN number 0 has no index, so only 1, as index 0, remains from this range.
    QTest::newRow("sACN 0 has no index") << DmxProtocol::Sacn << "0-1" << QList<int>{0};
    QTest::newRow("empty") << DmxProtocol::ArtNet << "" << QList<int>{};
}

void TestUniverseNumbers::universeLists()
{
    QFETCH(DmxProtocol, protocol);
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    const bitvector parsed = UniverseNumbers::parseList(text, protocol);
    bitvector expectedSet(kUniverseCount);
    for (int u : expected)
        expectedSet.set(u);
    QCOMPARE(parsed, expectedSet);
    // Shown back as single numbers, which read as the same set.
    QCOMPARE(UniverseNumbers::parseList(UniverseNumbers::formatList(parsed, protocol), protocol), parsed);
}

// The expressions are stricter than parseList. They accept only numbers in the protocol's range:
// sACN 1 to 63999, Art-Net 0 to 32767, and Random up to at least 65534. DmxProtocol::None accepts
// nothing. A trailing dash fails both forms, although parseList kept the part before it.
void TestUniverseNumbers::numberExpressions_data()
{
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("list");
    QTest::newRow("Art-Net 0") << DmxProtocol::ArtNet << "0" << true << true;
    QTest::newRow("sACN 0") << DmxProtocol::Sacn << "0" << false << false;
    QTest::newRow("sACN 63999") << DmxProtocol::Sacn << "63999" << true << true;
    QTest::newRow("Art-Net 63999") << DmxProtocol::ArtNet << "63999" << false << false;
    QTest::newRow("Art-Net 32767") << DmxProtocol::ArtNet << "32767" << true << true;
    QTest::newRow("Art-Net 32768") << DmxProtocol::ArtNet << "32768" << false << false;
    QTest::newRow("sACN 64000") << DmxProtocol::Sacn << "64000" << false << false;
    // The List form accepts ranges and spaces, while the Single form rejects them.
    QTest::newRow("list with spaces") << DmxProtocol::Sacn << "1 - 4, 8" << false << true;
    QTest::newRow("trailing dash") << DmxProtocol::ArtNet << "1-" << false << false;
    QTest::newRow("random 65534") << DmxProtocol::Random << "65534" << true << true;
    QTest::newRow("no protocol") << DmxProtocol::None << "1" << false << false;
}

void TestUniverseNumbers::numberExpressions()
{
    QFETCH(DmxProtocol, protocol);
    QFETCH(QString, text);
    QFETCH(bool, single);
    QFETCH(bool, list);
    using UniverseNumbers::Form;
    QCOMPARE(UniverseNumbers::expression(protocol, Form::Single).match(text).hasMatch(), single);
    QCOMPARE(UniverseNumbers::expression(protocol, Form::List).match(text).hasMatch(), list);
}

// Converts a single typed number to its index: sACN "1" becomes 0, Art-Net keeps the number, and
// surrounding spaces are allowed. Out-of-range numbers, ranges and DmxProtocol::None give no
// value.
void TestUniverseNumbers::singleNumbers_data()
{
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index"); // -1: no value
    QTest::newRow("sACN 1") << DmxProtocol::Sacn << "1" << 0;
    QTest::newRow("sACN 63999") << DmxProtocol::Sacn << "63999" << 63998;
    QTest::newRow("Art-Net with spaces") << DmxProtocol::ArtNet << " 7 " << 7;
    QTest::newRow("random 65534") << DmxProtocol::Random << "65534" << 65534;
    QTest::newRow("sACN 0") << DmxProtocol::Sacn << "0" << -1;
    QTest::newRow("Art-Net 40000") << DmxProtocol::ArtNet << "40000" << -1;
    QTest::newRow("random 65535") << DmxProtocol::Random << "65535" << -1;
    QTest::newRow("no protocol") << DmxProtocol::None << "5" << -1;
    QTest::newRow("range") << DmxProtocol::ArtNet << "1-2" << -1;
}

void TestUniverseNumbers::singleNumbers()
{
    QFETCH(DmxProtocol, protocol);
    QFETCH(QString, text);
    QFETCH(int, index);
    const std::optional<UniverseIndex> parsed = UniverseNumbers::parseNumber(text, protocol);
    QCOMPARE(parsed ? int(*parsed) : -1, index);
    // parseSingle reports no value as 0xFFFF instead of an empty optional. Random 65535 is
    // rejected, so that value cannot be read as a real index.
    QCOMPARE(int(UniverseNumbers::parseSingle(text, protocol)), index < 0 ? 0xFFFF : index);
    // A number read back is shown as it was typed.
    if (parsed)
        QCOMPARE(UniverseNumbers::shownNumber(*parsed, protocol), text.trimmed());
}

// In the "recorded=sent" map, the left side is read in the recorded protocol and the right side in
// the sent one, and both are stored as indexes. For example, Art-Net 32767 mapped to sACN 63999
// becomes 32767=63998. Mapping the same recorded universe twice, a number outside its protocol, or
// a range instead of a pair is an error. Empty text gives an empty map.
void TestUniverseNumbers::universeMap_data()
{
    QTest::addColumn<DmxProtocol>("recorded");
    QTest::addColumn<DmxProtocol>("sent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pairs"); // index=index, or "error"
    const DmxProtocol artNet = DmxProtocol::ArtNet, sacn = DmxProtocol::Sacn;
    QTest::newRow("sACN to sACN") << sacn << sacn << "1=5, 2=6"
                                  << "0=4 1=5";
    QTest::newRow("Art-Net to sACN") << artNet << sacn << "0=1,32767=63999"
                                     << "0=0 32767=63998";
    QTest::newRow("empty") << sacn << sacn << ""
                           << "";
    QTest::newRow("twice") << sacn << sacn << "1=5, 1=6"
                           << "error";
    QTest::newRow("sACN 0") << sacn << sacn << "0=5"
                            << "error";
    QTest::newRow("Art-Net 32768 as target") << sacn << artNet << "1=32768"
                                             << "error";
    QTest::newRow("no pair") << sacn << sacn << "1-5"
                             << "error";
}

void TestUniverseNumbers::universeMap()
{
    QFETCH(DmxProtocol, recorded);
    QFETCH(DmxProtocol, sent);
    QFETCH(QString, text);
    QFETCH(QString, pairs);
    QString error;
    // On failure the map is empty and a message is written to error.
    const auto map = UniverseNumbers::parseMap(text, recorded, sent, &error);
    if (pairs == QLatin1String("error")) {
        QVERIFY(!map);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(map, qPrintable(error));
    QStringList got;
    for (const auto& p : *map)
        got << QStringLiteral("%1=%2").arg(p.first).arg(p.second);
    QCOMPARE(got.join(' '), pairs);
}

// Gives each recorded universe its number in the sent protocol. Mapped universes take their target
// and the rest keep their own number. Two universes sent onto one number is an error, whether both
// are mapped or one keeps its own number, as "1=2" shows. Swapping two is allowed. Mapping a
// universe the recording lacks is an error.
void TestUniverseNumbers::sendingNumbers_data()
{
    QTest::addColumn<DmxProtocol>("sent");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("numbers"); // index=number per recorded universe, or "error"
    // The recording holds sACN universes 1, 2 and 64000's neighbour 63999 (indexes 0, 1, 63998).
    const DmxProtocol artNet = DmxProtocol::ArtNet, sacn = DmxProtocol::Sacn;
    QTest::newRow("unmapped keep their number") << sacn << ""
                                                << "0=1 1=2 63998=63999";
    QTest::newRow("mapped") << sacn << "1=11, 63999=12"
                            << "0=11 1=2 63998=12";
    QTest::newRow("Art-Net, the top one mapped") << artNet << "63999=7"
                                                 << "0=0 1=1 63998=7";
    QTest::newRow("two onto one") << sacn << "1=11, 2=11"
                                  << "error";
    QTest::newRow("onto an unmapped one") << sacn << "1=2"
                                          << "error";
    QTest::newRow("swapped") << sacn << "1=2, 2=1"
                             << "0=2 1=1 63998=63999";
    QTest::newRow("not in the recording") << sacn << "5=7"
                                          << "error";
    // Index 63998 has no Art-Net number, since Art-Net ends at 32767, so it must be mapped when
    // sending Art-Net.
    QTest::newRow("no number in Art-Net") << artNet << ""
                                          << "error";
}

void TestUniverseNumbers::sendingNumbers()
{
    QFETCH(DmxProtocol, sent);
    QFETCH(QString, map);
    QFETCH(QString, numbers);
    bitvector universes(kUniverseCount);
    for (int u : {0, 1, 63998})
        universes.set(u);
    QString error;
    // Every row's map text parses, so each error row here must be caught by sendingNumbers and not
    // by parseMap.
    const auto parsed = UniverseNumbers::parseMap(map, DmxProtocol::Sacn, sent, &error);
    QVERIFY2(parsed, qPrintable(error));
    const auto result = UniverseNumbers::sendingNumbers(*parsed, universes, DmxProtocol::Sacn, sent, &error);
    if (numbers == QLatin1String("error")) {
        QVERIFY(!result);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(result, qPrintable(error));
    QStringList got;
    for (const auto& p : *result)
        got << QStringLiteral("%1=%2").arg(p.first).arg(p.second);
    QCOMPARE(got.join(' '), numbers);
}

// Art-Net shows the 15-bit number split as net/subnet/universe, followed by the plain number. For
// example, 18 = 0 * 256 + 1 * 16 + 2 shows as "0/1/2 (18)", and 32767 shows as 127/15/15. sACN
// shows the index + 1, Random shows the index, and DmxProtocol::None shows nothing.
void TestUniverseNumbers::universeTexts_data()
{
    QTest::addColumn<int>("universe");
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::addColumn<QString>("text");
    QTest::newRow("Art-Net 18") << 18 << DmxProtocol::ArtNet << "0/1/2 (18)";
    QTest::newRow("Art-Net 0") << 0 << DmxProtocol::ArtNet << "0/0/0 (0)";
    QTest::newRow("Art-Net highest") << 32767 << DmxProtocol::ArtNet << "127/15/15 (32767)";
    QTest::newRow("sACN index 0") << 0 << DmxProtocol::Sacn << "1";
    QTest::newRow("random source") << 7 << DmxProtocol::Random << "7";
    QTest::newRow("unknown protocol") << 7 << DmxProtocol::None << "";
}

void TestUniverseNumbers::universeTexts()
{
    QFETCH(int, universe);
    QFETCH(DmxProtocol, protocol);
    QFETCH(QString, text);
    QCOMPARE(UniverseNumbers::universeText(universe, protocol), text);
}

QTEST_GUILESS_MAIN(TestUniverseNumbers)
#include "tst_universenumbers.moc"
