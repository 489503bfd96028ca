/*
 * Tests how recording-session events are made, posted across threads and handed to handlers.
 * LogHandler appends each call it gets, prefixed with its own name, to a shared string list, so a
 * test can compare the order in which several handlers behind a SessionRouter are reached. Other
 * tests drive a DmxSink against a RecordingStore, often from a worker thread, then deliver the
 * posted events with sendPostedEvents and read them back through an EventCatcher to check that
 * activity and trigger reports are throttled. The last test puts folders where the crash-recovery
 * files go, so that each failed write must be reported while capture carries on.
 */
#include "dmxsink.h"
#include "dmxsource.h"
#include "eventcatcher.h"
#include "quorvelproject.h"
#include "recordingsession.h"
#include "recordingstore.h"
#include "sessionevents.h"
#include "sessionrouter.h"

#include "universesets.h"
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QtTest>

#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {
// Writes each call it gets, after its name, into a shared log.
class LogHandler : public SessionHandler
{
public:
    // The log is held by raw pointer and not owned, so it must outlive the handler.
    LogHandler(const QString& name, QStringList* log) : m_name(name), m_log(log) {}
    void recordingInitiated(const RecordingSettings& s) override
    {
        // Only the first set universe is logged, so one-universe settings give a stable line such
        // as "initiated 4".
        add(QStringLiteral("initiated %1").arg(s.universes.findFirst()));
    }
    void recordingStarted(const QDateTime& t) override
    {
        add(QStringLiteral("started %1").arg(t.toSecsSinceEpoch()));
    }
    void universeDataReceived(const bitvector& u) override
    {
        add(QStringLiteral("data %1").arg(u.findFirst()));
    }
    void triggerValueReceived(quint32 u, quint32 v) override
    {
        add(QStringLiteral("trigger %1 %2").arg(u).arg(v));
    }
    void recordingStopped(const StoppedRecordingEvent& e) override
    {
        add(QStringLiteral("stopped %1").arg(e.maxLengthReached));
    }
    void takeFinished(const TakeFinishedEvent& e) override { add(QStringLiteral("take %1").arg(e.take)); }
    void failedToOpenFile() override { add(QStringLiteral("open failed")); }
    void failedToStartProtocol(const QString& r) override { add(QStringLiteral("start failed ") + r); }
    void protocolWarning(const QString& w) override { add(QStringLiteral("warning ") + w); }
    void crashRecoveryWriteFailed(const QString& path, const QString& error) override
    {
        // Only the file name and whether any error text came are logged, so the line does not
        // depend on the full path or the system's wording: "/w/.unsaved" with "Is a directory"
        // gives "recovery .unsaved !".
        add(QStringLiteral("recovery %1 %2").arg(QFileInfo(path).fileName(), error.isEmpty() ? "-" : "!"));
    }

private:
    void add(const QString& call) { m_log->append(m_name + QLatin1Char(' ') + call); }
    QString m_name;
    QStringList* m_log;
};

// Settings that record just one universe, used both for the initiated event and for the project's
// recording.
RecordingSettings universeSettings(int universe)
{
    RecordingSettings s;
    s.universes.set(universe);
    return s;
}
} // namespace

// Lets a QTest data column hold an event factory, so each row builds its event on the thread that
// posts it.
Q_DECLARE_METATYPE(std::function<QEvent*()>)

class TestSessionEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typesRegisteredOnceAcrossThreads();
    void sinkReportsThrottled();
    void sinkFailedOpen();
    void triggerReportsThrottled();
    void initiatedCarriesIndependentCopy();
    void routedToEveryHandlerInOrder_data();
    void routedToEveryHandlerInOrder();
    void crashRecoveryWriteFailuresReported();
};

void TestSessionEvents::typesRegisteredOnceAcrossThreads()
{
    // Eight threads race on their first eventType() calls; each result must match a later call on
    // this thread, so a type is registered once however the calls interleave.
    std::vector<std::thread> threads;
    std::vector<int> seen(8);
    std::atomic<bool> go{false};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Spinning until go is set makes the threads call at nearly the same moment instead of
            // one after another as they are created.
            while (!go.load())
                std::this_thread::yield();
            seen[static_cast<size_t>(i)] =
                i % 2 ? ReceivedUniverseDataEvent::eventType() : FailedToStartProtocol::eventType();
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(seen[static_cast<size_t>(i)],
                 int(i % 2 ? ReceivedUniverseDataEvent::eventType() : FailedToStartProtocol::eventType()));
    // A std::set drops duplicates, so a size of 7 shows that no two event classes share a type
    // number.
    const std::set<int> all = {
        InitiatedRecordingSessionEvent::eventType(), StartedRecordingEvent::eventType(),
        ReceivedUniverseDataEvent::eventType(),      ReceivedTriggerChannelDataEvent::eventType(),
        StoppedRecordingEvent::eventType(),          FailedToOpenFileEvent::eventType(),
        FailedToStartProtocol::eventType()};
    QCOMPARE(int(all.size()), 7);
    for (int t : all)
        QVERIFY(t >= QEvent::User && t <= QEvent::MaxUser);
}

void TestSessionEvents::sinkReportsThrottled()
{
    EventCatcher catcher;
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({0, 1}), 0);
    // The frame buffer is captured by reference but only touched on the consumer thread until it
    // is joined.
    std::array<quint8, 512> v{};
    // The sink runs on a worker thread, as on the consumer thread.
    std::thread consumer([&] {
        DmxSink sink(&store);
        const qint64 t0 = 1000000000;
        sink.recordingStarted(t0);
        // 40 ms frames for 1 s: activity at most every 250 ms.
        for (int i = 0; i <= 25; ++i) {
            v[0] = static_cast<quint8>(i);
            // Frame i is at i*40 ms after t0; frames 0..9 go to universe 0 (0..360 ms) and 10..25
            // to universe 1 (400..1000 ms).
            sink.recordFrame(static_cast<UniverseIndex>(i < 10 ? 0 : 1), v.data(), 512,
                             t0 + qint64(i) * 40000000);
        }
        sink.recordingStopped(t0 + 1000000000, true);
    });
    consumer.join();
    // Events posted from the consumer thread are delivered only when this thread processes posted
    // events.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(catcher.types.front(), int(StartedRecordingEvent::eventType()));
    QCOMPARE(catcher.types.back(), int(StoppedRecordingEvent::eventType()));
    QCOMPARE(catcher.stopFlag, 1);
    // Reports at 280, 560 and 840 ms after the start.
    QCOMPARE(int(catcher.activity.size()), 3);
    QVERIFY(catcher.activity[0].test(0) && !catcher.activity[0].test(1));
    QVERIFY(catcher.activity[1].test(0) && catcher.activity[1].test(1)); // frames 8..14
    QVERIFY(!catcher.activity[2].test(0) && catcher.activity[2].test(1));
    // Stored relative to the first frame.
    QCOMPARE(store.recordCount(0), 10);
    // Times are stored relative to the first frame at t0, so stopping 1 000 000 000 ns after it
    // gives 1000 ms.
    QCOMPARE(store.duration(), qint64(1000));
}

void TestSessionEvents::sinkFailedOpen()
{
    EventCatcher catcher;
    // The folder cannot be created or opened, so starting reports the failure and the frame that
    // follows adds no further event.
    RecordingStore store(QStringLiteral("/nonexistent/place"), setOf({0}), 0);
    DmxSink sink(&store);
    sink.recordingStarted(5);
    std::array<quint8, 512> v{};
    sink.recordFrame(0, v.data(), 512, 10);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(catcher.types.size(), size_t(1));
    QCOMPARE(catcher.types.front(), int(FailedToOpenFileEvent::eventType()));
}

void TestSessionEvents::triggerReportsThrottled()
{
    EventCatcher catcher;
    // A bitvector of kUniverseCount bits with none set; the sink is used only for trigger reports
    // here.
    RecordingStore store(QDir::tempPath(), bitvector(kUniverseCount), 0);
    DmxSink sink(&store);
    // The last trigger report counts from construction: nothing for 250 ms.
    sink.reportTriggerValue(3, 10);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(catcher.types.size(), size_t(0));
    // After 260 ms the window has passed: 42 is reported and starts a new window, so 43 right
    // after it is dropped.
    QThread::msleep(260);
    sink.reportTriggerValue(3, 42);
    sink.reportTriggerValue(3, 43);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(catcher.types.size(), size_t(1));
    QCOMPARE(catcher.triggers.front(), quint32(42));
}

void TestSessionEvents::initiatedCarriesIndependentCopy()
{
    RecordingSettings s;
    s.universes.set(3);
    s.stopCondition.setAfterTime(5000);
    // The event is built before s changes; its settings must still hold universe 3 and the
    // AfterTime condition.
    InitiatedRecordingSessionEvent e(s);
    s.universes.set(4);
    s.stopCondition.setWaitingUserStop();
    QVERIFY(e.settings.universes.test(3));
    QVERIFY(!e.settings.universes.test(4));
    QCOMPARE(e.settings.stopCondition.kind(), ConditionType::AfterTime);
}

void TestSessionEvents::routedToEveryHandlerInOrder_data()
{
    using Make = std::function<QEvent*()>;
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("call");
    QTest::newRow("initiated") << Make([] { return new InitiatedRecordingSessionEvent(universeSettings(4)); })
                               << "initiated 4";
    QTest::newRow("started") << Make([] {
        return new StartedRecordingEvent(QDateTime::fromSecsSinceEpoch(7));
    }) << "started 7";
    QTest::newRow("data") << Make([] {
        bitvector u(kUniverseCount);
        u.set(9);
        return new ReceivedUniverseDataEvent(u);
    }) << "data 9";
    QTest::newRow("trigger") << Make([] { return new ReceivedTriggerChannelDataEvent(2, 77); })
                             << "trigger 2 77";
    QTest::newRow("stopped") << Make([] { return new StoppedRecordingEvent(1); }) << "stopped 1";
    QTest::newRow("take") << Make([] { return new TakeFinishedEvent(3, 5, QDateTime()); }) << "take 3";
    QTest::newRow("open failed") << Make([] { return new FailedToOpenFileEvent; }) << "open failed";
    QTest::newRow("start failed") << Make([] { return new FailedToStartProtocol(QStringLiteral("busy")); })
                                  << "start failed busy";
    QTest::newRow("warning") << Make([] { return new ProtocolWarningEvent(QStringLiteral("shared")); })
                             << "warning shared";
    QTest::newRow("crash recovery") << Make([] {
        return new CrashRecoveryWriteFailedEvent(QStringLiteral("/w/.unsaved"),
                                                 QStringLiteral("Is a directory"));
    }) << "recovery .unsaved !";
}

// Posted from a capture thread to the application object, each event reaches the
// handlers in the order given; other events pass on.
void TestSessionEvents::routedToEveryHandlerInOrder()
{
    QFETCH(std::function<QEvent*()>, make);
    QFETCH(QString, call);
    QStringList log;
    LogHandler first(QStringLiteral("engine"), &log);
    LogHandler second(QStringLiteral("page"), &log);
    // The null entry among the handlers is skipped, and the others keep their order.
    SessionRouter router({&first, nullptr, &second});
    // The event is created and posted on a separate thread that is joined before delivery, as a
    // capture thread would post it.
    std::thread([&make] { postSessionEvent(make()); }).join();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(log, QStringList({QStringLiteral("engine ") + call, QStringLiteral("page ") + call}));

    QEvent other(QEvent::User);
    // A plain User event is not one of the session events, so it is not handled and adds nothing
    // to the log.
    QVERIFY(!dispatchSessionEvent(&other, &first));
    QCOMPARE(log.size(), 2);
}

// A folder where the unsaved mark or the working metadata goes makes their writes fail:
// each failure is reported, a write that works is not, and the capture goes on.
void TestSessionEvents::crashRecoveryWriteFailuresReported()
{
    // Test mode keeps the project folder away from the user's real standard locations.
    QStandardPaths::setTestModeEnabled(true);
    QStringList log;
    LogHandler handler(QStringLiteral("cli"), &log);
    SessionRouter router({&handler});
    QuorvelProject project(true);
    QDir folder(project.folderPath());
    QVERIFY2(!project.folderPath().isEmpty(), qPrintable(project.lastError()));
    // Directories named like the unsaved mark and the metadata file make both writes fail when
    // recording starts.
    QVERIFY(folder.mkdir(QStringLiteral(".unsaved")));
    QVERIFY(folder.mkdir(QStringLiteral("metadata")));

    RecordingSettings settings = universeSettings(1);
    settings.protocol = DmxProtocol::Random;
    project.startRecording(settings);
    // Delivers pending events before filtering, so reports posted from any thread are counted.
    const auto reports = [&log] {
        QCoreApplication::sendPostedEvents();
        return log.filter(QStringLiteral(" recovery "));
    };
    QCOMPARE(reports(), QStringList({"cli recovery .unsaved !", "cli recovery metadata !"}));

    // With the directory gone the metadata write succeeds and creates a file, so the report count
    // stays at 2.
    QVERIFY(folder.rmdir(QStringLiteral("metadata")));
    project.setStartTime(QDateTime::currentDateTime());
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("metadata"))).isFile());
    QCOMPARE(reports().size(), 2);

    // The source is still running after the failed writes, showing the capture went on.
    const AbstractDmxSource* source = project.session()->chain()->source();
    QVERIFY(source && source->state() != SourceState::Idle);
    project.stopRecording();
}

QTEST_GUILESS_MAIN(TestSessionEvents)
#include "tst_sessionevents.moc"
