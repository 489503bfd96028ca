#include "quorvelpreferences.h"
#include "versionedsettings.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Id = QuorvelPreferences::Id;

namespace {

StartRecordCondition channelStart()
{
    StartRecordCondition c;
    c.setChannelValue(3, 511, 128, ChannelValueOperator::LessThan);
    return c;
}

StopRecordCondition afterTimeStop()
{
    StopRecordCondition c;
    c.setAfterTime(60000);
    return c;
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaults();
    void roundTrip_data();
    void roundTrip();
    void mistypedStoredValues_data();
    void mistypedStoredValues();
    void refusedValues();
    void storedProtocols_data();
    void storedProtocols();
    void storedFormOfEarlierVersions_data();
    void storedFormOfEarlierVersions();
    void themeToggle_data();
    void themeToggle();

private:
    std::unique_ptr<VersionedSettings> openSettings()
    {
        return std::make_unique<VersionedSettings>(VersionNumber(1, 0, 2), m_file, QSettings::IniFormat);
    }
    void seed(const QString& key, const QVariant& value)
    {
        QSettings(m_file, QSettings::IniFormat).setValue(QStringLiteral("1.0.2/") + key, value);
    }

    QTemporaryDir m_dir;
    QString m_file;
    int m_count = 0;
};

void TestPreferences::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("native")));
}

void TestPreferences::init()
{
    m_file = m_dir.filePath(QStringLiteral("settings%1.ini").arg(++m_count));
}

void TestPreferences::defaults()
{
    auto settings = openSettings();
    QuorvelPreferences prefs(*settings);

    QCOMPARE(prefs.value(Id::Theme).userType(), int(QMetaType::QString));
    QCOMPARE(prefs.theme(), QStringLiteral("dark"));
    QCOMPARE(prefs.value(Id::InterfaceMac).userType(), int(QMetaType::ULongLong));
    QCOMPARE(prefs.interfaceMac(), ~quint64(0));
    QCOMPARE(prefs.value(Id::Protocol).userType(), int(QMetaType::Int));
    QCOMPARE(prefs.protocol(), DmxProtocol::None);
    QCOMPARE(prefs.value(Id::UniverseNumbers).userType(), qMetaTypeId<QList<int>>());
    QVERIFY(prefs.universeNumbers().isEmpty());

    const StartRecordCondition start = prefs.startCondition();
    QCOMPARE(start.kind(), ConditionType::Immediately);
    QCOMPARE(start.triggerUniverse(), UniverseIndex(65535));
    QCOMPARE(start.triggerChannel(), quint16(65535));
    QCOMPARE(start.triggerValue(), quint8(255));
    QCOMPARE(start.valueOperator(), ChannelValueOperator::GreaterThan);
    QVERIFY(prefs.stopCondition() == StopRecordCondition());
    QCOMPARE(prefs.stopCondition().kind(), ConditionType::WaitingUserStop);

    QCOMPARE(prefs.key(Id::StopCondition), QStringLiteral("Preference/Configuration/StopCondition"));
    QVERIFY(!prefs.value(99).isValid());
    // Reading defaults writes nothing.
    QVERIFY(settings->olderVersions().isEmpty());
    QVERIFY(!settings->contains(QStringLiteral("Preference/System/Theme")));
}

void TestPreferences::roundTrip_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("sameValue"); // equal, but built separately

    QTest::newRow("theme") << uint(Id::Theme) << QVariant(QStringLiteral("light"))
                           << QVariant(QString::fromLatin1("light"));
    QTest::newRow("interface") << uint(Id::InterfaceMac) << QVariant::fromValue(quint64(0x001122334455))
                               << QVariant::fromValue(quint64(0x001122334455));
    QTest::newRow("protocol") << uint(Id::Protocol) << QVariant(16) << QVariant(16);
    QTest::newRow("universes") << uint(Id::UniverseNumbers) << QVariant::fromValue(QList<int>{1, 5, 32767})
                               << QVariant::fromValue(QList<int>{1, 5, 32767});
    QTest::newRow("start on channel") << uint(Id::StartCondition) << QVariant::fromValue(channelStart())
                                      << QVariant::fromValue(channelStart());
    QTest::newRow("stop after time") << uint(Id::StopCondition) << QVariant::fromValue(afterTimeStop())
                                     << QVariant::fromValue(afterTimeStop());
}

void TestPreferences::roundTrip()
{
    QFETCH(uint, id);
    QFETCH(QVariant, value);
    QFETCH(QVariant, sameValue);
    {
        auto settings = openSettings();
        QuorvelPreferences prefs(*settings);
        QSignalSpy changed(&prefs, &Preferences::valueChanged);
        prefs.setValue(id, value);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toUInt(), id);
        QVERIFY(Preferences::sameValue(changed.at(0).at(1), value));
        QVERIFY(settings->contains(prefs.key(id)));

        // An equal value changes nothing.
        prefs.setValue(id, sameValue);
        QCOMPARE(changed.count(), 1);
    }
    auto settings = openSettings();
    QuorvelPreferences prefs(*settings);
    QCOMPARE(prefs.value(id).userType(), value.userType());
    QVERIFY2(Preferences::sameValue(prefs.value(id), value), prefs.value(id).typeName());
    // Stored in a form that any reader loads, whatever types it has registered: the crash
    // reporter rewrites the store it reads, and a start parses it before types are known.
    QFile raw(m_file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    QVERIFY2(!text.contains("@Variant"), text.constData());
    if (id == Id::StartCondition) {
        const StartRecordCondition c = prefs.startCondition();
        QCOMPARE(c.kind(), ConditionType::ChannelValue);
        QCOMPARE(c.triggerUniverse(), UniverseIndex(3));
        QCOMPARE(c.triggerChannel(), quint16(511));
        QCOMPARE(c.triggerValue(), quint8(128));
        QCOMPARE(c.valueOperator(), ChannelValueOperator::LessThan);
    }
    if (id == Id::StopCondition)
        QCOMPARE(prefs.stopCondition().duration(), qint64(60000));
}

void TestPreferences::mistypedStoredValues_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("protocol as text") << uint(Id::Protocol) << QVariant(QStringLiteral("abc")) << QVariant(0);
    QTest::newRow("protocol as number text")
        << uint(Id::Protocol) << QVariant(QStringLiteral("16")) << QVariant(16);
    QTest::newRow("interface as text")
        << uint(Id::InterfaceMac) << QVariant(QStringLiteral("garbage")) << QVariant::fromValue(~quint64(0));
    QTest::newRow("universes as text list")
        << uint(Id::UniverseNumbers) << QVariant(QStringList{"1", "2"}) << QVariant::fromValue(QList<int>());
    QTest::newRow("start condition as text") << uint(Id::StartCondition) << QVariant(QStringLiteral("x"))
                                             << QVariant::fromValue(StartRecordCondition());
    QTest::newRow("stop condition as number")
        << uint(Id::StopCondition) << QVariant(5) << QVariant::fromValue(StopRecordCondition());
}

void TestPreferences::mistypedStoredValues()
{
    QFETCH(uint, id);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);

    {
        auto probe = openSettings();
        QuorvelPreferences keys(*probe);
        seed(keys.key(id), stored);
    }
    auto settings = openSettings();
    QuorvelPreferences prefs(*settings);
    QCOMPARE(prefs.value(id).userType(), expected.userType());
    QVERIFY2(Preferences::sameValue(prefs.value(id), expected), qPrintable(prefs.value(id).toString()));
}

void TestPreferences::refusedValues()
{
    auto settings = openSettings();
    QuorvelPreferences prefs(*settings);
    QSignalSpy changed(&prefs, &Preferences::valueChanged);
    // A value that cannot be stored as the preference's type is refused.
    prefs.setValue(Id::Protocol, QStringLiteral("abc"));
    prefs.setValue(Id::StartCondition, QVariant::fromValue(afterTimeStop()));
    prefs.setValue(99, 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(prefs.protocol(), DmxProtocol::None);
    QVERIFY(!prefs.value(99).isValid());
    QVERIFY(!settings->contains(QStringLiteral("Preference/Configuration/Protocol")));
}

void TestPreferences::storedProtocols_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::newRow("Art-Net") << 4 << DmxProtocol::ArtNet;
    QTest::newRow("sACN") << 16 << DmxProtocol::Sacn;
    QTest::newRow("random source") << 65535 << DmxProtocol::Random;
    QTest::newRow("no protocol's number") << 7 << DmxProtocol::None;
}

void TestPreferences::storedProtocols()
{
    QFETCH(int, stored);
    QFETCH(DmxProtocol, protocol);
    {
        auto probe = openSettings();
        QuorvelPreferences keys(*probe);
        seed(keys.key(Id::Protocol), stored);
    }
    auto settings = openSettings();
    QuorvelPreferences prefs(*settings);
    QCOMPARE(prefs.protocol(), protocol);
    if (protocol == DmxProtocol::None)
        return;
    // What is read is stored back as the same number.
    prefs.setProtocol(DmxProtocol::None);
    prefs.setProtocol(protocol);
    QCOMPARE(prefs.value(Id::Protocol).toInt(), stored);
}

void TestPreferences::storedFormOfEarlierVersions_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("unknownTypeName"); // made unloadable by renaming its type
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("universe list") << uint(Id::UniverseNumbers) << QVariant::fromValue(QList<int>{0, 7})
                                   << QByteArray() << QVariant::fromValue(QList<int>{0, 7});
    QTest::newRow("start condition") << uint(Id::StartCondition) << QVariant::fromValue(channelStart())
                                     << QByteArray() << QVariant::fromValue(channelStart());
    QTest::newRow("unloadable universe list")
        << uint(Id::UniverseNumbers) << QVariant::fromValue(QList<int>{0, 7}) << QByteArray("QList<int>")
        << QVariant::fromValue(QList<int>());
    QTest::newRow("unloadable stop condition")
        << uint(Id::StopCondition) << QVariant::fromValue(afterTimeStop())
        << QByteArray("StopRecordCondition") << QVariant::fromValue(StopRecordCondition());
}

void TestPreferences::storedFormOfEarlierVersions()
{
    QFETCH(uint, id);
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, unknownTypeName);
    QFETCH(QVariant, expected);

    {
        auto probe = openSettings();
        QuorvelPreferences keys(*probe);
        seed(keys.key(id), stored);
    }
    if (!unknownTypeName.isEmpty()) {
        // Into another file: the settings store keeps a parsed file while its size and
        // time stamp stay the same.
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        QVERIFY(text.contains(unknownTypeName));
        text.replace(unknownTypeName, QByteArray(unknownTypeName).replace(0, 1, "X"));
        m_file = m_dir.filePath(QStringLiteral("renamed%1.ini").arg(m_count));
        QFile renamed(m_file);
        QVERIFY(renamed.open(QIODevice::WriteOnly) && renamed.write(text) == text.size());
    }
    auto settings = openSettings();
    QuorvelPreferences prefs(*settings);
    QVERIFY(Preferences::sameValue(prefs.value(id), expected));
    // The next change stores the value in the form every reader loads.
    prefs.setValue(id, prefs.defaultValue(id));
    prefs.setValue(id, stored);
    settings.reset();
    QFile raw(m_file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("@Variant"));
}

void TestPreferences::themeToggle_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    QTest::newRow("light gives dark") << "light"
                                      << "dark";
    QTest::newRow("dark gives light") << "dark"
                                      << "light";
    QTest::newRow("unexpected gives light") << "purple"
                                            << "light";
    QTest::newRow("capitalised gives light") << "Light"
                                             << "light";
    QTest::newRow("empty gives light") << ""
                                       << "light";
}

void TestPreferences::themeToggle()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    seed(QStringLiteral("Preference/System/Theme"), stored);
    auto settings = openSettings();
    QuorvelPreferences prefs(*settings);
    QCOMPARE(prefs.theme(), stored);
    QSignalSpy changed(&prefs, &Preferences::valueChanged);
    prefs.toggleTheme();
    QCOMPARE(prefs.theme(), expected);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(1).toString(), expected);
    QCOMPARE(settings->value(QStringLiteral("Preference/System/Theme")).toString(), expected);
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
