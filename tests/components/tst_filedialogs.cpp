#include "filedialogs.h"
#include "versionedsettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

const QString key = QStringLiteral("Test/FileDialogs/LastPath");

// Parent of the timers that wait for dialogs; a test row's leftovers die with its cleanup.
QObject* pendingActions()
{
    static QObject* parent = new QObject;
    return parent;
}

// Acts on the next modal dialog of type T once it shows.
template <typename T> void onNextModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer(pendingActions());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Clicks the button with the given text, or rejects the box when text is empty.
void answerBox(const QString& text, QString* shownText = nullptr)
{
    onNextModal<QMessageBox>([text, shownText](QMessageBox* box) {
        if (shownText)
            *shownText = box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|') +
                         box->informativeText();
        for (QAbstractButton* button : box->buttons()) {
            if (!text.isEmpty() && button->text() == text) {
                button->click();
                return;
            }
        }
        box->reject();
    });
}

// Types path into the next file dialog and accepts it, or cancels when path is empty.
void answerFileDialog(const QString& path, QString* startFolder = nullptr)
{
    onNextModal<QFileDialog>([path, startFolder](QFileDialog* dialog) {
        if (startFolder)
            *startFolder = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed, as a user would: selectFile() leaves a focused name field alone.
        dialog->setDirectory(QFileInfo(path).path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QFileInfo(path).fileName());
        static_cast<QDialog*>(dialog)->accept();
    });
}

void touch(const QString& path, const QByteArray& content = "old")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { VersionedSettings::instance().remove(key); }
    void cleanup() { qDeleteAll(pendingActions()->children()); }
    void cleanupTestCase() { VersionedSettings::instance().remove(key); }
    void completeSaveFilePath_data();
    void completeSaveFilePath();
    void defaultFolder_data();
    void defaultFolder();
    void defaultFolderWithoutLocation();
    void saveDialog_data();
    void saveDialog();
    void openDialogRemembersChoice();
    void askOverwriteOffersSkip();
    void columnsShowWholeTexts();

private:
    QTemporaryDir m_tmp;
};

void TestFileDialogs::completeSaveFilePath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cleaned") << QStringLiteral("/d/a:b?.tvcap") << QStringLiteral("/d/a_b_.tvcap");
    QTest::newRow("hidden") << QStringLiteral("/d/.hidden") << QStringLiteral("/d/hidden.tvcap");
    QTest::newRow("extension added") << QStringLiteral("/d/show") << QStringLiteral("/d/show.tvcap");
    QTest::newRow("case-sensitive") << QStringLiteral("/d/show.TVCAP")
                                    << QStringLiteral("/d/show.TVCAP.tvcap");
    QTest::newRow("folder untouched") << QStringLiteral("/a:b/x.tvcap") << QStringLiteral("/a:b/x.tvcap");
}

void TestFileDialogs::completeSaveFilePath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QCOMPARE(::completeSaveFilePath(chosen, QStringLiteral("tvcap")), expected);
}

void TestFileDialogs::defaultFolder_data()
{
    QTest::addColumn<QString>("stored"); // relative to the temporary folder; "-" for none
    QTest::addColumn<bool>("forSave");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder; "@LOC@" the location
    QTest::newRow("save: folder") << QStringLiteral("shows") << true << QStringLiteral("shows");
    QTest::newRow("save: file") << QStringLiteral("shows/a.tvcap") << true << QStringLiteral("shows");
    QTest::newRow("open: file") << QStringLiteral("shows/a.tvcap") << false
                                << QStringLiteral("shows/a.tvcap");
    QTest::newRow("open: gone") << QStringLiteral("shows/gone.tvcap") << false << QStringLiteral("shows");
    QTest::newRow("nothing stored") << QStringLiteral("-") << true << QStringLiteral("@LOC@/Recordings");
    QTest::newRow("save: folder gone")
        << QStringLiteral("gone/a.tvcap") << true << QStringLiteral("@LOC@/Recordings");
}

void TestFileDialogs::defaultFolder()
{
    QFETCH(QString, stored);
    QFETCH(bool, forSave);
    QFETCH(QString, expected);
    touch(m_tmp.path() + QStringLiteral("/shows/a.tvcap"));
    if (stored != QLatin1String("-"))
        VersionedSettings::instance().setValue(key, QString(m_tmp.path() + QLatin1Char('/') + stored));
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    expected = expected.startsWith(QLatin1String("@LOC@"))
                   ? expected.replace(QStringLiteral("@LOC@"), location)
                   : m_tmp.path() + QLatin1Char('/') + expected;
    const FileDialogMemory memory{key, QStandardPaths::AppDataLocation, QStringLiteral("Recordings")};
    QCOMPARE(::defaultFolder(memory, forSave), expected);
    QCOMPARE(QFileInfo(expected).isDir(), expected.endsWith(QLatin1String("a.tvcap")) ? false : true);
}

void TestFileDialogs::defaultFolderWithoutLocation()
{
    // A home without a documents folder: the dialog starts at home, not in the working folder.
    const QByteArray home = qgetenv("HOME");
    const QString bare = m_tmp.path() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(bare));
    qputenv("HOME", QFile::encodeName(bare));
    const QString folder = ::defaultFolder({QString(), QStandardPaths::DocumentsLocation, QString()}, true);
    qputenv("HOME", home);
    QCOMPARE(folder, bare);
}

void TestFileDialogs::saveDialog_data()
{
    QTest::addColumn<QString>("typed"); // empty: the dialog is cancelled
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("answer"); // button clicked in the overwrite question; empty: none expected
    QTest::addColumn<QString>("path");   // file name of the result, empty for none
    QTest::addColumn<int>("status");

    QTest::newRow("new file") << "show" << false << 1 << QString() << "show.tvcap" << int(SavePathChosen);
    QTest::newRow("cancelled") << QString() << false << 1 << QString() << QString()
                               << int(SaveDialogCancelled);
    QTest::newRow("exists, not asked")
        << "show" << true << 0 << QString() << "show.tvcap" << int(SavePathChosen);
    QTest::newRow("exists, overwrite") << "show" << true << 1 << "Overwrite"
                                       << "show.tvcap" << int(SavePathChosen);
    QTest::newRow("exists, cancel") << "show" << true << 1 << "Cancel" << QString() << int(OverwriteDeclined);
    // The old file stays until the caller's save replaces it.
    QTest::newRow("exists, overwrite, remove flag") << "show" << true << 3 << "Overwrite"
                                                    << "show.tvcap" << int(SavePathChosen);
}

void TestFileDialogs::saveDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(int, flags);
    QFETCH(QString, answer);
    QFETCH(QString, path);
    QFETCH(int, status);

    const QString folder = m_tmp.path() + QStringLiteral("/save-") + QLatin1String(QTest::currentDataTag());
    QDir().mkpath(folder);
    if (exists)
        touch(folder + QStringLiteral("/show.tvcap"));
    VersionedSettings::instance().setValue(key, folder);

    QString startFolder;
    answerFileDialog(typed.isEmpty() ? QString() : folder + QLatin1Char('/') + typed, &startFolder);
    QString question;
    if (!answer.isEmpty())
        answerBox(answer, &question);
    const SaveFilePath result = getSaveFilePath(
        nullptr, QStringLiteral("Save"), QStringLiteral("Recordings"), QStringLiteral("tvcap"),
        QStringLiteral("suggested"), FileDialogMemory{key, QStandardPaths::TempLocation, QString()}, flags);

    QCOMPARE(startFolder, folder);
    QCOMPARE(result.status, status);
    QCOMPARE(result.path, path.isEmpty() ? QString() : folder + QLatin1Char('/') + path);
    const QString expectedQuestion = folder + QStringLiteral("/show.tvcap already exists.");
    if (!answer.isEmpty())
        QCOMPARE(question, QStringLiteral("Overwrite|") + expectedQuestion +
                               QStringLiteral("|Do you want to overwrite it?"));
    if (exists)
        QCOMPARE(QFileInfo(folder + QStringLiteral("/show.tvcap")).size(), qint64(3));
    // Remembered before any question, so also after a declined overwrite.
    const QString remembered = VersionedSettings::instance().value(key).toString();
    QCOMPARE(remembered, typed.isEmpty() ? folder : folder + QStringLiteral("/show.tvcap"));
}

void TestFileDialogs::openDialogRemembersChoice()
{
    const QString file = m_tmp.path() + QStringLiteral("/open/a.tvcap");
    touch(file);
    const FileDialogMemory memory{key, QStandardPaths::TempLocation, QString()};
    answerFileDialog(file);
    QCOMPARE(getOpenFilePath(nullptr, memory, QFileInfo(file).path(), QStringLiteral("Open"), QString()),
             file);
    QCOMPARE(VersionedSettings::instance().value(key).toString(), file);

    answerFileDialog(QString());
    QVERIFY(getOpenFilePath(nullptr, memory, QString(), QStringLiteral("Open"), QString()).isNull());
    QCOMPARE(VersionedSettings::instance().value(key).toString(), file);
}

void TestFileDialogs::askOverwriteOffersSkip()
{
    answerBox(QStringLiteral("Skip"));
    QCOMPARE(askOverwrite(QStringLiteral("/x"), true), 1);
    answerBox(QStringLiteral("Overwrite"));
    QCOMPARE(askOverwrite(QStringLiteral("/x"), true), 0);
    answerBox(QString());
    QCOMPARE(askOverwrite(QStringLiteral("/x"), true), 2);
}

void TestFileDialogs::columnsShowWholeTexts()
{
    const QString folder = m_tmp.path() + QStringLiteral("/sizes");
    touch(folder + QStringLiteral("/large.tvcap"), QByteArray(3 * 1024 * 1024 + 12345, 'x'));
    touch(folder + QStringLiteral("/small.tvcap"), QByteArray(240, 'x'));
    // Larger than the test's default font, as the recorder's is.
    const QFont font = QApplication::font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    auto restore = qScopeGuard([&font] { QApplication::setFont(font); });
    QStringList cut;
    bool listed = false;
    // Opened on an empty folder, the columns fit nothing yet; then the user goes to the files.
    const QString empty = m_tmp.path() + QStringLiteral("/empty");
    QVERIFY(QDir().mkpath(empty));
    onNextModal<QFileDialog>([&cut, &listed, &folder](QFileDialog* dialog) {
        auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (tree) {
            dialog->resize(560, 400); // as narrow as it opens in the recorder
            QTest::qWait(100);
            dialog->setDirectory(folder);
            listed = QTest::qWaitFor([tree] { return tree->model()->rowCount(tree->rootIndex()) == 2; });
            QCoreApplication::sendPostedEvents();
            QTest::qWait(50); // the header sizes its sections on a delayed layout
            for (int column = 1; column < tree->header()->count(); ++column) {
                if (!tree->isColumnHidden(column) &&
                    tree->header()->sectionSize(column) <
                        static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column))
                    cut << tree->model()->headerData(column, Qt::Horizontal).toString();
            }
        }
        dialog->reject();
    });
    const FileDialogMemory memory{QString(), QStandardPaths::TempLocation, QString()};
    QVERIFY(getOpenFilePath(nullptr, memory, empty, QStringLiteral("Open"), QString()).isNull());
    QVERIFY(listed);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvelTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_filedialogs"));
    TestFileDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filedialogs.moc"
