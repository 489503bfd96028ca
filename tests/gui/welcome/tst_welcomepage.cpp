/*
 * Exercises the welcome page through its widgets and the helpers it is built on, with the desktop
 * and the application caught so nothing is really opened. Each page test builds a Fixture whose
 * settings file, in a temporary folder, holds the feed address and companion download page that
 * the page reads when it is constructed. The recent list, feed links and companion action run
 * through UrlRecorder or OpenRequests, which record what the page hands to QDesktopServices or
 * posts to the application. The notification tests fetch a feed from a local HTTP server and read
 * back the browser's text blocks. buildInfo runs the build's CMake script and checks the header it
 * writes.
 */
#include "fileopenedevent.h"
#include "localhttpserver.h"
#include "notificationsbrowser.h"
#include "quorvelstyle.h"
#include "recentfiles.h"
#include "recordconditions.h"
#include "recordingslistdelegate.h"
#include "themeresources.h"
#include "versionchecker.h"
#include "versionedsettings.h"
#include "welcomepage.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The page, built without an engine, over settings that live in a temporary folder; the
// feed address and the companion's download page are set before the page reads them.
struct Fixture
{
    // Members are built in declaration order, so dir exists before settings names a file inside
    // it, and recentFiles is built over those settings after them. Only the page is made in the
    // body, after both keys are written; as the last member it is also destroyed first, before the
    // actions and settings it was given.
    explicit Fixture(const QString& feedUrl = QString(), const QString& companionUrl = QString())
        : settings(VersionNumber(1, 0, 2), dir.path() + QStringLiteral("/s.ini"), QSettings::IniFormat)
    {
        settings.setValue(VersionChecker::kFeedUrlKey, feedUrl);
        settings.setValue(WelcomePage::kCompanionDownloadKey, companionUrl);
        page = std::make_unique<WelcomePage>(
            settings, &recentFiles, WelcomePage::Commands{&newRecording, &openRecording, &theme, &help});
    }

    // Creates an empty file in the fixture's folder and returns its path, or an empty string if it
    // can't be opened for writing; QFile closes it on leaving scope.
    QString createFile(const QString& name)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) ? path : QString();
    }

    // Children are looked up by type only, so these helpers rely on the page holding a single list
    // view, notifications browser and version checker.
    QListView* list() const { return page->findChild<QListView*>(); }
    NotificationsBrowser* browser() const { return page->findChild<NotificationsBrowser*>(); }
    VersionChecker* checker() const { return page->findChild<VersionChecker*>(); }

    QTemporaryDir dir;
    VersionedSettings settings;
    // Keeps at most five entries, compared case-sensitively; the recentListHeight row with six
    // files relies on this limit.
    PersistentRecentFiles recentFiles{PersistentRecentFiles::kDefaultBaseKey, 5, Qt::CaseSensitive, settings};
    QAction newRecording{QStringLiteral("New Recording")};
    QAction openRecording{QStringLiteral("Open Recording")};
    QAction theme{QStringLiteral("Toggle theme")};
    QAction help{QStringLiteral("Help")};
    std::unique_ptr<WelcomePage> page;
};

// Keeps the files the application object is asked to open.
class OpenRequests : public QObject
{
public:
    // Sees every event sent to the application object; Qt drops the filter when this object is
    // destroyed, so recording lasts only as long as the local.
    OpenRequests() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only FileOpenedEvents aimed at the application are taken, and returning true consumes
        // them, so the path is recorded and the file is not opened.
        if (watched != qApp || event->type() != FileOpenedEvent::eventType())
            return false;
        paths.append(static_cast<FileOpenedEvent*>(event)->path);
        return true;
    }
    QStringList paths;
};

// Stands in for the desktop's handlers of every scheme a feed link might use.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Covers the schemes the feed and companion tests use, the refused ones included, so a link
    // wrongly passed on is recorded here rather than opened by the desktop.
    static QStringList schemes() { return {"http", "https", "file", "ftp", "mailto", "javascript", "data"}; }
    UrlRecorder()
    {
        // Each scheme is routed to the slot by its name, which is why open is declared a slot.
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override
    {
        // Removing the handlers puts the desktop's own handlers back for the tests that follow.
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class TestWelcomePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void recentListHeight_data();
    void recentListHeight();
    void itemTexts();
    void openRecent_data();
    void openRecent();
    void notifications_data();
    void notifications();
    void feedLinks_data();
    void feedLinks();
    void companionAction_data();
    void companionAction();
    void logoFollowsTheme();
    void licencesButtonNamesItsDialog();
    void headerKeepsApartAtMinimumWidth();
    void buildInfo_data();
    void buildInfo();
};

void TestWelcomePage::initTestCase()
{
    // Test mode keeps QStandardPaths away from the user's real locations. The dark theme is
    // applied before the style is set, the same pair logoFollowsTheme restores when it finishes.
    QStandardPaths::setTestModeEnabled(true);
    registerConditionMetaTypes();
    ThemeResources::initialise();
    ThemeResources::apply(ThemeResources::darkTheme());
    QApplication::setStyle(new QuorvelStyle);
}

void TestWelcomePage::recentListHeight_data()
{
    // The expected height is 70 pixels per row, the delegate's row height checked in itemTexts:
    // one file gives 70, five give 350, none gives 0. A sixth file pushes the oldest out of the
    // five-entry list, so the height stays at 350.
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("maximumHeight");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 70;
    QTest::newRow("five") << 5 << 350;
    QTest::newRow("six, five kept") << 6 << 350;
}

void TestWelcomePage::recentListHeight()
{
    QFETCH(int, files);
    QFETCH(int, maximumHeight);
    Fixture f;
    // Attached before the files are added, so every insertion the model reports is checked for
    // consistency.
    QAbstractItemModelTester tester(f.list()->model());
    // Starting empty makes the row count follow only from the files added here.
    f.recentFiles.clear();
    for (int i = 0; i < files; ++i)
        f.recentFiles.add(f.createFile(QStringLiteral("take%1.tvcap").arg(i)));
    QCOMPARE(f.list()->model()->rowCount(), qMin(files, 5));
    QCOMPARE(f.list()->maximumHeight(), maximumHeight);
}

void TestWelcomePage::itemTexts()
{
    QTemporaryDir dir;
    // Only the last suffix is dropped from the name, so "Show cue 1.v2.tvcap" becomes "Show cue
    // 1.v2".
    const QString existing = dir.path() + QStringLiteral("/Show cue 1.v2.tvcap");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A fixed modification time makes the date text predictable.
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(12, 0)), QFileDevice::FileModificationTime));
    file.close();

    const RecordingsListDelegate::ItemTexts present = RecordingsListDelegate::itemTexts(existing);
    QCOMPARE(present.name, QStringLiteral("Show cue 1.v2"));
    QCOMPARE(present.path, existing);
    QCOMPARE(present.modified, QStringLiteral("Last modified: 2026-03-04"));

    // For a path that doesn't exist, the name still comes from the path and the date after the
    // label is left empty.
    const QString missingPath = dir.path() + QStringLiteral("/gone.tvcap");
    const RecordingsListDelegate::ItemTexts missing = RecordingsListDelegate::itemTexts(missingPath);
    QCOMPARE(missing.name, QStringLiteral("gone"));
    QCOMPARE(missing.path, missingPath);
    QCOMPARE(missing.modified, QStringLiteral("Last modified: "));

    QStyleOptionViewItem option;
    // A default option and an invalid index still give the fixed row height that recentListHeight
    // expects.
    QCOMPARE(RecordingsListDelegate().sizeHint(option, QModelIndex()).height(), 70);
}

void TestWelcomePage::openRecent_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("double click") << false;
    QTest::newRow("enter") << true;
}

void TestWelcomePage::openRecent()
{
    QFETCH(bool, byKeyboard);
    Fixture f;
    const QString older = f.createFile(QStringLiteral("older.tvcap"));
    const QString newer = f.createFile(QStringLiteral("newer.tvcap"));
    // newer is added last and listed first, so row 1 holds older, as the expected path below
    // confirms.
    f.recentFiles.add(older);
    f.recentFiles.add(newer);
    // A file removed since it was listed is still offered; opening it is the engine's to refuse.
    QVERIFY(QFile::remove(older));
    f.page->resize(1000, 700);
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));

    OpenRequests requests;
    QListView* list = f.list();
    const QModelIndex second = list->model()->index(1, 0);
    if (byKeyboard) {
        list->setCurrentIndex(second);
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        // A single click comes first, as in a real double click, then the double-click event on
        // the same point.
        const QPoint at = list->visualRect(second).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // The open request is posted to the application, so posted events are delivered before the
    // paths are read.
    QCoreApplication::sendPostedEvents();
    // The path arrives normalised and only once, whichever gesture opened it.
    QCOMPARE(requests.paths, QStringList{RecentFiles::normalisedPath(older)});
}

void TestWelcomePage::notifications_data()
{
    // Only a 200 answer from a reachable server replaces what the browser shows; a 500 answer or a
    // refused connection leaves the placeholder in place.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QStringList>("shown");
    const QStringList kept{QStringLiteral("kept")};
    QTest::newRow("three messages") << 200 << true << QStringList{"First", "Second", "Third"};
    QTest::newRow("server error") << 500 << true << kept;
    QTest::newRow("unreachable") << 200 << false << kept;
}

void TestWelcomePage::notifications()
{
    QFETCH(int, status);
    QFETCH(bool, reachable);
    QFETCH(QStringList, shown);
    LocalHttpServer server;
    server.status = status;
    server.contentType = "application/xml";
    // The message tagged 2.0.0 must not appear. The one inside the release for 1.0.2, the version
    // the fixture's settings carry, comes after the messages outside any release.
    server.responseBody = "<?xml version=\"1.0\"?><releases><message>First</message>"
                          "<message version=\"2.0.0\">Not for us</message><message>Second</message>"
                          "<release version=\"1.0.2\"><message>Third</message></release></releases>";
    QString url = server.baseUrl() + QStringLiteral("/quorvel_app_notifications.xml");
    if (!reachable) {
        // A port is taken here and released when this server leaves scope at the end of the block,
        // so connections to it are refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/quorvel_app_notifications.xml").arg(closed.serverPort());
    }
    Fixture f(url);
    QVERIFY(f.browser()->toPlainText().isEmpty());
    // Whatever is shown before the feed answers stays unless messages arrive.
    f.browser()->setMessages({QStringLiteral("kept")});
    // The answer can only arrive once the event loop runs, so attaching the spy after the page is
    // built misses nothing. The signal is awaited in the failing rows too, so it marks the end of
    // the read whatever the outcome.
    QSignalSpy read(f.checker(), &VersionChecker::releaseDataAvailable);
    QVERIFY(read.wait(10000));

    QStringList blocks;
    // Each message is its own text block, so the blocks list the messages in order.
    for (QTextBlock block = f.browser()->document()->begin(); block.isValid(); block = block.next())
        blocks.append(block.text());
    QCOMPARE(blocks, shown);
}

void TestWelcomePage::feedLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    // Only http and https links with a host leave the page, with the scheme matched regardless of
    // case. Other schemes, a relative link and an http link without a host are not opened.
    QTest::newRow("https") << "https://example.org/news" << true;
    QTest::newRow("http") << "http://example.org/" << true;
    QTest::newRow("HTTP upper case") << "HTTP://example.org/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("mailto") << "mailto:someone@example.org" << false;
    QTest::newRow("relative") << "notes.html" << false;
    QTest::newRow("http without host") << "http:/etc/passwd" << false;
}

void TestWelcomePage::feedLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    Fixture f;
    NotificationsBrowser* browser = f.browser();
    // Wrapped in markup so the browser holds an anchor, as feed messages do.
    browser->setMessages({QStringLiteral("<a href=\"%1\">more</a>").arg(link)});
    // Taken before the click so any navigation would show as a changed source.
    const QUrl source = browser->source();
    UrlRecorder desktop;
    // Emitting the signal directly drives the page's handler without a real mouse click.
    emit browser->anchorClicked(QUrl(link));
    QCOMPARE(desktop.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    // The browser itself never navigates, and loads nothing the markup names.
    QCOMPARE(browser->source(), source);
    QCOMPARE(browser->toPlainText(), QStringLiteral("more"));
    // Invalid results for images and stylesheets mean the markup can't make the browser fetch
    // anything, whatever the link's scheme.
    QVERIFY(!browser->loadResource(QTextDocument::ImageResource, QUrl(link)).isValid());
    QVERIFY(!browser->loadResource(QTextDocument::StyleSheetResource, QUrl(link)).isValid());
}

void TestWelcomePage::companionAction_data()
{
    // The action shows only for an https download page; an unset key and other schemes hide it.
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<bool>("visible");
    QTest::newRow("not set") << QString() << false;
    QTest::newRow("ftp") << "ftp://example.org/setup" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("https") << "https://example.org/download" << true;
}

void TestWelcomePage::companionAction()
{
    QFETCH(QString, downloadUrl);
    QFETCH(bool, visible);
    Fixture f(QString(), downloadUrl);
    f.page->ensurePolished();
    QAction* action = f.page->companionAction();
    QCOMPARE(action->isVisible(), visible);
    if (!visible)
        return;
    // The caption names the host of the download address.
    QCOMPARE(action->text(), QStringLiteral("Install example.org"));
    UrlRecorder desktop;
    action->trigger();
    // Triggering passes the exact address to the desktop, where this object's https handler
    // records it.
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(downloadUrl)});
}

void TestWelcomePage::logoFollowsTheme()
{
    Fixture f;
    QLabel* logo = nullptr;
    // The logo is the label that holds a pixmap; if several did, the last one found would be used.
    for (QLabel* label : f.page->findChildren<QLabel*>()) {
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            logo = label;
    }
    QVERIFY(logo);
    const QImage dark = logo->pixmap(Qt::ReturnByValue).toImage();
    // The logo must fit within 260 by 120 pixels.
    QVERIFY(dark.width() <= 260 && dark.height() <= 120);

    // Setting the style again after the theme repolishes the widgets, and the logo changes with no
    // call on the page itself. The dark pair is restored straight after, so later tests run in the
    // setup initTestCase made.
    ThemeResources::apply(ThemeResources::lightTheme());
    QApplication::setStyle(new QuorvelStyle);
    const QImage light = logo->pixmap(Qt::ReturnByValue).toImage();
    ThemeResources::apply(ThemeResources::darkTheme());
    QApplication::setStyle(new QuorvelStyle);
    QVERIFY(light != dark);
    // Switching back gives the very same image, so the logo follows the theme alone.
    QCOMPARE(logo->pixmap(Qt::ReturnByValue).toImage(), dark);
}

void TestWelcomePage::licencesButtonNamesItsDialog()
{
    Fixture f;
    f.page->ensurePolished(); // sets the texts
    QToolButton* button = f.page->findChild<QToolButton*>(QStringLiteral("hyperlinkButton"));
    QVERIFY(button);
    // The button acts through its default action, so triggering it is a click. The dialog opens as
    // a child of the page, which is how findChild reaches it.
    button->defaultAction()->trigger();
    auto* dialog = f.page->findChild<QDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    // One spelling for one thing.
    QVERIFY2(button->text().contains(dialog->windowTitle(), Qt::CaseInsensitive),
             qPrintable(button->text() + QStringLiteral(" / ") + dialog->windowTitle()));
    dialog->close();
}

void TestWelcomePage::headerKeepsApartAtMinimumWidth()
{
    Fixture f;
    // Shown, then shrunk to the smallest size the layout asks for, where the header is most
    // cramped.
    f.page->show();
    f.page->resize(f.page->minimumSizeHint());
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    QLabel* welcome = nullptr;
    QLabel* version = nullptr;
    // The two header labels are told apart by how their texts begin.
    for (QLabel* label : f.page->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Welcome to ")))
            welcome = label;
        else if (label->text().startsWith(QStringLiteral("Version ")))
            version = label;
    }
    QVERIFY(welcome && version);
    // The end of the welcome text is measured from the drawn text, not from the label, which may
    // stretch into the gap. Both points are mapped into page coordinates.
    const int welcomeEnd =
        welcome->mapTo(f.page.get(), QPoint(welcome->fontMetrics().horizontalAdvance(welcome->text()), 0))
            .x();
    const int versionStart = version->mapTo(f.page.get(), QPoint(0, 0)).x();
    // At least 20 pixels must separate the two; the gap is printed on failure.
    QVERIFY2(versionStart - welcomeEnd >= 20, qPrintable(QString::number(versionStart - welcomeEnd)));
}

void TestWelcomePage::buildInfo_data()
{
    // Expected values are the revision, date, time and year defines in that order; strings keep
    // their quotes and the year has none. Epoch 1700000000 gives 2023-11-14 22:13:20 and 0 gives
    // 1970-01-01 00:00:00, both in UTC.
    QTest::addColumn<QString>("epoch");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("reproducible") << "1700000000"
                                  << QStringList{"\"unknown\"", "\"2023-11-14\"", "\"22:13:20\"", "2023"};
    QTest::newRow("other date") << "0"
                                << QStringList{"\"unknown\"", "\"1970-01-01\"", "\"00:00:00\"", "1970"};
}

// The build writes the revision and date through this script; outside a checkout the
// revision is unknown, and SOURCE_DATE_EPOCH fixes the date and time.
void TestWelcomePage::buildInfo()
{
    QFETCH(QString, epoch);
    QFETCH(QStringList, expected);
    // An empty temporary folder serves as the source directory, so it holds no checkout.
    QTemporaryDir source;
    const QString header = source.path() + QStringLiteral("/out/buildinfo_generated.h");
    QProcess cmake;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), epoch);
    // Git stops its search for a repository at the folder above the temporary one, so an enclosing
    // checkout can't supply a revision.
    environment.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), QFileInfo(source.path()).path());
    cmake.setProcessEnvironment(environment);
    // CMAKE_PROGRAM and BUILDINFO_SCRIPT must expand to string literals for QStringLiteral. The -D
    // variables come before -P, because CMake only defines them for a script if they precede it.
    cmake.start(QStringLiteral(CMAKE_PROGRAM),
                {QStringLiteral("-DSOURCE_DIR=") + source.path(), QStringLiteral("-DOUTPUT=") + header,
                 QStringLiteral("-P"), QStringLiteral(BUILDINFO_SCRIPT)});
    // Waits up to 30 seconds, then requires a clean exit before the header is read.
    QVERIFY(cmake.waitForFinished(30000));
    QCOMPARE(cmake.exitCode(), 0);
    QFile file(header);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList names{"REVISION", "DATE", "TIME", "YEAR"};
    // Each define must appear as a whole line, with its newline; on failure the whole generated
    // header is printed.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(text.contains(QStringLiteral("#define QUORVEL_BUILD_%1 %2\n").arg(names[i], expected[i])),
                 qPrintable(text));
}

QTEST_MAIN(TestWelcomePage)
#include "tst_welcomepage.moc"
