/*
 * Tests two helpers that connect settings to the interface. createThemeToggleAction registers a
 * checkable action with the preferences and flips the theme on each trigger, and
 * setRecentFilesBrowseIcon decorates the recent-files model. initTestCase points the standard
 * paths and native user settings at test locations, so the user's real settings are not touched.
 */
#include "quorvelpreferences.h"
#include "recentfiles.h"
#include "settingsactions.h"
#include "versionedsettings.h"

#include <QAction>
#include <QIcon>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void themeToggleAction();
    void browseRowIcon();

private:
    QTemporaryDir m_dir;
};

void TestSettingsActions::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("native")));
}

void TestSettingsActions::themeToggleAction()
{
    // A fresh ini file in the temporary directory, so the theme starts at "dark".
    VersionedSettings settings(VersionNumber(1, 0, 2), m_dir.filePath(QStringLiteral("s.ini")),
                               QSettings::IniFormat);
    QuorvelPreferences prefs(settings);
    QAction* action = createThemeToggleAction(prefs, this);
    QCOMPARE(prefs.action(QuorvelPreferences::Theme), action);
    QVERIFY(action->isCheckable());
    QCOMPARE(action->data().toUInt(), uint(QuorvelPreferences::Theme));
    QCOMPARE(action->toolTip(), QStringLiteral("Toggle theme"));

    QCOMPARE(prefs.theme(), QStringLiteral("dark"));
    action->trigger();
    QCOMPARE(prefs.theme(), QStringLiteral("light"));
    action->trigger();
    QCOMPARE(prefs.theme(), QStringLiteral("dark"));

    // Deleting the action unregisters it, so the preferences keep no pointer to a destroyed
    // action.
    delete action;
    QVERIFY(!prefs.action(QuorvelPreferences::Theme));
}

void TestSettingsActions::browseRowIcon()
{
    RecentFiles files;
    RecentFilesModel model(&files);
    setRecentFilesBrowseIcon(model);
    // With no recent files, row 0 carries an icon; once a file is added, row 0 has no decoration.
    QCOMPARE(model.index(0).data(Qt::DecorationRole).userType(), int(QMetaType::QIcon));
    files.add(QStringLiteral("/r/a.tvcap"));
    QVERIFY(!model.index(0).data(Qt::DecorationRole).isValid());
}

QTEST_MAIN(TestSettingsActions)
#include "tst_settingsactions.moc"
