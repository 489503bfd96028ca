#include "versionedsettings.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Every test works on its own settings file below a private folder; the user's
// own settings are never touched.
class TestVersionedSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void inheritance_data();
    void inheritance();
    void olderVersionGroups();
    void clearSettingsOnStartup();
    void removeFromOlderVersions();
    void noVersion();
    void nativeStoreIsPrivateInTests();

private:
    std::unique_ptr<VersionedSettings> open(const VersionNumber& v)
    {
        return std::make_unique<VersionedSettings>(v, m_file, QSettings::IniFormat);
    }
    // Writes raw keys, bypassing the version groups.
    void seed(const QVariantMap& values)
    {
        QSettings raw(m_file, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            raw.setValue(it.key(), it.value());
    }
    QVariant raw(const QString& key) const { return QSettings(m_file, QSettings::IniFormat).value(key); }

    QTemporaryDir m_dir;
    QString m_file;
    int m_count = 0;
};

void TestVersionedSettings::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("native")));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvelTest"));
}

void TestVersionedSettings::init()
{
    m_file = m_dir.filePath(QStringLiteral("settings%1.ini").arg(++m_count));
}

void TestVersionedSettings::inheritance_data()
{
    QTest::addColumn<QVariant>("inherits100"); // InheritsOlderVersions of group 1.0.0
    QTest::addColumn<QVariant>("inherits102"); // ... of the running version's group
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inherit");
    QTest::addColumn<QString>("expected");

    const QVariant absent;
    QTest::newRow("nearest older group wins") << QVariant(false) << absent << "A" << true << "from 1.0.0";
    QTest::newRow("not past a group that does not inherit")
        << QVariant(false) << absent << "B" << true << "default";
    QTest::newRow("past a group that inherits") << QVariant(true) << absent << "B" << true << "from 0.9.0";
    QTest::newRow("flag absent counts as inheriting") << absent << absent << "B" << true << "from 0.9.0";
    QTest::newRow("flag as text") << QVariant(QStringLiteral("false")) << absent << "B" << true << "default";
    QTest::newRow("no inheritance asked") << absent << absent << "A" << false << "default";
    QTest::newRow("newer group ignored") << absent << absent << "C" << true << "default";
    QTest::newRow("own value first") << absent << absent << "D" << true << "mine";
    QTest::newRow("own group does not inherit") << absent << QVariant(false) << "A" << true << "default";
}

void TestVersionedSettings::inheritance()
{
    QFETCH(QVariant, inherits100);
    QFETCH(QVariant, inherits102);
    QFETCH(QString, key);
    QFETCH(bool, inherit);
    QFETCH(QString, expected);

    QVariantMap values{{"1.0.0/A", "from 1.0.0"}, {"0.9.0/A", "from 0.9.0"}, {"0.9.0/B", "from 0.9.0"},
                       {"2.0.0/C", "from 2.0.0"}, {"2.0.0/D", "from 2.0.0"}, {"1.0.2/D", "mine"}};
    if (inherits102.isValid())
        values.insert(QStringLiteral("1.0.2/InheritsOlderVersions"), inherits102);
    if (inherits100.isValid())
        values.insert(QStringLiteral("1.0.0/InheritsOlderVersions"), inherits100);
    seed(values);

    auto settings = open(VersionNumber(1, 0, 2));
    QCOMPARE(settings->value(key, QStringLiteral("default"), inherit).toString(), expected);
    // A found value is taken over into the running version's group.
    QCOMPARE(settings->contains(key), expected != QLatin1String("default"));
    if (settings->contains(key)) {
        settings.reset();
        QCOMPARE(raw(QStringLiteral("1.0.2/") + key).toString(), expected);
    }
}

void TestVersionedSettings::olderVersionGroups()
{
    seed({{"0.9.0/A", 1},
          {"1.0.0/InheritsOlderVersions", false},
          {"1.0/A", 2},
          {"1.0.2 BETA3/A", 3},
          {"1.0.2/A", 4},
          {"2.0.0/A", 5},
          {"0.0.0/A", 6},
          {"Geometry/A", 7},
          {"TopLevel", 8}});
    auto settings = open(VersionNumber(1, 0, 2));
    QCOMPARE(settings->versionGroup(), QStringLiteral("1.0.2"));

    QStringList groups;
    QList<bool> inherits;
    for (const auto& older : settings->olderVersions()) {
        groups << older.group;
        inherits << older.inherits;
    }
    // Newest first; "1.0" and "1.0.0" are one version, its dotted group kept.
    QCOMPARE(groups, (QStringList{"1.0.2 BETA3", "1.0.0", "0.9.0"}));
    QCOMPARE(inherits, (QList<bool>{true, false, true}));
}

void TestVersionedSettings::clearSettingsOnStartup()
{
    seed({{"1.0.2/ClearSettingsOnStartup", true},
          {"1.0.2/Mine", "old"},
          {"1.0.2/File/RecentFile1", "/x"},
          {"1.0.0/Older", "older"}});
    {
        auto settings = open(VersionNumber(1, 0, 2));
        QVERIFY(!settings->contains(QStringLiteral("Mine")));
        QVERIFY(!settings->contains(QStringLiteral("File/RecentFile1")));
        QCOMPARE(settings->value(QStringLiteral("Mine"), QStringLiteral("default")).toString(),
                 QStringLiteral("default"));
        // Cleared once: the version no longer inherits.
        QCOMPARE(settings->value(QStringLiteral("Older"), QStringLiteral("default")).toString(),
                 QStringLiteral("default"));
        settings->setValue(QStringLiteral("Mine"), QStringLiteral("new"));
    }
    QCOMPARE(raw("1.0.2/ClearSettingsOnStartup").toBool(), false);
    QCOMPARE(raw("1.0.2/InheritsOlderVersions").toBool(), false);
    QVERIFY(raw("1.0.2/InheritsOlderVersions").isValid());
    QCOMPARE(raw("1.0.0/Older").toString(), QStringLiteral("older"));

    // The next start keeps what was written after the clear.
    auto again = open(VersionNumber(1, 0, 2));
    QCOMPARE(again->value(QStringLiteral("Mine")).toString(), QStringLiteral("new"));
}

void TestVersionedSettings::removeFromOlderVersions()
{
    seed({{"1.0.1/K", "a"}, {"1.0.0/K", "b"}, {"1.0.2/K", "c"}, {"2.0.0/K", "d"}});
    {
        auto settings = open(VersionNumber(1, 0, 2));
        settings->remove(QStringLiteral("K"));
        QVERIFY(!settings->contains(QStringLiteral("K")));
        // Still in the older group, so reading inherits it back.
        QCOMPARE(settings->value(QStringLiteral("K")).toString(), QStringLiteral("a"));
        settings->remove(QStringLiteral("K"), true);
        QVERIFY(!settings->value(QStringLiteral("K")).isValid());
    }
    QVERIFY(!raw("1.0.1/K").isValid());
    QVERIFY(!raw("1.0.0/K").isValid());
    // Newer versions are not ours to change.
    QCOMPARE(raw("2.0.0/K").toString(), QStringLiteral("d"));
}

void TestVersionedSettings::noVersion()
{
    seed({{"0.9.0/K", "older"}});
    {
        auto settings = open(VersionNumber());
        QVERIFY(settings->versionGroup().isEmpty());
        QVERIFY(settings->olderVersions().isEmpty());
        QVERIFY(!settings->value(QStringLiteral("K")).isValid());
        settings->setValue(QStringLiteral("File/K"), 7);
    }
    QCOMPARE(raw("File/K").toInt(), 7);
}

void TestVersionedSettings::nativeStoreIsPrivateInTests()
{
    VersionedSettings settings(VersionNumber(1, 0, 2));
    settings.setValue(QStringLiteral("Probe"), 1);
    settings.sync();
    QVERIFY2(settings.fileName().startsWith(m_dir.path()), qPrintable(settings.fileName()));
    QVERIFY2(settings.fileName().contains(QLatin1String("Tavrin")), qPrintable(settings.fileName()));
    QCOMPARE(settings.status(), QSettings::NoError);
}

QTEST_GUILESS_MAIN(TestVersionedSettings)
#include "tst_versionedsettings.moc"
