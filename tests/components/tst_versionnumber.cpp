#include "versionnumber.h"

#include <QtTest>

using BT = VersionNumber::BuildType;

class TestVersionNumber : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void textForms_data();
    void textForms();
    void ordering();
    void buildTypeList_data();
    void buildTypeList();
};

void TestVersionNumber::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<VersionNumber>("expected");

    QTest::newRow("no patch") << "1.2" << VersionNumber(1, 2, 0);
    QTest::newRow("release") << "1.0.2" << VersionNumber(1, 0, 2);
    QTest::newRow("space beta") << "1.2.3 BETA4" << VersionNumber(1, 2, 3, BT::Beta, 4);
    QTest::newRow("dot beta") << "1.2.3.BETA4" << VersionNumber(1, 2, 3, BT::Beta, 4);
    QTest::newRow("rc without patch") << "2.1 RC3" << VersionNumber(2, 1, 0, BT::ReleaseCandidate, 3);
    QTest::newRow("debug") << "0.9.1 DEBUG0" << VersionNumber(0, 9, 1, BT::Debug, 0);
    QTest::newRow("numbers modulo 256") << "257.256.1000" << VersionNumber(1, 0, 232);
    QTest::newRow("very long number") << "1.2.99999999999999999999" << VersionNumber(1, 2, 255);
    QTest::newRow("largest build number") << "1.0.2 RC63" << VersionNumber(1, 0, 2, BT::ReleaseCandidate, 63);
    // Rejected texts give 0.0.0.
    QTest::newRow("build number above 63") << "1.0.2 RC64" << VersionNumber();
    QTest::newRow("huge build number") << "1.0.2 BETA4294967297" << VersionNumber();
    QTest::newRow("dash separator") << "1.2.3-RC1" << VersionNumber();
    QTest::newRow("lower-case type") << "1.2.3 rc1" << VersionNumber();
    QTest::newRow("type without number") << "1.2.3 RC" << VersionNumber();
    QTest::newRow("release word") << "1.2.3 RELEASE1" << VersionNumber();
    QTest::newRow("four numbers") << "1.2.3.4" << VersionNumber();
    QTest::newRow("one number") << "1" << VersionNumber();
    QTest::newRow("leading space") << " 1.2" << VersionNumber();
    QTest::newRow("trailing text") << "1.2.3 RC1x" << VersionNumber();
    QTest::newRow("trailing newline") << "1.2.3\n" << VersionNumber();
    QTest::newRow("empty") << "" << VersionNumber();
}

void TestVersionNumber::parse()
{
    QFETCH(QString, text);
    QFETCH(VersionNumber, expected);
    const VersionNumber v = VersionNumber::parse(text);
    QCOMPARE(v.toString(), expected.toString());
    QVERIFY(v == expected);
}

void TestVersionNumber::textForms_data()
{
    QTest::addColumn<VersionNumber>("version");
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QString>("plain");

    QTest::newRow("release") << VersionNumber(1, 0, 2) << "1.0.2"
                             << "1.0.2";
    QTest::newRow("rc") << VersionNumber(2, 1, 0, BT::ReleaseCandidate, 3) << "2.1.0.RC3"
                        << "2.1.0 RC3";
    QTest::newRow("beta") << VersionNumber(255, 255, 255, BT::Beta, 63) << "255.255.255.BETA63"
                          << "255.255.255 BETA63";
    QTest::newRow("debug") << VersionNumber(0, 0, 1, BT::Debug, 0) << "0.0.1.DEBUG0"
                           << "0.0.1 DEBUG0";
}

void TestVersionNumber::textForms()
{
    QFETCH(VersionNumber, version);
    QFETCH(QString, dotted);
    QFETCH(QString, plain);
    QCOMPARE(version.toString(true), dotted);
    QCOMPARE(version.toString(false), plain);
    // Both forms read back to the same four bytes.
    QVERIFY(VersionNumber::parse(dotted) == version);
    QVERIFY(VersionNumber::parse(plain) == version);
}

void TestVersionNumber::ordering()
{
    // Strictly ascending.
    const QStringList ascending{"0.0.0",       "0.9.9",     "1.2.2",     "1.2.3 DEBUG0", "1.2.3 DEBUG9",
                                "1.2.3 BETA1", "1.2.3 RC1", "1.2.3 RC2", "1.2.3",        "1.2.4 BETA1",
                                "1.2.4",       "1.10.0",    "2.0.0",     "255.0.0"};
    for (int i = 0; i < ascending.size(); ++i) {
        for (int j = 0; j < ascending.size(); ++j) {
            const VersionNumber a = VersionNumber::parse(ascending.at(i));
            const VersionNumber b = VersionNumber::parse(ascending.at(j));
            const QByteArray pair = (ascending.at(i) % QLatin1String(" vs ") % ascending.at(j)).toUtf8();
            QVERIFY2((a < b) == (i < j), pair.constData());
            QVERIFY2((a == b) == (i == j), pair.constData());
            QVERIFY2((a >= b) == (i >= j), pair.constData());
        }
    }
    QVERIFY(VersionNumber::parse("0.0.0").isNull());
    QVERIFY(VersionNumber(0, 0, 0, BT::Beta, 2).isNull());
    QVERIFY(!VersionNumber::parse("0.0.1").isNull());
}

void TestVersionNumber::buildTypeList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("types"); // R release, C rc, B beta, D debug

    QTest::newRow("rc and release") << "RC|RELEASE"
                                    << "RC";
    QTest::newRow("all") << "DEBUG|BETA|RC|RELEASE"
                         << "DBCR";
    QTest::newRow("beta") << "BETA"
                          << "B";
    QTest::newRow("empty parts kept") << "|RC||"
                                      << "C";
    QTest::newRow("case-sensitive") << "rc|Release"
                                    << "";
    QTest::newRow("spaces count") << "RC | RELEASE"
                                  << "";
}

void TestVersionNumber::buildTypeList()
{
    QFETCH(QString, text);
    QFETCH(QString, types);
    const VersionNumber::BuildTypeSet set = VersionNumber::parseBuildTypes(text);
    QCOMPARE(set.test(BT::Release), types.contains(QLatin1Char('R')));
    QCOMPARE(set.test(BT::ReleaseCandidate), types.contains(QLatin1Char('C')));
    QCOMPARE(set.test(BT::Beta), types.contains(QLatin1Char('B')));
    QCOMPARE(set.test(BT::Debug), types.contains(QLatin1Char('D')));
}

QTEST_APPLESS_MAIN(TestVersionNumber)
#include "tst_versionnumber.moc"
