/*
 * Tests a bounded, most-recent-first path list (RecentFiles), its settings-backed variant
 * (PersistentRecentFiles) and the list model over it (RecentFilesModel). Plain list behaviour
 * comes from a table of scripted adds, removes and clears, checked against the final list and the
 * count of changed signals. Persistent cases write through VersionedSettings at version 1.0.2 into
 * a fresh ini file per test, then read the raw keys back with plain QSettings to see what is
 * stored under each version prefix. Model cases run QAbstractItemModelTester alongside and check
 * the browse row shown for an empty list.
 */
#include "recentfiles.h"
#include "versionedsettings.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestRecentFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void operations_data();
    void operations();
    void existingFilesByCanonicalPath();
    void persistentRoundTripDropsMissing();
    void persistentSaveClearsOlderVersions();
    void modelRows_data();
    void modelRows();
    void modelRoles();
    void modelRemoveRows();
    void modelFollowsTheList();

private:
    // Writes a one-byte file in the temporary directory and returns its canonical path, or an
    // empty string if it cannot be opened. Expected values use the canonical path because the list
    // records existing files that way, as existingFilesByCanonicalPath shows.
    QString makeFile(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("x");
        return QFileInfo(path).canonicalFilePath();
    }
    // Keys written through this object land under a "1.0.2/" prefix in the file, which is why
    // raw() lookups spell that prefix out.
    std::unique_ptr<VersionedSettings> openSettings()
    {
        return std::make_unique<VersionedSettings>(VersionNumber(1, 0, 2), m_settingsFile,
                                                   QSettings::IniFormat);
    }
    // Opens a separate QSettings without the version layer, so it sees only what has already
    // reached the file, and the key must carry its version prefix.
    QVariant raw(const QString& key) const
    {
        return QSettings(m_settingsFile, QSettings::IniFormat).value(key);
    }

    QTemporaryDir m_dir;
    // Set by init() before each test function or data row, so no case sees another's stored list.
    QString m_settingsFile;
    // Numbers the settings files; only ever incremented.
    int m_count = 0;
};

void TestRecentFiles::initTestCase()
{
    // Redirects the standard locations to test folders so the run does not touch the user's real
    // ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Native-format user settings also go into the temporary directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("native")));
}

void TestRecentFiles::init()
{
    // Gives settings1.ini, settings2.ini and so on, one fresh file for each function or data row.
    m_settingsFile = m_dir.filePath(QStringLiteral("settings%1.ini").arg(++m_count));
}

void TestRecentFiles::operations_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("operations"); // "+path" adds, "-path" removes, "clear"
    QTest::addColumn<QStringList>("expected");
    // Number of changed signals the whole script should emit.
    QTest::addColumn<int>("changes");

    // a, b, c gives c, b, a; re-adding a moves it to the front rather than duplicating it, and
    // each of the four adds emits changed.
    QTest::newRow("move to front without duplicate")
        << true << QStringList{"+/r/a", "+/r/b", "+/r/c", "+/r/a"} << QStringList{"/r/a", "/r/c", "/r/b"}
        << 4;
    // Capacity is 5 (see operations()), so adding /r/6 pushes /r/1 off the end.
    QTest::newRow("sixth drops the oldest")
        << true << QStringList{"+/r/1", "+/r/2", "+/r/3", "+/r/4", "+/r/5", "+/r/6"}
        << QStringList{"/r/6", "/r/5", "/r/4", "/r/3", "/r/2"} << 6;
    // Re-adding /r/1 to the full list only moves it to the front, so /r/2 survives and nothing
    // drops off.
    QTest::newRow("re-adding the oldest of a full list")
        << true << QStringList{"+/r/1", "+/r/2", "+/r/3", "+/r/4", "+/r/5", "+/r/1"}
        << QStringList{"/r/1", "/r/5", "/r/4", "/r/3", "/r/2"} << 6;
    // Both spellings clean to /r/a; each add still emits changed even though the list stays one
    // entry.
    QTest::newRow("cleaned spelling is the same path")
        << true << QStringList{"+/r/a", "+/r/x/../a/", "+/r//./a"} << QStringList{"/r/a"} << 3;
    QTest::newRow("case-sensitive keeps both")
        << true << QStringList{"+/r/A", "+/r/a"} << QStringList{"/r/a", "/r/A"} << 2;
    // With case ignored, /r/a matches /r/A, replaces it with the new spelling and moves to the
    // front.
    QTest::newRow("case-insensitive takes the new spelling")
        << false << QStringList{"+/r/A", "+/r/b", "+/r/a"} << QStringList{"/r/a", "/r/b"} << 3;
    // The removed path is cleaned before matching, so /r/x/../a removes /r/a.
    QTest::newRow("remove") << true << QStringList{"+/r/a", "+/r/b", "-/r/x/../a"} << QStringList{"/r/b"}
                            << 3;
    // Removes that match nothing emit no signal; /r/A does not match /r/a here because case
    // counts.
    QTest::newRow("remove absent") << true << QStringList{"+/r/a", "-/r/A", "-/r/c"} << QStringList{"/r/a"}
                                   << 1;
    QTest::newRow("remove case-insensitive") << false << QStringList{"+/r/A", "-/r/a"} << QStringList{} << 2;
    // Clearing an already empty list emits nothing, so only the add and the first clear count.
    QTest::newRow("clear") << true << QStringList{"+/r/a", "clear", "clear"} << QStringList{} << 2;
    // "+" gives an empty path, which add refuses without a signal.
    QTest::newRow("empty path refused") << true << QStringList{"+"} << QStringList{} << 0;
}

void TestRecentFiles::operations()
{
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, operations);
    QFETCH(QStringList, expected);
    QFETCH(int, changes);

    // Capacity 5 for every row of the table.
    RecentFiles files(5, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QSignalSpy changed(&files, &RecentFiles::changed);
    for (const QString& op : operations) {
        if (op == QLatin1String("clear"))
            files.clear();
        else if (op.startsWith(QLatin1Char('+')))
            files.add(op.mid(1));
        else
            files.remove(op.mid(1));
    }
    QCOMPARE(files.paths(), expected);
    QCOMPARE(changed.count(), changes);
}

void TestRecentFiles::existingFilesByCanonicalPath()
{
    // Canonical path of the real file; the symlink and a dotted spelling must both resolve to it.
    const QString real = makeFile(QStringLiteral("real.tvcap"));
    const QString link = m_dir.filePath(QStringLiteral("link.tvcap"));
    QVERIFY(QFile::link(real, link));

    RecentFiles files;
    QVERIFY(files.add(link));
    // The ".." spelling resolves to the same file, so the list still holds a single entry.
    QVERIFY(files.add(m_dir.filePath(QStringLiteral("sub/../real.tvcap"))));
    QCOMPARE(files.paths(), QStringList{real});
    // Removal resolves the link the same way, so it finds the entry stored under the real path.
    QVERIFY(files.remove(link));
    QVERIFY(files.isEmpty());
}

void TestRecentFiles::persistentRoundTripDropsMissing()
{
    const QString a = makeFile(QStringLiteral("a.tvcap"));
    const QString b = makeFile(QStringLiteral("b.tvcap"));
    const QString c = makeFile(QStringLiteral("c.tvcap"));
    {
        auto settings = openSettings();
        // The list object saves when it goes out of scope at the end of this block, which writes
        // the keys checked below.
        PersistentRecentFiles files(PersistentRecentFiles::kDefaultBaseKey, 5, Qt::CaseSensitive, *settings);
        files.add(a);
        files.add(b);
        files.add(c);
    }
    // Slots are numbered from 1, newest first: c is slot 1 and a, the oldest, slot 3.
    QCOMPARE(raw("1.0.2/File/RecentFile1").toString(), c);
    QCOMPARE(raw("1.0.2/File/RecentFile3").toString(), a);

    // Deleting b makes its stored entry point at a missing file.
    QVERIFY(QFile::remove(b));
    auto settings = openSettings();
    PersistentRecentFiles files(PersistentRecentFiles::kDefaultBaseKey, 5, Qt::CaseSensitive, *settings);
    QSignalSpy changed(&files, &RecentFiles::changed);
    files.load();
    QCOMPARE(files.paths(), (QStringList{c, a}));
    // Load drops the missing file and emits a single changed signal for the whole load.
    QCOMPARE(changed.count(), 1);
    // Not written back until the list is next saved.
    settings->sync();
    QCOMPARE(raw("1.0.2/File/RecentFile2").toString(), b);

    files.clear();
    // Destroying the settings object flushes the cleared list, so the stored keys are gone when
    // raw() reads the file.
    settings.reset();
    QVERIFY(!raw("1.0.2/File/RecentFile1").isValid());
    QVERIFY(!raw("1.0.2/File/RecentFile3").isValid());
}

void TestRecentFiles::persistentSaveClearsOlderVersions()
{
    const QString g1 = makeFile(QStringLiteral("g1.tvcap"));
    const QString g2 = makeFile(QStringLiteral("g2.tvcap"));
    const QString g3 = makeFile(QStringLiteral("g3.tvcap"));
    {
        // Seeds entries only under the older version 1.0.0; load reads them back in slot order g1,
        // g2, g3.
        QSettings seed(m_settingsFile, QSettings::IniFormat);
        seed.setValue(QStringLiteral("1.0.0/File/RecentFile1"), g1);
        seed.setValue(QStringLiteral("1.0.0/File/RecentFile2"), g2);
        seed.setValue(QStringLiteral("1.0.0/File/RecentFile3"), g3);
    }
    {
        auto settings = openSettings();
        PersistentRecentFiles files(PersistentRecentFiles::kDefaultBaseKey, 5, Qt::CaseSensitive, *settings);
        files.load();
        QCOMPARE(files.paths(), (QStringList{g1, g2, g3}));
        QVERIFY(files.remove(g2));
        // A second remove of the same path finds nothing and returns false.
        QVERIFY(!files.remove(g2));
    }
    // After the save, g3 has moved up to slot 2 and slot 3 is empty under both the current and the
    // older version.
    QCOMPARE(raw("1.0.2/File/RecentFile2").toString(), g3);
    QVERIFY(!raw("1.0.2/File/RecentFile3").isValid());
    QVERIFY(!raw("1.0.0/File/RecentFile3").isValid());

    // The removed entry does not come back through the older version.
    auto settings = openSettings();
    PersistentRecentFiles files(PersistentRecentFiles::kDefaultBaseKey, 5, Qt::CaseSensitive, *settings);
    files.load();
    QCOMPARE(files.paths(), (QStringList{g1, g3}));
}

void TestRecentFiles::modelRows_data()
{
    // Number of files added before the model is built.
    QTest::addColumn<int>("paths");
    QTest::addColumn<bool>("showBrowse");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstText");

    // An empty list with the browse entry asked shows exactly one row, the browse row.
    QTest::newRow("empty, browse row asked") << 0 << true << 1 << "Browse for an existing file...";
    // With no rows, index(0) is invalid and its data reads as an empty string.
    QTest::newRow("empty, no browse row") << 0 << false << 0 << "";
    // With files present, the browse row is not shown even when asked.
    QTest::newRow("files, browse row asked") << 2 << true << 2 << "f1.tvcap";
    QTest::newRow("files, no browse row") << 2 << false << 2 << "f1.tvcap";
}

void TestRecentFiles::modelRows()
{
    QFETCH(int, paths);
    QFETCH(bool, showBrowse);
    QFETCH(int, rows);
    QFETCH(QString, firstText);

    RecentFiles files;
    // Added in reverse so that f1 ends up newest, in the first row.
    for (int i = paths - 1; i >= 0; --i)
        files.add(QStringLiteral("/r/f%1.tvcap").arg(i + 1));
    RecentFilesModel model(&files);
    // The tester checks the model's consistency on every change while the test runs.
    QAbstractItemModelTester tester(&model);
    model.setShowBrowseEntry(showBrowse);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.index(0).data().toString(), firstText);
    // Only the empty list with the browse entry shown makes row 0 a browse row.
    QCOMPARE(model.isBrowseRow(model.index(0)), paths == 0 && showBrowse);
}

void TestRecentFiles::modelRoles()
{
    RecentFiles files;
    RecentFilesModel model(&files);
    QAbstractItemModelTester tester(&model);
    // A default model on an empty list shows the browse row, which carries this icon.
    model.setBrowseIcon(QStringLiteral("icon"));

    const QModelIndex browse = model.index(0);
    QCOMPARE(browse.data(Qt::DecorationRole).toString(), QStringLiteral("icon"));
    // The browse row has no path.
    QCOMPARE(browse.data(RecentFilesModel::PathRole).toString(), QString());

    files.add(QStringLiteral("/r/one.tvcap"));
    files.add(QStringLiteral("/r/two.tvcap"));
    const QModelIndex first = model.index(0);
    const QModelIndex second = model.index(1);
    // The display text is the file name, while PathRole gives the full path.
    QCOMPARE(first.data().toString(), QStringLiteral("two.tvcap"));
    QCOMPARE(second.data(RecentFilesModel::PathRole).toString(), QStringLiteral("/r/one.tvcap"));
    QVERIFY(!first.data(Qt::DecorationRole).isValid());
    // File rows carry no decoration and no tool tip.
    QVERIFY(!first.data(Qt::ToolTipRole).isValid());

    // A number attached to the first row only; 0 reads as none.
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(!first.data(RecentFilesModel::AttachedNumberRole).isValid());
    // Setting the number on the first row is accepted and emits one dataChanged.
    QVERIFY(model.setData(first, 7u, RecentFilesModel::AttachedNumberRole));
    QCOMPARE(first.data(RecentFilesModel::AttachedNumberRole).toUInt(), 7u);
    QCOMPARE(dataChanged.count(), 1);
    // Any other row, or any other role, is refused.
    QVERIFY(!model.setData(second, 8u, RecentFilesModel::AttachedNumberRole));
    QVERIFY(!second.data(RecentFilesModel::AttachedNumberRole).isValid());
    QVERIFY(!model.setData(first, QStringLiteral("x"), Qt::DisplayRole));
    // Setting 0 is accepted and clears the number, so it reads as invalid again.
    QVERIFY(model.setData(first, 0u, RecentFilesModel::AttachedNumberRole));
    QVERIFY(!first.data(RecentFilesModel::AttachedNumberRole).isValid());
}

void TestRecentFiles::modelRemoveRows()
{
    auto settings = openSettings();
    PersistentRecentFiles files(PersistentRecentFiles::kDefaultBaseKey, 5, Qt::CaseSensitive, *settings);
    // Added oldest first, so the list and the rows run a, b, c, d.
    for (const char* name : {"/r/d", "/r/c", "/r/b", "/r/a"})
        files.add(QString::fromLatin1(name));
    RecentFilesModel model(&files);
    QAbstractItemModelTester tester(&model);
    QSignalSpy changed(&files, &RecentFiles::changed);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // Refused: a start past the end, a range running past the end, a negative start, a zero count,
    // and a parent that is not the root.
    QVERIFY(!model.removeRows(4, 1));
    QVERIFY(!model.removeRows(3, 2));
    QVERIFY(!model.removeRows(-1, 1));
    QVERIFY(!model.removeRows(0, 0));
    QVERIFY(!model.removeRows(0, 1, model.index(0)));
    QCOMPARE(model.rowCount(), 4);

    // Removes rows 1 and 2, b and c, leaving a and d.
    QVERIFY(model.removeRows(1, 2));
    QCOMPARE(files.paths(), (QStringList{"/r/a", "/r/d"}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(changed.count(), 0); // the model announced the removal itself
    // The store is rewritten at once: d moves to slot 2 and slot 3 goes. Keys are read through the
    // settings object, so no version prefix is spelled.
    QCOMPARE(settings->value(QStringLiteral("File/RecentFile2")).toString(), QStringLiteral("/r/d"));
    QVERIFY(!settings->contains(QStringLiteral("File/RecentFile3")));

    // Removing the last rows brings the browse row back.
    QVERIFY(model.removeRows(0, 2));
    QVERIFY(files.isEmpty());
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.isBrowseRow(model.index(0)));
    // The browse row itself cannot be removed.
    QVERIFY(!model.removeRows(0, 1));
}

void TestRecentFiles::modelFollowsTheList()
{
    auto files = std::make_unique<RecentFiles>();
    RecentFilesModel model(files.get());
    QAbstractItemModelTester tester(&model);
    // List changes reach the model as resets, which this spy counts.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    files->add(QStringLiteral("/r/a"));
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.isBrowseRow(model.index(0)));
    files->clear();
    QVERIFY(model.isBrowseRow(model.index(0)));
    model.setShowBrowseEntry(false);
    QCOMPARE(model.rowCount(), 0);
    model.setShowBrowseEntry(false);
    // The add, the clear and the first switch of the flag each reset the model, and repeating the
    // same flag does not: 3 in all.
    QCOMPARE(reset.count(), 3);

    // Setting the flag on a non-empty list changes no rows.
    files->add(QStringLiteral("/r/a"));
    model.setShowBrowseEntry(true);
    // The add resets the model (4), and the flag on a non-empty list adds no reset.
    QCOMPARE(reset.count(), 4);

    // Destroying the list leaves the model reporting just the browse row, as it does for an empty
    // list.
    files.reset();
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.isBrowseRow(model.index(0)));
}

QTEST_GUILESS_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
