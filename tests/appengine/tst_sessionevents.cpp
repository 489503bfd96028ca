#include "dmxsink.h"
#include "eventcatcher.h"
#include "recordingstore.h"
#include "sessionevents.h"

#include "universesets.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <QtTest>

#include <array>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

class TestSessionEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typesRegisteredOnceAcrossThreads();
    void sinkReportsThrottled();
    void sinkFailedOpen();
    void triggerReportsThrottled();
    void initiatedCarriesIndependentCopy();
};

void TestSessionEvents::typesRegisteredOnceAcrossThreads()
{
    std::vector<std::thread> threads;
    std::vector<int> seen(8);
    std::atomic<bool> go{false};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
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
    std::array<quint8, 512> v{};
    // The sink runs on a worker thread, as on the consumer thread.
    std::thread consumer([&] {
        DmxSink sink(&store);
        const qint64 t0 = 1000000000;
        sink.recordingStarted(t0);
        // 40 ms frames for 1 s: activity at most every 250 ms.
        for (int i = 0; i <= 25; ++i) {
            v[0] = static_cast<quint8>(i);
            sink.recordFrame(static_cast<UniverseIndex>(i < 10 ? 0 : 1), v.data(), 512,
                             t0 + qint64(i) * 40000000);
        }
        sink.recordingStopped(t0 + 1000000000, true);
    });
    consumer.join();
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
    QCOMPARE(store.duration(), qint64(1000));
}

void TestSessionEvents::sinkFailedOpen()
{
    EventCatcher catcher;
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
    RecordingStore store(QDir::tempPath(), bitvector(kUniverseCount), 0);
    DmxSink sink(&store);
    // The last trigger report counts from construction: nothing for 250 ms.
    sink.reportTriggerValue(3, 10);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(catcher.types.size(), size_t(0));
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
    InitiatedRecordingSessionEvent e(s);
    s.universes.set(4);
    s.stopCondition.setWaitingUserStop();
    QVERIFY(e.settings.universes.test(3));
    QVERIFY(!e.settings.universes.test(4));
    QCOMPARE(e.settings.stopCondition.kind(), ConditionType::AfterTime);
}

QTEST_GUILESS_MAIN(TestSessionEvents)
#include "tst_sessionevents.moc"
