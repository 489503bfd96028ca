/*
 * Qt Test suite for the recording page. Most cases build a bare page and post session events to it
 * directly, then check its state, the main, secondary, elapsed, remaining and warning labels, the
 * counters and the grid of universe indicators. The last few cases run a TestEngine with the
 * session router, trigger New Recording and Stop, and inspect the project, recent files and
 * messages. TestPage counts maximum-length messages instead of showing them. ShortTakes points
 * HOME at a temporary folder and sets a recording limit in milliseconds, so consecutive takes end
 * quickly inside that folder. The engine cases create ShortTakes before the settings and the
 * engine.
 */
#include "../shell/testengine.h"
#include "countingvalue.h"
#include "networkdetailspanel.h"
#include "quorvelapp.h"
#include "quorvelproject.h"
#include "recentfiles.h"
#include "recordingpage.h"
#include "sessionevents.h"
#include "sessionrouter.h"
#include "universeactivitywidget.h"
#include "universeblobwidget.h"
#include "versionedsettings.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The page with the maximum-length message counted instead of shown.
class TestPage : public RecordingPage
{
public:
    using RecordingPage::RecordingPage;
    // Raised only by the override below; maximumLengthMessage compares it with the expected number
    // of messages for each row.
    int maximumLengthMessages = 0;

protected:
    // Replaces the page's own message with a count, so a test can read how many times the page
    // chose to show it.
    void showMaximumLengthMessage() override { ++maximumLengthMessages; }
};

// Hands a session event to the page alone, as the application's router does.
bool post(RecordingPage* page, QEvent* event)
{
    // Callers pass freshly allocated events. This takes ownership so each event is deleted after
    // dispatch, whether or not the page handled it.
    const std::unique_ptr<QEvent> owned(event);
    return dispatchSessionEvent(event, page);
}

// Sets only the protocol and the universe bits. An empty list leaves no universe set, and the
// start and stop conditions keep their defaults, which the user-stop rows rely on.
RecordingSettings settingsFor(DmxProtocol protocol, std::initializer_list<int> universes)
{
    RecordingSettings s;
    s.protocol = protocol;
    for (int u : universes)
        s.universes.set(u);
    return s;
}

// Initiates a session and then starts it, in that order, and returns the secondary text seen right
// after the start.
QString secondaryAfterStart(TestPage& page, const RecordingSettings& s)
{
    post(&page, new InitiatedRecordingSessionEvent(s));
    post(&page, new StartedRecordingEvent(QDateTime::currentDateTime()));
    return page.secondaryLabel()->text();
}

// Takes of limitMs each, saved into a home folder (and so a documents folder) of the test's
// own; the working folders go there too.
struct ShortTakes
{
    // The old HOME and XDG_CONFIG_HOME are read in the initializer list, before the body changes
    // them, so the destructor can put them back.
    explicit ShortTakes(const QByteArray& limitMs)
        : home(qgetenv("HOME")), configHome(qgetenv("XDG_CONFIG_HOME"))
    {
        // With XDG_CONFIG_HOME unset, the XDG config location falls back to the new HOME as well.
        // The engine tests check that the documents folder now lies inside the temporary folder.
        qputenv("HOME", dir.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        // Maximum take length in milliseconds, given as text, e.g. "800" in takesThroughEngine.
        qputenv("QUORVEL_RECORDING_LIMIT_MS", limitMs);
    }
    // XDG_CONFIG_HOME is restored only if it held a non-empty value, so a variable that was set
    // but empty stays unset. The temporary folder is removed after this body, once the old HOME is
    // back.
    ~ShortTakes()
    {
        qunsetenv("QUORVEL_RECORDING_LIMIT_MS");
        qputenv("HOME", home);
        if (!configHome.isEmpty())
            qputenv("XDG_CONFIG_HOME", configHome);
    }
    QTemporaryDir dir;
    const QByteArray home;
    const QByteArray configHome;
};

// Random source on universes 0 and 1, recorded as consecutive takes; both engine take tests use
// it.
RecordingSettings inTakes()
{
    RecordingSettings takes = settingsFor(DmxProtocol::Random, {0, 1});
    takes.takes = TakeMode::Consecutive;
    return takes;
}

} // namespace

// QtTest runs the private slots in declaration order, and each *_data slot feeds rows to the slot
// with the same name.
class TestRecordingPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void waitingTexts_data();
    void waitingTexts();
    void recordingTexts_data();
    void recordingTexts();
    void triggerValueOnlyForWatchedUniverse();
    void warningsUntilTheSessionEnds_data();
    void warningsUntilTheSessionEnds();
    void countdownRoundsUp();
    void maximumLengthMessage_data();
    void maximumLengthMessage();
    void activityGrid_data();
    void activityGrid();
    void indicatorsFitThePage_data();
    void indicatorsFitThePage();
    void blobFades();
    void newRecordStopThroughEngine();
    void remainingTime_data();
    void remainingTime();
    void takesThroughEngine();
    void crashRecoveryLossThroughEngine();
};

void TestRecordingPage::initTestCase()
{
    // Test mode keeps standard locations away from the user's own. The condition and DMX meta
    // types are registered once, before any case runs.
    QStandardPaths::setTestModeEnabled(true);
    registerConditionMetaTypes();
    registerDmxMetaTypes();
}

void TestRecordingPage::waitingTexts_data()
{
    QTest::addColumn<DmxProtocol>("protocol");
    QTest::addColumn<int>("op"); // ChannelValueOperator
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("secondary");
    // Universe index 18 reads "0/1/2 (18)" under Art-Net but "19" under sACN. Channel index 4 is
    // shown as channel 5, and the operator adds ">" or "<" in front of the value, while EqualTo
    // adds nothing.
    QTest::newRow("Art-Net above") << DmxProtocol::ArtNet << int(ChannelValueOperator::GreaterThan)
                                   << "Waiting for > 100 on channel 5 of universe 0/1/2 (18)"
                                   << "No data is being received on universe 0/1/2 (18)";
    QTest::newRow("sACN equal") << DmxProtocol::Sacn << int(ChannelValueOperator::EqualTo)
                                << "Waiting for 100 on channel 5 of universe 19"
                                << "No data is being received on universe 19";
    QTest::newRow("sACN below") << DmxProtocol::Sacn << int(ChannelValueOperator::LessThan)
                                << "Waiting for < 100 on channel 5 of universe 19"
                                << "No data is being received on universe 19";
}

void TestRecordingPage::waitingTexts()
{
    QFETCH(DmxProtocol, protocol);
    QFETCH(int, op);
    QFETCH(QString, main);
    QFETCH(QString, secondary);
    TestPage page(nullptr);
    RecordingSettings s = settingsFor(protocol, {18});
    // Channel and universe are zero-based in the settings and one-based in the text: (18, 4)
    // becomes channel 5 of universe 19 for sACN.
    s.startCondition.setChannelValue(18, 4, 100, ChannelValueOperator(op));
    post(&page, new InitiatedRecordingSessionEvent(s));
    QCOMPARE(page.state(), RecordingPage::State::Waiting);
    QCOMPARE(page.mainLabel()->text(), main);
    QCOMPARE(page.secondaryLabel()->text(), secondary);
    // No recording has started yet, so the elapsed label stays at zero.
    QCOMPARE(page.elapsedLabel()->text(), QStringLiteral("00:00:00"));
}

void TestRecordingPage::recordingTexts_data()
{
    QTest::addColumn<int>("stopKind");
    QTest::addColumn<int>("stopUniverse");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("secondary");
    const int user = int(ConditionType::WaitingUserStop);
    const int channel = int(ConditionType::ChannelValue);
    const int timed = int(ConditionType::AfterTime);
    // The universe column is ignored for user and timed stops. With a stop on universe 2, where
    // the start also watches, the value 7 received before the start is shown. On universe 4 no
    // trigger data came, so the text says so. A 1500 ms stop reads "2 seconds", rounded up.
    QTest::newRow("user stop") << user << 0 << "Recording..."
                               << "Press Stop to finish recording";
    QTest::newRow("channel on the start universe")
        << channel << 2 << "Recording until channel 3 of universe 3 is < 10"
        << "The current value is 7";
    QTest::newRow("channel on another universe")
        << channel << 4 << "Recording until channel 3 of universe 5 is < 10"
        << "No data is being received on universe 5";
    QTest::newRow("elapsed time") << timed << 0 << "Recording..."
                                  << "Stopping in 2 seconds";
}

void TestRecordingPage::recordingTexts()
{
    QFETCH(int, stopKind);
    QFETCH(int, stopUniverse);
    QFETCH(QString, main);
    QFETCH(QString, secondary);
    TestPage page(nullptr);
    RecordingSettings s = settingsFor(DmxProtocol::Sacn, {2, 4});
    s.startCondition.setChannelValue(2, 0, 5, ChannelValueOperator::EqualTo);
    if (stopKind == int(ConditionType::ChannelValue))
        s.stopCondition.setChannelValue(UniverseIndex(stopUniverse), 2, 10, ChannelValueOperator::LessThan);
    else if (stopKind == int(ConditionType::AfterTime))
        s.stopCondition.setAfterTime(1500);
    post(&page, new InitiatedRecordingSessionEvent(s));
    // Trigger data arrives while waiting. It is kept only when the stop condition watches the same
    // universe as the start.
    post(&page, new ReceivedTriggerChannelDataEvent(2, 7));
    post(&page, new StartedRecordingEvent(QDateTime::currentDateTime()));
    QCOMPARE(page.secondaryLabel()->text(), secondary);
    QCOMPARE(page.mainLabel()->text(), main);
    QCOMPARE(page.state(), RecordingPage::State::Recording);
    QVERIFY(page.elapsedCounter()->isRunning());
    // The elapsed counter's target is 1,800,000 ms (30 minutes) in every row, whatever the stop
    // condition.
    QCOMPARE(page.elapsedCounter()->target().count(), qint64(1800000));
}

void TestRecordingPage::triggerValueOnlyForWatchedUniverse()
{
    TestPage page(nullptr);
    // With no session, trigger data is ignored and the idle text stays.
    const QString idle = page.secondaryLabel()->text();
    post(&page, new ReceivedTriggerChannelDataEvent(1, 9));
    QCOMPARE(page.secondaryLabel()->text(), idle);

    RecordingSettings s = settingsFor(DmxProtocol::ArtNet, {1, 2});
    s.startCondition.setChannelValue(1, 0, 5, ChannelValueOperator::EqualTo);
    s.stopCondition.setChannelValue(2, 0, 5, ChannelValueOperator::EqualTo);
    post(&page, new InitiatedRecordingSessionEvent(s));
    const QString waiting = page.secondaryLabel()->text();
    // While waiting, only the start universe (1) counts, so a value on universe 2 changes nothing.
    post(&page, new ReceivedTriggerChannelDataEvent(2, 40));
    QCOMPARE(page.secondaryLabel()->text(), waiting);
    post(&page, new ReceivedTriggerChannelDataEvent(1, 41));
    QCOMPARE(page.secondaryLabel()->text(), QStringLiteral("The current value is 41"));

    post(&page, new StartedRecordingEvent(QDateTime::currentDateTime()));
    // Once recording, the watched universe switches to the stop condition's universe 2, and values
    // from universe 1 are no longer shown.
    post(&page, new ReceivedTriggerChannelDataEvent(1, 42));
    QVERIFY(!page.secondaryLabel()->text().contains(QLatin1String("42")));
    post(&page, new ReceivedTriggerChannelDataEvent(2, 43));
    QCOMPARE(page.secondaryLabel()->text(), QStringLiteral("The current value is 43"));
}

void TestRecordingPage::warningsUntilTheSessionEnds_data()
{
    // True gives a crash-recovery write failure, false a protocol warning.
    QTest::addColumn<bool>("recovery"); // else a protocol warning
    QTest::addColumn<QString>("shown");
    QTest::newRow("protocol") << false << "Port shared";
    QTest::newRow("crash recovery") << true
                                    << "The recording goes on, but it could not be recovered after a crash: "
                                       "its working files cannot be written (Is a directory).";
}

void TestRecordingPage::warningsUntilTheSessionEnds()
{
    QFETCH(bool, recovery);
    QFETCH(QString, shown);
    // Builds a new event on each call, because post deletes every event it is given.
    const auto warning = [recovery]() -> QEvent* {
        if (recovery)
            return new CrashRecoveryWriteFailedEvent(QStringLiteral("/w/metadata"),
                                                     QStringLiteral("Is a directory"));
        return new ProtocolWarningEvent(QStringLiteral("Port shared"));
    };
    TestPage page(nullptr);
    // Warnings that arrive before a session are dropped.
    post(&page, warning());
    QVERIFY(!page.warningLabel()->isVisibleTo(&page));

    post(&page, new InitiatedRecordingSessionEvent(settingsFor(DmxProtocol::ArtNet, {1})));
    post(&page, warning());
    QVERIFY(page.warningLabel()->isVisibleTo(&page));
    QCOMPARE(page.warningLabel()->text(), shown);
    post(&page, new StartedRecordingEvent(QDateTime::currentDateTime()));
    // Said again (the next take's folder), shown once; another warning goes below it.
    post(&page, warning());
    post(&page, new ProtocolWarningEvent(QStringLiteral("Other")));
    QCOMPARE(page.warningLabel()->text(), shown + QStringLiteral("\nOther"));

    // Stopping hides the warnings, and a new session does not bring the old ones back.
    post(&page, new StoppedRecordingEvent(false));
    QVERIFY(!page.warningLabel()->isVisibleTo(&page));
    post(&page, new InitiatedRecordingSessionEvent(settingsFor(DmxProtocol::ArtNet, {1})));
    QVERIFY(!page.warningLabel()->isVisibleTo(&page));
}

void TestRecordingPage::countdownRoundsUp()
{
    TestPage page(nullptr);
    RecordingSettings s = settingsFor(DmxProtocol::ArtNet, {1});
    // The stop comes 1500 ms after the start, so the countdown begins at "2 seconds".
    s.stopCondition.setAfterTime(1500);
    QStringList shown{secondaryAfterStart(page, s)};
    CountingValue* countdown = page.countdownCounter();
    // The cap of 20 ends the loop even if the countdown never stops running.
    while (countdown->isRunning() && shown.size() < 20) {
        countdown->tick();
        shown.append(page.secondaryLabel()->text());
    }
    QStringList expected;
    // The seven texts match steps of 250 ms. 1500 and 1250 read 2; 1000, 750, 500 and 250 read 1,
    // in the singular; 0 reads 0 and the countdown stops.
    for (int n : {2, 2, 1, 1, 1, 1, 0})
        expected.append(n == 1 ? QStringLiteral("Stopping in 1 second")
                               : QStringLiteral("Stopping in %1 seconds").arg(n));
    QCOMPARE(shown, expected);
    QVERIFY(!countdown->isRunning());
}

void TestRecordingPage::maximumLengthMessage_data()
{
    QTest::addColumn<bool>("timed");
    QTest::addColumn<bool>("limitReached");
    QTest::addColumn<int>("messages");
    // A user stop cut by the limit gets one message, and a user stop before the limit gets none. A
    // timed stop set to the maximum length also reaches the limit but gets no message, because it
    // stopped at its own chosen time.
    QTest::newRow("user stop cut by the limit") << false << true << 1;
    QTest::newRow("user stop") << false << false << 0;
    QTest::newRow("timed stop at its own time") << true << true << 0;
}

void TestRecordingPage::maximumLengthMessage()
{
    QFETCH(bool, timed);
    QFETCH(bool, limitReached);
    QFETCH(int, messages);
    TestPage page(nullptr);
    RecordingSettings s = settingsFor(DmxProtocol::ArtNet, {1, 2, 3});
    if (timed)
        s.stopCondition.setAfterTime(kMaximumRecordingMs);
    secondaryAfterStart(page, s);
    // The argument says whether the maximum length ended the recording, and dispatch must report
    // the event as handled.
    QVERIFY(post(&page, new StoppedRecordingEvent(limitReached ? 1 : 0)));
    QCOMPARE(page.maximumLengthMessages, messages);
    // Reset for the next session.
    QCOMPARE(page.state(), RecordingPage::State::Idle);
    QCOMPARE(page.mainLabel()->text(), QStringLiteral("Not recording"));
    QCOMPARE(page.secondaryLabel()->text(), QStringLiteral("No data is being received on any universes"));
    QVERIFY(!page.elapsedCounter()->isRunning());
    QVERIFY(!page.countdownCounter()->isRunning());
    QCOMPARE(page.activityGrid()->count(), 0);
    QVERIFY(!page.sessionSettings().universes.any());
}

void TestRecordingPage::activityGrid_data()
{
    QTest::addColumn<QList<int>>("universes");
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row) in index order
    QTest::addColumn<int>("items");
    // One universe gets a spacer beside it in row 0, column 1, so the grid holds 2 items. Three
    // universes, sorted to 2, 5, 9, fill two columns row by row: (0,0), (1,0), (0,1).
    QTest::newRow("one beside a spacer") << QList<int>{7} << QList<QPoint>{{0, 0}} << 2;
    QTest::newRow("three") << QList<int>{9, 2, 5} << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}} << 3;
}

void TestRecordingPage::activityGrid()
{
    QFETCH(QList<int>, universes);
    QFETCH(QList<QPoint>, cells);
    QFETCH(int, items);
    TestPage page(nullptr);
    RecordingSettings s = settingsFor(DmxProtocol::Sacn, {});
    for (int u : universes)
        s.universes.set(u);
    post(&page, new InitiatedRecordingSessionEvent(s));
    QGridLayout* grid = page.activityGrid();
    QCOMPARE(grid->count(), items);
    // The expected cells are listed in ascending universe order, so the fetched universes are
    // sorted to match.
    std::sort(universes.begin(), universes.end());
    for (int i = 0; i < universes.size(); ++i) {
        UniverseActivityWidget* widget = page.activityWidget(universes.at(i));
        QVERIFY(widget);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QPoint(column, row), cells.at(i));
        widget->ensurePolished();
        // Labels are one-based: universe 9 reads "Universe 10".
        QCOMPARE(widget->label()->text(), QStringLiteral("Universe %1").arg(universes.at(i) + 1));
    }
    if (universes.size() == 1)
        QVERIFY(grid->itemAtPosition(0, 1) && grid->itemAtPosition(0, 1)->spacerItem());

    // Data pulses exactly the indicators of the universes it names.
    bitvector data(kUniverseCount);
    // Bit 40000 names no universe in the session, so only the lowest session universe should pulse
    // to full while the others stay at 0.
    data.set(universes.first());
    data.set(40000);
    post(&page, new ReceivedUniverseDataEvent(data));
    for (int u : universes)
        QCOMPARE(page.activityWidget(u)->blob()->opacity(), u == universes.first() ? 255 : 0);
}

void TestRecordingPage::indicatorsFitThePage_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("universes");
    QTest::addColumn<int>("minimumColumns");
    QTest::addColumn<int>("maximumColumns");
    // Each row gives the page size and the allowed range of columns the indicators may spread
    // over.
    QTest::newRow("four: two large to a row") << QSize(1280, 800) << int(DmxProtocol::Sacn) << 4 << 2 << 2;
    QTest::newRow("sixteen sACN") << QSize(1280, 800) << int(DmxProtocol::Sacn) << 16 << 3 << 4;
    QTest::newRow("sixteen Art-Net, long names")
        << QSize(1280, 800) << int(DmxProtocol::ArtNet) << 16 << 3 << 4;
    QTest::newRow("sixteen in the default window")
        << QSize(1024, 768) << int(DmxProtocol::ArtNet) << 16 << 3 << 4;
}

// Every indicator is on screen without scrolling, and none is cut at the side.
void TestRecordingPage::indicatorsFitThePage()
{
    QFETCH(QSize, page);
    QFETCH(int, protocol);
    QFETCH(int, universes);
    QFETCH(int, minimumColumns);
    QFETCH(int, maximumColumns);
    TestPage recordingPage(nullptr);
    recordingPage.resize(page);
    recordingPage.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recordingPage));
    RecordingSettings s = settingsFor(DmxProtocol(protocol), {});
    // Art-Net universes with three-part names as long as they get.
    for (int i = 0; i < universes; ++i)
        s.universes.set(protocol == int(DmxProtocol::ArtNet) ? 32752 + i : i);
    post(&recordingPage, new InitiatedRecordingSessionEvent(s));
    QTest::qWait(50); // the nested layouts settle over a few turns of the loop
    QGridLayout* grid = recordingPage.activityGrid();
    int columns = 0;
    for (int u = s.universes.findFirst(); u != bitvector::npos; u = s.universes.findNext(u)) {
        UniverseActivityWidget* widget = recordingPage.activityWidget(u);
        QVERIFY(widget);
        // The widget's grandparent is taken as the visible area. The widget's rectangle, mapped
        // into it, must lie wholly inside.
        QWidget* viewport = widget->parentWidget()->parentWidget();
        const QRect onScreen(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        QVERIFY2(
            viewport->rect().contains(onScreen),
            qPrintable(QStringLiteral("universe %1 at %2,%3").arg(u).arg(onScreen.x()).arg(onScreen.y())));
        // Each indicator is at least as wide as its minimum size hint, so its text is not
        // squeezed.
        QVERIFY(widget->width() >= widget->minimumSizeHint().width());
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        // The column count is the highest column any indicator uses, plus one.
        columns = std::max(columns, column + 1);
    }
    QVERIFY2(columns >= minimumColumns && columns <= maximumColumns, qPrintable(QString::number(columns)));
}

void TestRecordingPage::blobFades()
{
    UniverseBlobWidget blob;
    blob.pulse();
    QList<int> steps{blob.opacity()};
    while (blob.isFading()) {
        blob.fade();
        steps.append(blob.opacity());
    }
    // Each fade lowers the opacity by 30, from 255 down to 15. The next step, which would go below
    // zero, ends at 0 and stops the fading.
    QCOMPARE(steps, (QList<int>{255, 225, 195, 165, 135, 105, 75, 45, 15, 0}));
    // A pulse during the fade starts it again from full.
    blob.pulse();
    blob.fade();
    blob.pulse();
    QCOMPARE(blob.opacity(), 255);
}

void TestRecordingPage::newRecordStopThroughEngine()
{
    QTemporaryDir dir;
    // Settings go to an INI file in a temporary folder, so the user's own settings are untouched.
    VersionedSettings settings(VersionNumber(1, 0, 2), dir.filePath(QStringLiteral("s.ini")),
                               QSettings::IniFormat);
    TestEngine engine(settings);
    // New Recording answered with the random source on two universes until Stop.
    engine.script().recordingSettings = settingsFor(DmxProtocol::Random, {0, 1});
    engine.gui()->buildPages();
    // Held for the whole test so that session events from the engine reach the page.
    const auto router = QuorvelApp::createSessionRouter(&engine);
    auto* page = qobject_cast<RecordingPage*>(engine.gui()->page(int(QuorvelAppEngine::Page::Recording)));
    QVERIFY(page);

    engine.action(QuorvelAppEngine::Command::NewRecording)->trigger();
    QCOMPARE(engine.gui()->currentPage(), int(QuorvelAppEngine::Page::Recording));
    // Recording starts asynchronously, so the state is polled for up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), RecordingPage::State::Recording, 10000);
    QCOMPARE(page->mainLabel()->text(), QStringLiteral("Recording..."));
    QTRY_VERIFY_WITH_TIMEOUT(page->activityWidget(0) && page->activityWidget(0)->blob()->opacity() > 0,
                             10000);
    // Gives the running capture time before its statistics are checked.
    QTest::qWait(300);
    // The capture's statistics reach the indicators and, on demand, the details.
    QTRY_VERIFY_WITH_TIMEOUT(page->activityWidget(1)->networkLabel()->text().contains("fps, 0 sources"),
                             10000);
    QVERIFY(!page->networkDetails()->isVisibleTo(page));
    page->networkDetailsAction()->trigger();
    QVERIFY(page->networkDetails()->isVisibleTo(page));
    // One row for each of the two universes; the random source reports no sources.
    QTRY_COMPARE(page->networkDetails()->universesView()->model()->rowCount(), 2);
    QCOMPARE(page->networkDetails()->sourcesView()->model()->rowCount(), 0);
    QCOMPARE(page->networkDetails()->universesView()->focusPolicy(), Qt::StrongFocus);

    page->stopAction()->trigger();
    // Stop acts on the page at once: it goes idle and clears its grid before the timeline shows.
    QCOMPARE(page->state(), RecordingPage::State::Idle);
    QCOMPARE(page->activityGrid()->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(engine.gui()->currentPage(), int(QuorvelAppEngine::Page::Timeline), 10000);
    QVERIFY(engine.project());
    QVERIFY(engine.project()->recordingDuration() > 0);
    // The settings prompt was asked exactly once for the whole session.
    QCOMPARE(engine.script().settingsRequests, 1);
}

void TestRecordingPage::remainingTime_data()
{
    QTest::addColumn<int>("stop"); // ConditionType
    QTest::addColumn<bool>("takes");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("remaining"); // empty: hidden
    const int user = int(ConditionType::WaitingUserStop);
    QTest::newRow("more than 5 minutes left") << user << false << qint64(1499750) << QString();
    QTest::newRow("5 minutes left") << user << false << qint64(1500000) << "Recording stops in 00:05:00";
    QTest::newRow("last second, rounded up")
        << user << false << qint64(1799250) << "Recording stops in 00:00:01";
    QTest::newRow("channel stop") << int(ConditionType::ChannelValue) << false << qint64(1620000)
                                  << "Recording stops in 00:03:00";
    QTest::newRow("takes") << user << true << qint64(1501000) << "New recording in 00:04:59";
    // A chosen stop time counts down on its own.
    QTest::newRow("timed stop") << int(ConditionType::AfterTime) << false << qint64(1799000) << QString();
}

void TestRecordingPage::remainingTime()
{
    QFETCH(int, stop);
    QFETCH(bool, takes);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, remaining);
    TestPage page(nullptr);
    RecordingSettings s = settingsFor(DmxProtocol::ArtNet, {1});
    if (stop == int(ConditionType::AfterTime))
        s.stopCondition.setAfterTime(kMaximumRecordingMs);
    else if (stop == int(ConditionType::ChannelValue))
        s.stopCondition.setChannelValue(1, 0, 9, ChannelValueOperator::EqualTo);
    s.takes = takes ? TakeMode::Consecutive : TakeMode::Single;
    secondaryAfterStart(page, s);
    QVERIFY(page.remainingLabel()->isHidden());
    while (page.elapsedCounter()->value().count() < elapsedMs)
        page.elapsedCounter()->tick();
    QCOMPARE(page.remainingLabel()->isHidden(), remaining.isEmpty());
    if (!remaining.isEmpty())
        QCOMPARE(page.remainingLabel()->text(), remaining);

    // A finished take: the new recording's time starts again, far from its limit.
    post(&page, new TakeFinishedEvent(1, kMaximumRecordingMs * 1000000, QDateTime::currentDateTime()));
    QCOMPARE(page.elapsedLabel()->text(), QStringLiteral("00:00:00"));
    QVERIFY(page.remainingLabel()->isHidden());
    post(&page, new StoppedRecordingEvent(0));
    QVERIFY(page.remainingLabel()->isHidden());
}

void TestRecordingPage::takesThroughEngine()
{
    // Consecutive takes with a limit short enough to watch: each finished take is saved
    // into the documents folder in the background and listed in the recent files, while
    // the page goes on with the running recording; Stop leaves the last take open.
    ShortTakes home("800");
    QTemporaryDir& dir = home.dir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY2(documents.startsWith(dir.path()), qPrintable(documents));
    VersionedSettings settings(VersionNumber(1, 0, 2), dir.filePath(QStringLiteral("s.ini")),
                               QSettings::IniFormat);
    TestEngine engine(settings);
    // New Recording answered with the random source continuing in takes.
    engine.script().recordingSettings = inTakes();
    engine.gui()->buildPages();
    const auto router = QuorvelApp::createSessionRouter(&engine);
    auto* page = qobject_cast<RecordingPage*>(engine.gui()->page(int(QuorvelAppEngine::Page::Recording)));
    QVERIFY(page);

    engine.action(QuorvelAppEngine::Command::NewRecording)->trigger();
    // Two recent files mean two finished and saved takes; this may take several seconds, hence the
    // 20 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(engine.recentFiles()->paths().size() >= 2, 20000);
    QCOMPARE(page->state(), RecordingPage::State::Recording);
    QCOMPARE(engine.gui()->currentPage(), int(QuorvelAppEngine::Page::Recording));
    for (int i = 0; i < 2; ++i) {
        const QString path = engine.recentFiles()->paths().at(i);
        // Each saved take sits directly in the documents folder and records exactly the 800 ms
        // limit as its duration.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(documents).absoluteFilePath());
        QuorvelProject take(false);
        QVERIFY2(take.open(path), qPrintable(take.lastError()));
        QCOMPARE(take.metadata().duration, qint64(800));
        QVERIFY(take.metadata().startTime.isValid());
    }

    page->stopAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(engine.gui()->currentPage(), int(QuorvelAppEngine::Page::Timeline), 10000);
    QVERIFY(engine.project());
    // The take still open at Stop is not yet saved and lasts at most one limit.
    QVERIFY(engine.project()->recordingDuration() <= 800);
    QVERIFY(engine.project()->isDirty());
}

void TestRecordingPage::crashRecoveryLossThroughEngine()
{
    // Folders where the working metadata goes: the next take's start time cannot be
    // written beside its streams. The page says so at the take boundary and the recording
    // goes on; after Stop the open take's metadata fails again and a message says so.
    ShortTakes home("1500");
    VersionedSettings settings(VersionNumber(1, 0, 2), home.dir.filePath(QStringLiteral("s.ini")),
                               QSettings::IniFormat);
    TestEngine engine(settings);
    engine.script().recordingSettings = inTakes();
    engine.gui()->buildPages();
    const auto router = QuorvelApp::createSessionRouter(&engine);
    RecordingPage* page = engine.gui()->recordingPage();
    QVERIFY(page);

    engine.action(QuorvelAppEngine::Command::NewRecording)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(page->state(), RecordingPage::State::Recording, 10000);
    QVERIFY(!page->warningLabel()->isVisibleTo(page));
    // The running take's folder and the next one's, made ready.
    const QDir root(QuorvelProject::workingFoldersRoot());
    QVERIFY2(root.path().startsWith(home.dir.path()), qPrintable(root.path()));
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Two folders are expected: the running take's and the one prepared for the next take.
    QCOMPARE(folders.size(), 2);
    for (const QString& folder : folders) {
        // Each metadata file is replaced by a folder of the same name, so later writes fail with
        // "Is a directory".
        QVERIFY(QFile::remove(root.filePath(folder + QStringLiteral("/metadata"))));
        QVERIFY(root.mkdir(folder + QStringLiteral("/metadata")));
    }

    // The failure is reported at the take boundary as a page warning while recording goes on.
    QTRY_VERIFY_WITH_TIMEOUT(page->warningLabel()->isVisibleTo(page), 10000);
    QVERIFY2(page->warningLabel()->text().startsWith(
                 QStringLiteral("The recording goes on, but it could not be recovered after a crash")),
             qPrintable(page->warningLabel()->text()));
    QCOMPARE(page->state(), RecordingPage::State::Recording);
    const auto& messages = engine.script().messages;
    // No message box is raised while recording continues.
    QVERIFY(messages.isEmpty());

    page->stopAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(engine.gui()->currentPage(), int(QuorvelAppEngine::Page::Timeline), 10000);
    // After Stop, the open take's metadata fails once more, and exactly one warning message tells
    // the user to save it.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.first().icon, UserPrompts::MessageIcon::Warning);
    QVERIFY2(messages.first().text.endsWith(QStringLiteral("Save it to keep it.")),
             qPrintable(messages.first().text));
    QVERIFY(!page->warningLabel()->isVisibleTo(page));
}

// QTEST_MAIN supplies main() and runs the slots; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestRecordingPage)
#include "tst_recordingpage.moc"
