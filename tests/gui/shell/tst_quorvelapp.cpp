/*
 * Runs the real application object, started as if from "-d" and a missing file, and checks it from
 * inside while its event loop runs: startup order, argument parsing, the single-instance lock,
 * theme switching, a file handed over by a later start, and the reaction to SIGTERM. main creates
 * the temporary folder, points g_dir at it and builds TestApp before any test runs;
 * TestApp::createEngine puts the settings there and returns a TestEngine, whose scripted prompts
 * the tests drive. The instance key is built from the process id both in main and in instanceKey,
 * so the tests reach the lock this process holds. The data-driven rows of fileHandedOver share one
 * saved file, and terminationSignalKeepsRecording must run last because the quit it causes ends
 * the event loops started after it.
 */
#include "developermode.h"
#include "quorvelapp.h"
#include "quorvelpreferences.h"
#include "quorvelproject.h"
#include "singleinstance.h"
#include "testengine.h"
#include "versionedsettings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points at the QTemporaryDir in main, which is declared before the application and so outlives
// it; set before createEngine can run.
QTemporaryDir* g_dir = nullptr;

// The recorder's application object with the scripted engine over its own settings.
class TestApp : public QuorvelApp
{
public:
    using QuorvelApp::QuorvelApp;
    // The cast holds because createEngine below returns a TestEngine.
    TestEngine* testEngine() const { return static_cast<TestEngine*>(engine()); }

protected:
    // Each engine gets settings in app.ini inside the temporary folder, held by this object for as
    // long as the app lives.
    std::unique_ptr<QuorvelAppEngine> createEngine() override
    {
        m_settings = std::make_unique<VersionedSettings>(VersionNumber(1, 0, 2), g_dir->filePath("app.ini"),
                                                         QSettings::IniFormat);
        return std::make_unique<TestEngine>(*m_settings);
    }

private:
    std::unique_ptr<VersionedSettings> m_settings;
};

TestApp* app()
{
    // qApp is the TestApp built in main.
    return static_cast<TestApp*>(qApp);
}

QString instanceKey()
{
    // The same string main passes to TestApp, so tests address the key the running instance holds;
    // the pid keeps parallel runs apart.
    return QStringLiteral("QuorvelTest-%1").arg(QCoreApplication::applicationPid());
}

// A stopAfterMs of zero or less sets no stop condition, leaving the session to be stopped by the
// test.
RecordingSettings randomSettings(qint64 stopAfterMs)
{
    RecordingSettings settings;
    settings.protocol = DmxProtocol::Random;
    settings.universes.set(2);
    if (stopAfterMs > 0)
        settings.stopCondition.setAfterTime(stopAfterMs);
    return settings;
}

// A later start of the program: on its own thread, while this one receives.
bool handOver(const QString& path)
{
    // -1 means the worker has not finished; it writes 1 or 0. qWaitFor keeps this thread's event
    // loop turning meanwhile, which this process needs because it is the receiving instance.
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> start(
        QThread::create([&result, path] { result = SingleInstance::handOver(instanceKey(), path) ? 1 : 0; }));
    start->start();
    // The wait's own result is not used: start->wait() then blocks until the thread ends, so
    // result is final when read, even after a timeout.
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&result] { return result.load() >= 0; }, 10000);
    start->wait();
    return result.load() == 1;
}

} // namespace

class TestQuorvelApp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startupOrder();
    void arguments_data();
    void arguments();
    void secondInstanceRefused();
    void lockOfKilledProcessTakenOver();
    void themeToggle();
    void fileHandedOver_data();
    void fileHandedOver();
    // Last: the quit it causes ends every event loop started after it.
    void terminationSignalKeepsRecording();
};

void TestQuorvelApp::startupOrder()
{
    // Launched with "-d" and a file that does not exist: the window is built and shown
    // before the open fails and says so.
    QTRY_VERIFY(app()->engine());
    // Exactly one message: the failed open of missing.tvcap from main's command line.
    TestEngine* engine = app()->testEngine();
    QTRY_COMPARE(engine->script().messages.size(), 1);
    QCOMPARE(engine->script().messages[0].title, QStringLiteral("Open File"));
    // windowShown was captured when the prompt ran, so true means the window was visible before
    // the error appeared.
    QVERIFY(engine->script().messages[0].windowShown);
    QCOMPARE(engine->gui()->currentPage(), 0);
    QVERIFY(DeveloperMode::isEnabled());
}

void TestQuorvelApp::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("developer");
    QTest::addColumn<QString>("file");
    // Columns: full command line, expected developer mode, expected file. Only the first argument
    // after the program name is taken as the file, so "b.tvcap" is never chosen and an empty first
    // argument gives no file.
    QTest::newRow("none") << QStringList{"quorvel"} << false << QString();
    QTest::newRow("short") << QStringList{"quorvel", "-d"} << true << QString();
    QTest::newRow("long") << QStringList{"quorvel", "--developer"} << true << QString();
    QTest::newRow("file") << QStringList{"quorvel", "a.tvcap", "b.tvcap"} << false
                          << QStringLiteral("a.tvcap");
    QTest::newRow("empty first") << QStringList{"quorvel", "", "b.tvcap"} << false << QString();
}

void TestQuorvelApp::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, developer);
    QFETCH(QString, file);
    // parseArguments is static and leaves the running application untouched.
    const QuorvelApp::StartOptions options = QuorvelApp::parseArguments(args);
    QCOMPARE(options.developerMode, developer);
    QCOMPARE(options.fileToOpen, file);
}

void TestQuorvelApp::secondInstanceRefused()
{
    // This process holds the key it started with.
    QVERIFY(app()->isOnlyInstance());
    // Attaching with the key this process already holds fails.
    SingleInstance second(instanceKey());
    QVERIFY(!second.isAttached());
    // With no one listening the later start says so itself.
    QVERIFY(
        !SingleInstance::handOver(instanceKey() + QStringLiteral("-none"), QStringLiteral("/a.tvcap"), 1000));
}

void TestQuorvelApp::lockOfKilledProcessTakenOver()
{
    // A suffix keeps this lock apart from the running app's own key.
    const QString key = instanceKey() + QStringLiteral("-killed");
    // The child only takes the lock and dies; it never returns into the test framework.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        SingleInstance held(key);
        // Killed while holding it: no destructor runs, the lock file stays.
        if (held.isAttached())
            raise(SIGKILL);
        // Reached only if attaching failed; _exit skips destructors and exit handlers, and the
        // parent then sees a normal exit and WIFSIGNALED fails.
        _exit(1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    // The dead holder's lock file is still there, yet the next attach below succeeds.
    QVERIFY(QFileInfo::exists(SingleInstance::lockPath(key)));
    SingleInstance next(key);
    QVERIFY(next.isAttached());
}

void TestQuorvelApp::themeToggle()
{
    QTRY_VERIFY(app()->engine());
    QuorvelAppEngine* engine = app()->engine();
    // Theme folder first, then the common root, so a file absent from the theme resolves to the
    // shared copy.
    const QStringList dark{":/dark", ":/"};
    const QStringList light{":/light", ":/"};
    // The application starts in the dark theme.
    QCOMPARE(QDir::searchPaths("tvrn"), dark);
    // A theme folder holds only what differs: the rest comes from the common resources.
    QCOMPARE(QFileInfo("tvrn:/icons/help_normal.svg").absoluteFilePath(),
             QStringLiteral(":/icons/help_normal.svg"));
    QCOMPARE(QFileInfo("tvrn:/icons/help_disabled.svg").absoluteFilePath(),
             QStringLiteral(":/dark/icons/help_disabled.svg"));

    // Style and icon cache key taken before the toggle to prove both are rebuilt, not just the
    // search path.
    const QStyle* firstStyle = QApplication::style();
    const qint64 firstIcon = engine->action(QuorvelAppEngine::Command::Help)->icon().cacheKey();
    engine->themeAction()->trigger();
    QCOMPARE(engine->preferences()->theme(), QStringLiteral("light"));
    QCOMPARE(QDir::searchPaths("tvrn"), light);
    QCOMPARE(QFileInfo("tvrn:/icons/help_disabled.svg").absoluteFilePath(),
             QStringLiteral(":/light/icons/help_disabled.svg"));
    QVERIFY(QApplication::style() != firstStyle);
    QVERIFY(engine->action(QuorvelAppEngine::Command::Help)->icon().cacheKey() != firstIcon);

    // The second trigger returns to dark, so later tests see the starting theme.
    engine->themeAction()->trigger();
    QCOMPARE(engine->preferences()->theme(), QStringLiteral("dark"));
    QCOMPARE(QDir::searchPaths("tvrn"), dark);
}

void TestQuorvelApp::fileHandedOver_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("opened");
    // Columns: what is open when the path arrives, and whether the handed file gets opened.
    QTest::newRow("nothing open") << "none" << true;
    QTest::newRow("unsaved recording, save discarded") << "unsaved discard" << true;
    QTest::newRow("unsaved recording, cancelled") << "unsaved cancel" << false;
    QTest::newRow("recording") << "recording" << false;
}

void TestQuorvelApp::fileHandedOver()
{
    QFETCH(QString, state);
    QFETCH(bool, opened);
    QTRY_VERIFY(app()->engine());
    TestEngine* engine = app()->testEngine();
    // One file for all rows; whichever row runs first with no file records, saves and closes it,
    // and later rows reuse it.
    const QString file = g_dir->filePath(QStringLiteral("handed.tvcap"));
    // Records 200 ms of random data on two universes and waits up to 10 s for page 2, the
    // timeline.
    const auto recordFinished = [engine] {
        engine->startRecordingSession(randomSettings(200));
        return QTest::qWaitFor([engine] { return engine->gui()->currentPage() == 2; }, 10000);
    };
    if (!QFileInfo::exists(file)) {
        QVERIFY(recordFinished());
        engine->script().savePath = file;
        QVERIFY(engine->saveRecording());
        // Closing leaves nothing open, the starting point the "none" row expects.
        QVERIFY(engine->exitRecording());
    }

    // Unsaved rows leave a finished, never-saved recording, so the open must ask the save
    // question.
    if (state.startsWith(QLatin1String("unsaved")))
        QVERIFY(recordFinished());
    if (state == QLatin1String("recording"))
        engine->startRecordingSession(randomSettings(0));
    // Discard lets the open go ahead; Cancel keeps the unsaved recording open.
    engine->script().saveAnswer = state.endsWith(QLatin1String("discard"))
                                      ? UserPrompts::SaveChangesAnswer::Discard
                                      : UserPrompts::SaveChangesAnswer::Cancel;
    // Counts taken now so only what the hand-over causes is compared below.
    const int questions = engine->script().questions;
    const int messages = engine->script().messages.size();

    // The other start is done once this one has the path; the open follows here.
    QVERIFY(handOver(file));
    // QTRY because the open happens later on this thread's event loop.
    if (opened) {
        QTRY_COMPARE(engine->project() ? engine->project()->filePath() : QString(), file);
        QCOMPARE(engine->gui()->currentPage(), 2);
    } else {
        // Waits long enough that an open which wrongly went ahead would show up.
        QTest::qWait(500);
        // The recording that stayed open never had a file path.
        QVERIFY(engine->project()->filePath().isEmpty());
    }
    // Only unsaved rows ask; the recording row is refused with one message instead.
    QCOMPARE(engine->script().questions - questions, state.startsWith(QLatin1String("unsaved")) ? 1 : 0);
    QCOMPARE(engine->script().messages.size() - messages, state == QLatin1String("recording") ? 1 : 0);
    // Stops the running session and waits for its timeline so exitRecording below has a finished
    // recording to close.
    if (state == QLatin1String("recording")) {
        QVERIFY(engine->isRecording());
        engine->stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(engine->gui()->currentPage(), 2, 10000);
    }
    // Discard so the closing exit never stops at the question and the next row starts with nothing
    // open.
    engine->script().saveAnswer = UserPrompts::SaveChangesAnswer::Discard;
    QVERIFY(engine->exitRecording());
}

void TestQuorvelApp::terminationSignalKeepsRecording()
{
    QTRY_VERIFY(app()->engine());
    TestEngine* engine = app()->testEngine();
    // No stop time, so the capture is still running when the signal arrives.
    engine->startRecordingSession(randomSettings(0));
    const QString folder = engine->project()->folderPath();
    // Waits until records are on disk, so there is something to keep.
    QTRY_VERIFY_WITH_TIMEOUT(QuorvelProject::holdsUnsavedRecording(folder), 10000);
    QVERIFY(engine->isRecording());
    // As a service manager or a logout ends the program: stopped, kept, and not held.
    QVERIFY(::raise(SIGTERM) == 0);
    // QTRY lets the event loop run until the signal's effect is visible.
    QTRY_VERIFY(!engine->isRecording());
    QVERIFY(QuorvelProject::holdsUnsavedRecording(folder));
    // No live process holds the folder any more, though its records remain.
    QVERIFY(!WorkingFolder::isHeldByLiveProcess(folder));
    // The kept folder is removed by hand, as the test's own cleanup.
    QDir(folder).removeRecursively();
}

int main(int argc, char** argv)
{
    // Test mode moves QStandardPaths locations away from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    g_dir = &dir;
    // INI and native settings both go under the temporary folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("native"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("native"));
    // The recorder's own command line: developer mode and a file to open.
    QByteArray program(argv[0]);
    QByteArray developer("-d");
    QByteArray file = dir.filePath("missing.tvcap").toLocal8Bit();
    // The QByteArrays own the strings and live until main returns, as QApplication needs its argv
    // to stay valid; the array ends with nullptr.
    char* appArgs[] = {program.data(), developer.data(), file.data(), nullptr};
    // Counts the three arguments, not the terminating null.
    int appArgc = 3;
    // The key equals instanceKey(), since getpid and applicationPid give the same id.
    TestApp application(appArgc, appArgs, QStringLiteral("QuorvelTest-%1").arg(getpid()));
    TestQuorvelApp test;
    // QTest gets the real command line, so test-selection options are unaffected by the
    // application's made-up one.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quorvelapp.moc"
