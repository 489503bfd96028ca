#include "fileutilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <cstring>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestFileUtilities : public QObject
{
    Q_OBJECT

private slots:
    void sanitiseFileName_data();
    void sanitiseFileName();
    void deleteRecursivelyRemovesEverythingButLinkTargets();
    void deleteRecursivelyKeepTop();
    void deleteRecursivelyRefuses_data();
    void deleteRecursivelyRefuses();
    void fileErrorText_data();
    void fileErrorText();
    void reporterWritesOneLineToStandardError();
    void openFileLimitIsRaisedToTheHardLimit();

private:
    QTemporaryDir m_tmp;
};

void TestFileUtilities::sanitiseFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colon and question") << QStringLiteral("a:b?.tvcap") << QStringLiteral("a_b_.tvcap");
    QTest::newRow("all ten") << QStringLiteral("\\/?|*^<>:\"") << QStringLiteral("__________");
    QTest::newRow("hidden") << QStringLiteral(".hidden") << QStringLiteral("hidden");
    QTest::newRow("only one dot dropped") << QStringLiteral("..x") << QStringLiteral(".x");
    QTest::newRow("clean stays") << QString::fromUtf8("Show \xc3\xbc 1.tvcap")
                                 << QString::fromUtf8("Show \xc3\xbc 1.tvcap");
    QTest::newRow("empty") << QString() << QString();
}

void TestFileUtilities::sanitiseFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(::sanitiseFileName(name), expected);
}

// Read-only files, read-only and hidden folders all go; a link goes without what it points to.
void TestFileUtilities::deleteRecursivelyRemovesEverythingButLinkTargets()
{
    const QString top = m_tmp.path() + QStringLiteral("/del");
    const QString outside = m_tmp.path() + QStringLiteral("/kept");
    writeFile(outside + QStringLiteral("/precious"), "p");
    writeFile(top + QStringLiteral("/readonly"), "r");
    QFile::setPermissions(top + QStringLiteral("/readonly"), QFile::ReadOwner);
    writeFile(top + QStringLiteral("/.hidden/deep/file"), "d");
    writeFile(top + QStringLiteral("/lockedfolder/file"), "l");
    QFile::setPermissions(top + QStringLiteral("/lockedfolder"), QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(QFile::link(outside, top + QStringLiteral("/linkfolder")));
    QVERIFY(QFile::link(outside + QStringLiteral("/precious"), top + QStringLiteral("/linkfile")));
    QVERIFY(QFile::link(m_tmp.path() + QStringLiteral("/nowhere"), top + QStringLiteral("/dangling")));

    QVERIFY(deleteRecursively(top));
    QVERIFY(!QFileInfo::exists(top));
    QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList{QStringLiteral("precious")});

    // A link given as the path is itself removed.
    const QString link = m_tmp.path() + QStringLiteral("/toplink");
    QVERIFY(QFile::link(outside, link));
    QVERIFY(deleteRecursively(link));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/precious")));
}

void TestFileUtilities::deleteRecursivelyKeepTop()
{
    const QString top = m_tmp.path() + QStringLiteral("/keep");
    writeFile(top + QStringLiteral("/a/b"), "b");
    writeFile(top + QStringLiteral("/.c"), "c");
    QVERIFY(deleteRecursively(top, true));
    QVERIFY(QFileInfo(top).isDir());
    QVERIFY(QDir(top).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

void TestFileUtilities::deleteRecursivelyRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("relative") << QStringLiteral("rel");
    QTest::newRow("missing") << QStringLiteral("@TMP@/missing");
}

void TestFileUtilities::deleteRecursivelyRefuses()
{
    QFETCH(QString, path);
    path.replace(QStringLiteral("@TMP@"), m_tmp.path());
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_tmp.path());
    writeFile(m_tmp.path() + QStringLiteral("/rel/x"), "x");
    const bool result = deleteRecursively(path);
    QDir::setCurrent(oldCurrent);
    QVERIFY(!result);
    QVERIFY(QFileInfo::exists(m_tmp.path() + QStringLiteral("/rel/x")));
}

void TestFileUtilities::fileErrorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << QStringLiteral("No error occurred");
    QTest::newRow("rename") << 10 << QStringLiteral("The file could not be renamed");
    QTest::newRow("last") << 14 << QStringLiteral("The file could not be copied");
    QTest::newRow("beyond") << 15 << QStringLiteral("Unknown error");
    QTest::newRow("99") << 99 << QStringLiteral("Unknown error");
    QTest::newRow("negative") << -1 << QStringLiteral("Unknown error");
}

void TestFileUtilities::fileErrorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(::fileErrorText(code), text);
}

// Refusing a relative path is reported in the reporter's format, with the source file
// named by its place in the tree.
void TestFileUtilities::reporterWritesOneLineToStandardError()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--delete-relative")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    const QString text = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Error Tried to delete non-absolute path some/where at line \\d+ "
                                          "in file components/fileutilities\\n$"))
            .match(text)
            .hasMatch(),
        qPrintable(text));
}

void TestFileUtilities::openFileLimitIsRaisedToTheHardLimit()
{
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 512)
        QSKIP("The hard limit of open files is too low to lower the soft one below it.");
    struct rlimit low = saved;
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const qint64 raised = raiseOpenFileLimit();
    struct rlimit now;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
    QCOMPARE(now.rlim_cur, saved.rlim_max);
    QCOMPARE(raised, qint64(now.rlim_cur));
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--delete-relative") == 0)
        return deleteRecursively(QStringLiteral("some/where")) ? 1 : 0;
    QCoreApplication app(argc, argv);
    TestFileUtilities test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileutilities.moc"
