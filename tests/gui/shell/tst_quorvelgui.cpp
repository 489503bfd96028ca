/*
 * Tests the main window and the engine behind it without the application object: each test builds
 * a Fixture with settings in a temporary folder, a TestEngine whose dialogs are scripted, built
 * pages and a session router. Tests start recordings from the random source, then check which page
 * is shown (0 with nothing open, 1 while recording, 2 the timeline), which commands are enabled,
 * the window title, and what the scripted prompts were asked and answered. Other tests call static
 * helpers directly: save name proposal, save folder, help file lookup, window geometry restore,
 * license text, the tab bar's drawing and recovery of a working folder left behind. Recording
 * tests wait with timeouts of up to 10 s because the page changes arrive through the event loop.
 */
#include "guiprompts.h"
#include "licensedialog.h"
#include "quorvelapp.h"
#include "quorvelproject.h"
#include "quorvelstyle.h"
#include "quorveltabbar.h"
#include "recentfiles.h"
#include "recoverablerecording.h"
#include "recoverydialog.h"
#include "screenscale.h"
#include "sessionevents.h"
#include "sessionrouter.h"
#include "testengine.h"
#include "timelinepage.h"
#include "timelineview.h"
#include "timelinewidget.h"
#include "timescalemodel.h"
#include "universechannelsheet.h"
#include "versionedsettings.h"
#include "windowgeometry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

// Lets the answer enum be a data column and be read with QFETCH.
Q_DECLARE_METATYPE(UserPrompts::SaveChangesAnswer)

namespace {

// Members are built in declaration order: settings before the engine that uses them, and the
// engine before prompts refers into it.
struct Fixture
{
    explicit Fixture(const QString& folder)
        : settings(VersionNumber(1, 0, 2), folder + QStringLiteral("/s.ini"), QSettings::IniFormat),
          engine(settings), prompts(engine.script())
    {
        // Without QuorvelApp's startup, the pages are built here directly.
        engine.gui()->buildPages();
        // The router QuorvelApp would make for this engine, kept for the fixture's lifetime.
        router = QuorvelApp::createSessionRouter(&engine);
    }

    bool enabled(QuorvelAppEngine::Command c) const { return engine.action(c)->isEnabled(); }

    // Records the random source for a moment and waits for the timeline page.
    bool record()
    {
        // Stops itself after 200 ms on universe 1; page 2 appears once the finished recording has
        // loaded.
        RecordingSettings s;
        s.protocol = DmxProtocol::Random;
        s.universes.set(1);
        s.stopCondition.setAfterTime(200);
        engine.startRecordingSession(s);
        return QTest::qWaitFor([this] { return engine.gui()->currentPage() == 2; }, 10000);
    }

    // Starts the random source until the user stops it and waits until records are stored.
    bool recordUntilStored()
    {
        // No stop condition: the session runs until stopped.
        RecordingSettings s;
        s.protocol = DmxProtocol::Random;
        s.universes.set(1);
        engine.startRecordingSession(s);
        // Waits for stored records rather than a page, since the session keeps running.
        return QTest::qWaitFor(
            [this] { return QuorvelProject::holdsUnsavedRecording(engine.project()->folderPath()); }, 10000);
    }

    VersionedSettings settings;
    TestEngine engine;
    // Refers into engine and is valid only as long as the fixture.
    ScriptedPrompts& prompts;
    std::unique_ptr<SessionRouter> router;
};

using Command = QuorvelAppEngine::Command;

} // namespace

class TestQuorvelGui : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void stateTable();
    void unsavedChangesQuestion_data();
    void unsavedChangesQuestion();
    void closeAsksAboutChanges();
    void closeWhileRecording_data();
    void closeWhileRecording();
    void quitWhileRecording();
    void unsavedWorkKeptOnSignal_data();
    void unsavedWorkKeptOnSignal();
    void saveProposal_data();
    void saveProposal();
    void saveFolder_data();
    void saveFolder();
    void protocolFailureReturnsToWelcome();
    void emptyRecordingOpensDialogAgain();
    void helpFile_data();
    void helpFile();
    void helpWithoutBrowser_data();
    void helpWithoutBrowser();
    void geometryRestore_data();
    void geometryRestore();
    void licenseTexts();
    void tabBar();
    void recoveryAtStart_data();
    void recoveryAtStart();
    void metadataShortcutOnTimeline_data();
    void metadataShortcutOnTimeline();

private:
    QTemporaryDir m_dir;
};

void TestQuorvelGui::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Registered once, before any test uses these types.
    registerConditionMetaTypes();
    registerDmxMetaTypes();
}

void TestQuorvelGui::stateTable()
{
    QTemporaryDir dir;
    Fixture f(dir.path());
    QuorvelGui* gui = f.engine.gui();
    // The title as the window system shows it, the modified mark applied.
    gui->ensurePolished();
    // winId forces a native window, so windowHandle() is not null and title() reads what the
    // window system is given.
    gui->winId();
    const auto title = [gui] { return gui->windowHandle()->title(); };
    // named(nullptr) gives the bare program name; named("take.tvcap*") gives "take.tvcap* - "
    // followed by the program name.
    const auto named = [](const char* document) {
        const QString program = QCoreApplication::applicationName();
        return document ? QString::fromUtf8(document) + QStringLiteral(" - ") + program : program;
    };
    // No recording.
    QCOMPARE(gui->currentPage(), 0);
    QCOMPARE(title(), named(nullptr));
    QVERIFY(!f.enabled(Command::SaveRecording));
    QVERIFY(!f.enabled(Command::ExitRecording));
    QVERIFY(f.enabled(Command::NewRecording) && f.enabled(Command::OpenRecording));

    // Recording in progress.
    RecordingSettings s;
    s.protocol = DmxProtocol::Random;
    s.universes.set(1);
    s.stopCondition.setAfterTime(300);
    f.engine.startRecordingSession(s);
    // Page 1 already on return: the switch happens inside startRecordingSession.
    QCOMPARE(gui->currentPage(), 1);
    QVERIFY(!f.enabled(Command::SaveRecording));
    QVERIFY(!f.enabled(Command::ExitRecording));

    // Loaded: the finished recording is unsaved.
    QTRY_COMPARE_WITH_TIMEOUT(gui->currentPage(), 2, 10000);
    QVERIFY(f.enabled(Command::SaveRecording));
    QVERIFY(f.enabled(Command::ExitRecording));
    QVERIFY(gui->isWindowModified());
    QCOMPARE(title(), named("Untitled recording*"));
    // The timescale spans exactly the recorded duration.
    QCOMPARE(f.engine.timescale()->length().count(), f.engine.project()->recordingDuration());

    // Saved: Save follows the unsaved-changes flag.
    f.prompts.savePath = dir.filePath(QStringLiteral("take.tvcap"));
    QVERIFY(f.engine.saveRecording());
    QVERIFY(!f.enabled(Command::SaveRecording));
    QVERIFY(!gui->isWindowModified());
    QCOMPARE(title(), named("take.tvcap"));
    // An edit makes the project dirty again, and the title shows the mark.
    f.engine.project()->setDescription(QStringLiteral("Changed"));
    QCOMPARE(title(), named("take.tvcap*"));
    // Its result is not checked; what matters is that the saved path heads the recent list in
    // normalised form.
    f.engine.saveRecording();
    QCOMPARE(f.engine.recentFiles()->paths().value(0), RecentFiles::normalisedPath(f.prompts.savePath));

    auto* timeline = qobject_cast<TimelinePage*>(gui->page(int(QuorvelAppEngine::Page::Timeline)));
    // One tab for the single recorded universe.
    QCOMPARE(timeline->universeTabs()->count(), 1);
    QVERIFY(f.engine.exitRecording());
    QCOMPARE(gui->currentPage(), 0);
    // The timeline let go of the closed recording's store.
    QCOMPARE(timeline->universeTabs()->count(), 0);
    QVERIFY(!f.enabled(Command::ExitRecording));
    QVERIFY(!f.engine.project());
    QCOMPARE(title(), named(nullptr));

    // Opened from the file: loaded and clean. The progress is the share of the file read.
    QVERIFY(f.engine.openRecording(f.prompts.savePath));
    const QList<int>& shown = f.prompts.shownPercents;
    QVERIFY(QSet<int>(shown.cbegin(), shown.cend()).size() > 2);
    QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
    QCOMPARE(shown.last(), 100);
    QCOMPARE(gui->currentPage(), 2);
    QCOMPARE(title(), named("take.tvcap"));
    QVERIFY(f.enabled(Command::ExitRecording));
    QVERIFY(!f.enabled(Command::SaveRecording));
}

void TestQuorvelGui::unsavedChangesQuestion_data()
{
    QTest::addColumn<int>("state"); // 0 no recording, 1 clean, 2 dirty
    QTest::addColumn<UserPrompts::SaveChangesAnswer>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("mayDiscard");
    QTest::addColumn<int>("questions");

    QTest::newRow("no recording") << 0 << UserPrompts::SaveChangesAnswer::Cancel << false << true << 0;
    QTest::newRow("clean") << 1 << UserPrompts::SaveChangesAnswer::Cancel << false << true << 0;
    QTest::newRow("dirty, save") << 2 << UserPrompts::SaveChangesAnswer::Save << false << true << 1;
    // A failed save counts as not safe to discard, the same as Cancel.
    QTest::newRow("dirty, save fails") << 2 << UserPrompts::SaveChangesAnswer::Save << true << false << 1;
    QTest::newRow("dirty, discard") << 2 << UserPrompts::SaveChangesAnswer::Discard << false << true << 1;
    QTest::newRow("dirty, cancel") << 2 << UserPrompts::SaveChangesAnswer::Cancel << false << false << 1;
}

void TestQuorvelGui::unsavedChangesQuestion()
{
    QFETCH(int, state);
    QFETCH(UserPrompts::SaveChangesAnswer, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, mayDiscard);
    QFETCH(int, questions);

    QTemporaryDir dir;
    Fixture f(dir.path());
    // States 1 and 2 both record; only state 1 saves, leaving state 2 dirty.
    if (state > 0) {
        QVERIFY(f.record());
        if (state == 1) {
            f.prompts.savePath = dir.filePath(QStringLiteral("clean.tvcap"));
            QVERIFY(f.engine.saveRecording());
        }
    }
    // Kept so a failed save can be shown not to add a recent entry.
    const QStringList recentBefore = f.engine.recentFiles()->paths();
    // A file where a folder should be: refused even for root.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // "file/x.tvcap" cannot be written because "file" is the blocker file, not a folder.
    f.prompts.savePath =
        saveFails ? dir.filePath(QStringLiteral("file/x.tvcap")) : dir.filePath(QStringLiteral("y.tvcap"));
    f.prompts.saveAnswer = answer;

    // Only a dirty recording asks, and questions counts the asks.
    QCOMPARE(f.engine.mayDiscardRecording(), mayDiscard);
    QCOMPARE(f.prompts.questions, questions);
    if (saveFails) {
        // Nothing lost: still open, still unsaved, not remembered, and the user was told.
        QVERIFY(f.engine.project());
        QVERIFY(f.engine.project()->isDirty());
        QVERIFY(f.engine.action(Command::SaveRecording)->isEnabled());
        QCOMPARE(f.engine.recentFiles()->paths(), recentBefore);
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].icon, UserPrompts::MessageIcon::Critical);
        QVERIFY(f.prompts.messages[0].text.contains(QStringLiteral("x.tvcap")));
        // The exit that asked does not go on.
        QVERIFY(!f.engine.exitRecording());
        // The timeline stays, with the recording still open.
        QCOMPARE(f.engine.gui()->currentPage(), 2);
    }
}

void TestQuorvelGui::closeAsksAboutChanges()
{
    QTemporaryDir dir;
    Fixture f(dir.path());
    QVERIFY(f.record());
    // Shown so close() runs through the window's close handling.
    f.engine.gui()->show();
    f.prompts.saveAnswer = UserPrompts::SaveChangesAnswer::Cancel;
    // Cancel refuses the close: window stays, recording still dirty.
    QVERIFY(!f.engine.gui()->close());
    QVERIFY(f.engine.gui()->isVisible());
    QVERIFY(f.engine.project()->isDirty());
    f.prompts.saveAnswer = UserPrompts::SaveChangesAnswer::Discard;
    QVERIFY(f.engine.gui()->close());
    // One question for each of the two close attempts.
    QCOMPARE(f.prompts.questions, 2);
}

void TestQuorvelGui::closeWhileRecording_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("cancel") << false;
    QTest::newRow("stop and keep") << true;
}

void TestQuorvelGui::closeWhileRecording()
{
    QFETCH(bool, keep);
    QTemporaryDir dir;
    Fixture f(dir.path());
    f.engine.gui()->show();
    QVERIFY(f.recordUntilStored());
    const QString folder = f.engine.project()->folderPath();
    // The reply to the stop-and-keep question; false cancels the close.
    f.prompts.stopAndKeepAnswer = keep;
    QCOMPARE(f.engine.gui()->close(), keep);
    QCOMPARE(f.prompts.stopAndKeepQuestions, 1);
    // The save question is not asked while recording.
    QCOMPARE(f.prompts.questions, 0);
    QCOMPARE(f.engine.isRecording(), !keep);
    // Cancelled: the capture goes on, so it is stopped and its timeline awaited before the fixture
    // ends.
    if (!keep) {
        QCOMPARE(f.engine.gui()->currentPage(), 1);
        f.engine.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(f.engine.gui()->currentPage(), 2, 10000);
        return;
    }
    // Closed; the stopped capture's last event does not ask for a new recording.
    QVERIFY(!f.engine.project());
    // Gives the stopped capture's last event time to arrive and prove it changes nothing.
    QTest::qWait(300);
    QCOMPARE(f.prompts.settingsRequests, 0);
    QCOMPARE(f.engine.gui()->currentPage(), 0);
    bool offered = false;
    // The kept folder is among the recordings offered for recovery.
    for (const RecoverableRecording& r : RecoverableRecording::find())
        offered = offered || r.folderPath == folder;
    QVERIFY(offered);
    // Should the program go on (a logout that was cancelled), a new recording works and
    // leaves the kept one alone.
    QVERIFY(f.record());
    QVERIFY(f.engine.project()->folderPath() != folder);
    QVERIFY(QuorvelProject::holdsUnsavedRecording(folder));
    // The kept folder is removed by the test itself.
    QVERIFY(QDir(folder).removeRecursively());
}

void TestQuorvelGui::quitWhileRecording()
{
    // Whatever ends the event loop, the application then deletes the engine.
    QTemporaryDir dir;
    QString folder;
    {
        // Destroyed with the capture running, as the application deletes the engine after its loop
        // ends.
        Fixture f(dir.path());
        QVERIFY(f.recordUntilStored());
        folder = f.engine.project()->folderPath();
    }
    // The stopped capture's event finds no engine; it must not reach the next test's.
    QCoreApplication::processEvents();
    QVERIFY(QuorvelProject::holdsUnsavedRecording(folder));
    // A separate project reads the folder the destroyed engine left behind.
    QuorvelProject recovered(false);
    QVERIFY2(recovered.recover(folder), qPrintable(recovered.lastError()));
    QVERIFY(recovered.recordingDuration() > 0);
    // Universe 1 is the one the fixture recorded.
    QVERIFY(recovered.metadata().universes.test(1));
}

void TestQuorvelGui::unsavedWorkKeptOnSignal_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("kept");
    // Columns: state before the signal, and whether the working folder with its records survives.
    QTest::newRow("recording") << "recording" << true;
    QTest::newRow("finished, never saved") << "finished" << true;
    // Its file holds the recording; the edits alone are not offered for recovery.
    QTest::newRow("saved, then edited") << "edited" << false;
}

void TestQuorvelGui::unsavedWorkKeptOnSignal()
{
    QFETCH(QString, state);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    QString folder;
    {
        Fixture f(dir.path());
        // "recording" leaves the capture running; the other rows finish a 200 ms recording.
        QVERIFY(state == QLatin1String("recording") ? f.recordUntilStored() : f.record());
        if (state == QLatin1String("edited")) {
            f.prompts.savePath = dir.filePath(QStringLiteral("saved.tvcap"));
            QVERIFY(f.engine.saveRecording());
            f.engine.project()->setDescription(QStringLiteral("Edited"));
        }
        folder = f.engine.project()->folderPath();
        // What a termination signal does before the program quits.
        f.engine.keepUnsavedWork();
        // keepUnsavedWork also stops a running capture.
        QVERIFY(!f.engine.isRecording());
    }
    // Handles events posted while the fixture was destroyed.
    QCoreApplication::processEvents();
    // Folder and records remain only where no saved file holds the recording.
    QCOMPARE(QuorvelProject::holdsUnsavedRecording(folder), kept);
    QCOMPARE(QFileInfo::exists(folder), kept);
    QDir(folder).removeRecursively();
}

void TestQuorvelGui::saveProposal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("proposed");
    // Trimmed, first line only, ':' replaced by '_', ".tvcap" added: "  Cue 12: warm-up \nsecond
    // line" becomes "Cue 12_ warm-up.tvcap".
    QTest::newRow("description") << "  Cue 12: warm-up \nsecond line"
                                 << "Cue 12_ warm-up.tvcap";
    // With no description, the start time to the minute: 20:15:42 on 13 December 2026 gives
    // "2026-12-13 20-15.tvcap".
    QTest::newRow("no description") << ""
                                    << "2026-12-13 20-15.tvcap";
}

void TestQuorvelGui::saveProposal()
{
    QFETCH(QString, typed);
    QFETCH(QString, proposed);
    QTemporaryDir dir;
    Fixture f(dir.path());
    QVERIFY(f.record());
    // A fixed start time makes the name proposed for an empty description predictable.
    f.engine.project()->setStartTime(QDateTime(QDate(2026, 12, 13), QTime(20, 15, 42)));
    // What the scripted description editor returns when asked.
    f.prompts.typedDescription = typed;
    // The chooser cancelled: nothing saved, but what was typed stays.
    QVERIFY(!f.engine.saveRecording());
    // proposedNames records each name offered to the file chooser.
    QCOMPARE(f.prompts.proposedNames, QStringList{proposed});
    QCOMPARE(f.engine.project()->metadata().description, typed);
    // The next save proposes the same, and asks again only for a description still empty.
    f.prompts.savePath = dir.filePath(QStringLiteral("chosen.tvcap"));
    QVERIFY(f.engine.saveRecording());
    QCOMPARE(f.prompts.proposedNames.value(1), proposed);
    // A typed description is asked for once; an empty one is asked again on the second save, two
    // edits in all.
    QCOMPARE(f.prompts.descriptionEdits, typed.isEmpty() ? 2 : 1);
    // Once saved, its own name.
    f.prompts.savePath.clear();
    QVERIFY(!f.engine.saveRecording());
    QCOMPARE(f.prompts.proposedNames.value(2), QStringLiteral("chosen.tvcap"));
}

void TestQuorvelGui::saveFolder_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<bool>("documents");
    QTest::addColumn<QString>("expected");
    // Columns: whether the remembered folder exists, whether Documents exists, and which folder
    // under the temporary home is expected.
    QTest::newRow("remembered folder") << true << true << "remembered";
    QTest::newRow("remembered folder gone") << false << true << "Documents";
    // Neither folder: the home folder itself.
    QTest::newRow("no documents folder") << false << false << "";
}

void TestQuorvelGui::saveFolder()
{
    QFETCH(bool, remembered);
    QFETCH(bool, documents);
    QFETCH(QString, expected);
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    if (remembered)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("remembered")));
    if (documents)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QString folder = GuiPrompts::saveFolder(home.filePath(QStringLiteral("remembered")));
    // HOME is put back before the comparison, so a failed QCOMPARE leaves it unchanged.
    qputenv("HOME", previousHome);
    // Compared as folders rather than as strings.
    QCOMPARE(QDir(folder), QDir(expected.isEmpty() ? home.path() : home.filePath(expected)));
}

void TestQuorvelGui::protocolFailureReturnsToWelcome()
{
    QTemporaryDir dir;
    Fixture f(dir.path());
    // The reason passed in is appended to a fixed opening text.
    f.engine.failedToStartProtocol(QStringLiteral("The interface has no IPv4 address."));
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages[0].title, QStringLiteral("Failed to start the recording"));
    QVERIFY(f.prompts.messages[0].text.startsWith(QStringLiteral("Unable to create a socket")));
    QVERIFY(f.prompts.messages[0].text.endsWith(QStringLiteral("The interface has no IPv4 address.")));
    // Back to page 0 with nothing open.
    QCOMPARE(f.engine.gui()->currentPage(), 0);
    QVERIFY(!f.engine.project());
}

void TestQuorvelGui::emptyRecordingOpensDialogAgain()
{
    QTemporaryDir dir;
    Fixture f(dir.path());
    // What a capture stopped before anything was stored, or after a failure closed the
    // recording, posts last.
    f.engine.gui()->setPage(1);
    postSessionEvent(new StoppedRecordingEvent(0));
    // QTRY because the event is posted and handled later; with nothing open the engine asks for
    // new settings.
    QTRY_COMPARE(f.prompts.settingsRequests, 1);
    QCOMPARE(f.engine.gui()->currentPage(), 0);
    QVERIFY(!f.engine.project());
    QVERIFY(!f.engine.action(Command::ExitRecording)->isEnabled());
}

void TestQuorvelGui::helpFile_data()
{
    QTest::addColumn<QString>("placedIn"); // relative to the program folder "bin"; empty: nowhere
    QTest::newRow("beside the program") << QStringLiteral("bin/help");
    QTest::newRow("one folder up") << QStringLiteral("help");
    QTest::newRow("installed data") << QStringLiteral("share/quorvel/help");
    QTest::newRow("missing") << QString();
}

void TestQuorvelGui::helpFile()
{
    QFETCH(QString, placedIn);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    QString expected;
    if (!placedIn.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkpath(placedIn));
        // The help page name looked for in each candidate folder.
        expected = dir.filePath(placedIn + QStringLiteral("/Quorvel Help.htm"));
        QFile file(expected);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Empty when no candidate folder holds the file.
    QCOMPARE(QuorvelAppEngine::helpFilePath(dir.filePath(QStringLiteral("bin"))), expected);
}

void TestQuorvelGui::helpWithoutBrowser_data()
{
    QTest::addColumn<bool>("browser");
    QTest::newRow("a browser shows it") << true;
    QTest::newRow("no browser") << false;
}

void TestQuorvelGui::helpWithoutBrowser()
{
    QFETCH(bool, browser);
    // The page is looked for beside the program, here the test.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/help");
    const QString page = folder + QStringLiteral("/Quorvel Help.htm");
    // Only a page this test made is removed afterwards.
    const bool made = !QFileInfo::exists(page);
    if (made) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The guard removes it even when a check fails and the test returns early.
    auto removal = qScopeGuard([&] {
        if (made)
            QDir(folder).removeRecursively();
    });
    QTemporaryDir dir;
    Fixture f(dir.path());
    f.prompts.browserShowsHelp = browser;
    f.engine.action(Command::Help)->trigger();
    // helpOpened records the absolute path handed to the browser.
    QCOMPARE(f.prompts.helpOpened, QStringList{QFileInfo(page).absoluteFilePath()});
    QCOMPARE(f.prompts.messages.size(), browser ? 0 : 1);
    // Without a browser, the message names the same path, so the user can open it by hand.
    if (!browser)
        QVERIFY2(f.prompts.messages[0].text.contains(QFileInfo(page).absoluteFilePath()),
                 qPrintable(f.prompts.messages[0].text));
}

void TestQuorvelGui::geometryRestore_data()
{
    QTest::addColumn<QPoint>("savedPosition");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("centred");
    QTest::newRow("on screen") << QPoint(20, 30) << false << false;
    // Far off every screen: the window is centred on the primary screen instead.
    QTest::newRow("off screen") << QPoint(-20000, 15000) << false << true;
    QTest::newRow("maximised") << QPoint(20, 30) << true << false;
}

void TestQuorvelGui::geometryRestore()
{
    QFETCH(QPoint, savedPosition);
    QFETCH(bool, maximised);
    QFETCH(bool, centred);
    QTemporaryDir dir;
    VersionedSettings settings(VersionNumber(1, 0, 2), dir.filePath(QStringLiteral("g.ini")),
                               QSettings::IniFormat);
    // Window keys live under this group, named after the window.
    const QString group = WindowGeometry::group(QStringLiteral("QuorvelGui"));
    QCOMPARE(group, QStringLiteral("Geometry/QuorvelGui/"));
    settings.setValue(group + QStringLiteral("Position"), savedPosition);
    settings.setValue(group + QStringLiteral("Size"), QSize(300, 200));
    settings.setValue(group + QStringLiteral("Maximised"), maximised);

    QWidget window;
    // The saved size wins over the 640x480 rectangle passed in.
    WindowGeometry::restore(&window, QStringLiteral("QuorvelGui"), QRect(0, 0, 640, 480), settings);
    QCOMPARE(window.size(), QSize(300, 200));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    if (centred)
        QCOMPARE(window.geometry().center(), screenCentre);
    else
        QCOMPARE(window.pos(), savedPosition);
    QCOMPARE(window.isMaximized(), maximised);
}

void TestQuorvelGui::licenseTexts()
{
    const QString text = LicenseDialog::licenseText();
    // Our agreement first, then the notices collected from the linked libraries' packages.
    const int agreement = text.indexOf(QStringLiteral("End-User Licence Agreement"));
    const int others = text.indexOf(QStringLiteral("Other licenses"));
    QVERIFY(agreement >= 0);
    QVERIFY(others > agreement);
    QVERIFY(text.contains(
        QStringLiteral("Portions of the software are covered under the following licenses : ")));
    // Each package name appears after the "Other licenses" heading.
    for (const char* package : {"libqt5core5a", "libarchive13", "zlib1g", "fonts-noto-core"})
        QVERIFY2(text.indexOf(QLatin1String(package)) > others, package);

    LicenseDialog dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Licenses"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    // Closing through its action rejects the dialog and hides it.
    dialog.closeAction()->trigger();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestQuorvelGui::tabBar()
{
    QuorvelTabBar bar;
    bar.addTab(QStringLiteral("Universe 1"));
    // The same label on every tab, so widths differ only by position.
    bar.addTab(QStringLiteral("Universe 1"));
    bar.addTab(QStringLiteral("Universe 1"));
    bar.setCurrentIndex(1);
    bar.resize(bar.sizeHint());
    // The first tab is wider by the inset of the rounded strip; the bar adds the bottom strip.
    QCOMPARE(bar.tabRect(0).width(), bar.tabRect(1).width() + ScreenScale::scaled(3));
    QCOMPARE(bar.sizeHint().height(), bar.tabRect(0).height() + ScreenScale::scaled(5));

    // Checks three pixels: two below the top of the current and of an inactive tab, and the
    // bottom-right corner, part of the bottom strip in the current tab's colour.
    const QImage image = bar.grab().toImage();
    const auto colour = [&image](int x, int y) { return image.pixelColor(x, y).rgb(); };
    using Role = QuorvelStyle::ColourRole;
    const QRect current = bar.tabRect(1);
    QCOMPARE(colour(current.center().x(), current.top() + 2),
             QuorvelStyle::colour(Role::TabBarCurrentTab).rgb());
    QCOMPARE(colour(bar.tabRect(2).center().x(), bar.tabRect(2).top() + 2),
             QuorvelStyle::colour(Role::TabBarInactiveTab).rgb());
    QCOMPARE(colour(bar.width() - 1, bar.height() - 1), QuorvelStyle::colour(Role::TabBarCurrentTab).rgb());
}

void TestQuorvelGui::recoveryAtStart_data()
{
    QTest::addColumn<bool>("recover");
    QTest::newRow("recover") << true;
    QTest::newRow("discard") << false;
}

void TestQuorvelGui::recoveryAtStart()
{
    // What a killed recorder leaves: its folder with the mark, the metadata and a stream.
    QFETCH(bool, recover);
    // Emptied first, so this is the only folder offered.
    const QString root = QuorvelProject::workingFoldersRoot();
    QDir(root).removeRecursively();
    const QString folder = root + QUuid::createUuid().toString();
    QVERIFY(QDir().mkpath(folder + "/recording"));
    // A stream under "recording"; its records give the 1500 duration checked below.
    QFile stream(folder + "/recording/4");
    QVERIFY(stream.open(QIODevice::WriteOnly));
    stream.write("0\n0102\n1500000000\n0304\n");
    stream.close();
    // The mark that makes the folder count as an unsaved recording.
    QFile marker(folder + "/.unsaved");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QFile metadata(folder + "/metadata");
    QVERIFY(metadata.open(QIODevice::WriteOnly));
    metadata.write(R"({"protocol":"Art-Net","description":"Cue 12"})");
    metadata.close();

    QTemporaryDir dir;
    Fixture f(dir.path());
    // First member the folder to open, second the folders to discard.
    f.prompts.recoveryAnswer =
        recover ? UserPrompts::RecoveryChoice{folder, {}} : UserPrompts::RecoveryChoice{QString(), {folder}};
    f.engine.offerRecovery();
    QCOMPARE(f.prompts.recoveryOffered.size(), 1);
    QCOMPARE(f.prompts.recoveryOffered.at(0).metadata.description, QString("Cue 12"));
    // The description shown in the dialog includes "Art-Net 0/0/4", from the metadata's protocol
    // and the stream file.
    QCOMPARE(RecoveryDialog::describe(f.prompts.recoveryOffered.at(0)).contains("Art-Net 0/0/4"), true);
    if (recover) {
        // Open, unsaved and without a path: Save asks for a name.
        QCOMPARE(f.engine.gui()->currentPage(), 2);
        QVERIFY(f.engine.project()->isDirty());
        QVERIFY(f.engine.project()->filePath().isEmpty());
        QCOMPARE(f.engine.project()->recordingDuration(), qint64(1500));
        QVERIFY(f.enabled(Command::SaveRecording));
        // The opened recording still uses its working folder.
        QVERIFY(QFileInfo::exists(folder));
    } else {
        QCOMPARE(f.engine.gui()->currentPage(), 0);
        // Discarding removes the folder.
        QVERIFY(!QFileInfo::exists(folder));
    }
    f.prompts.recoveryOffered.clear();
    f.prompts.recoveryAnswer = {};
    // Leaves no working folders for other tests.
    QDir(root).removeRecursively();
}

void TestQuorvelGui::metadataShortcutOnTimeline_data()
{
    // Where the keyboard focus is when Ctrl+M is pressed, and whether a modal dialog
    // (as the file chooser or a message) came and went first.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("dialogFirst");
    QTest::newRow("window") << "window" << false;
    QTest::newRow("channel grid") << "channel grid" << false;
    QTest::newRow("universe tabs") << "universe tabs" << false;
    QTest::newRow("timeline") << "timeline" << false;
    QTest::newRow("after a modal dialog") << "window" << true;
}

void TestQuorvelGui::metadataShortcutOnTimeline()
{
    QFETCH(QString, focus);
    QFETCH(bool, dialogFirst);
    QTemporaryDir dir;
    Fixture f(dir.path());
    QuorvelGui* gui = f.engine.gui();
    gui->show();
    // Waits until the window is active, as the shortcut needs.
    QVERIFY(QTest::qWaitForWindowActive(gui));
    QVERIFY(f.record());
    auto* page = qobject_cast<TimelinePage*>(gui->page(int(QuorvelAppEngine::Page::Timeline)));
    QVERIFY(page);
    if (dialogFirst) {
        // A modal child of the main window, shown and then accepted.
        QDialog dialog(gui);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.accept();
        // Active again within one pass of the event loop, before the next key arrives.
        QCoreApplication::processEvents();
    }
    // The main window must be active again before the key is sent.
    QCOMPARE(QApplication::activeWindow(), gui);
    const QHash<QString, QWidget*> targets{{"window", gui},
                                           {"channel grid", page->channelSheet()},
                                           {"universe tabs", page->universeTabs()},
                                           {"timeline", page->timelineView()->timelineWidget()}};
    QWidget* target = targets.value(focus);
    // Focus set from code, on the widget picked by the data row.
    target->setFocus(Qt::OtherFocusReason);
    QVERIFY(f.engine.project()->metadata().description.isEmpty());

    // The scripted editor writes its description.
    QTest::keyClick(target, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(f.engine.project()->metadata().description, QStringLiteral("Scripted"));
}

// QTEST_MAIN creates the QApplication the widgets need, then runs the slots in order.
QTEST_MAIN(TestQuorvelGui)
#include "tst_quorvelgui.moc"
