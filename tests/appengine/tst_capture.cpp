#include "dmxsink.h"
#include "dmxsource.h"
#include "eventcatcher.h"
#include "quorvelproject.h"
#include "recordingsession.h"
#include "recordingsessiontakes.h"
#include "recordingstore.h"

#include "universesets.h"
#include <QTemporaryDir>
#include <mutex>

#include <QtTest>

#include <deque>

namespace {
struct ScriptedFrame
{
    quint32 universe;
    std::vector<quint8> values;
};

// Pushes its scripted frames, one per poll cycle, as a receiver would.
class ScriptedSource : public AbstractDmxSource
{
public:
    using AbstractDmxSource::AbstractDmxSource;
    ~ScriptedSource() override { stop(); }

    void add(quint32 universe, std::vector<quint8> values)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        script.push_back({universe, std::move(values)});
    }
    bool failStart = false;
    int perPoll = 1; // frames pushed by one poll
    bitvector listened;
    int stopCalls = 0;

protected:
    void configure(int, const bitvector& l) override { listened = l; }
    bool startProtocol() override { return !failStart; }
    void stopProtocol() override { ++stopCalls; }
    bool poll() override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (int k = 0; k < perPoll && !script.empty(); ++k) {
            const ScriptedFrame& f = script.front();
            // A frame the full ring refused is offered again on the next cycle.
            if (!pushFrame(f.universe, f.values.data(), static_cast<quint32>(f.values.size())))
                break;
            script.pop_front();
            pushTimes.push_back(steadyNowNs()); // not before the frame's own time
        }
        return false; // a cycle every millisecond, like a source without a socket
    }

public:
    bool allPushed()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return script.empty();
    }
    std::vector<qint64> pushed()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return pushTimes;
    }

private:
    std::mutex mutex; // std::mutex rather than QMutex: the thread checker sees it
    std::deque<ScriptedFrame> script;
    std::vector<qint64> pushTimes;
};

std::vector<quint8> frame(quint8 fill, size_t count = 512)
{
    return std::vector<quint8>(count, fill);
}

struct StreamRecord
{
    qint64 timeNs;
    QByteArray values; // hex
    bool operator==(const StreamRecord& o) const { return timeNs == o.timeNs && values == o.values; }
};

// The records of a stream file as written so far.
std::vector<StreamRecord> streamRecords(const RecordingStore& store, UniverseIndex universe)
{
    std::vector<StreamRecord> records;
    QFile file(store.filePath(universe));
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        const qint64 t = file.readLine().trimmed().toLongLong();
        records.push_back({t, file.readLine().trimmed()});
    }
    return records;
}

struct Fixture
{
    QTemporaryDir dir;
    RecordingStore store{dir.path(), setOf({1, 2}), 0};
    DmxSink sink{&store};
    ScriptedSource source{&sink};
    EventCatcher events;

    bool waitStopped(int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (events.count(StoppedRecordingEvent::eventType()) == 0 && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        QCoreApplication::processEvents();
        return events.count(StoppedRecordingEvent::eventType()) > 0;
    }
};
} // namespace

class TestCapture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void immediateStartStoresFirstFrame();
    void triggerUniverseListenedNotStored();
    void channelBeyondCountNeverStarts();
    void stopWhileWaiting();
    void failedStartProtocol();
    void ringDropsWhenFull();
    void statisticsCountWhatArrived();
    void afterTimeWithoutFrames();
    void timeLimitWithoutFrames();
    void channelStopEndsRecording();
    void userStopKeepsEveryFrame_data();
    void userStopKeepsEveryFrame();
    void timeLimitJudgedByArrival();
    void durationRunsToTheStop_data();
    void durationRunsToTheStop();
    void writeFailureEndsRecording();
    void randomSessionRecords();
    void unknownProtocolHasNoSource();
    void takesLoseAndDoubleNothing_data();
    void takesLoseAndDoubleNothing();
    void takeThatCannotOpenEndsAtLimit();
    void takeOpeningIsNoFrame();
    void takeSavesGetTheirOwnFiles();
};

void TestCapture::immediateStartStoresFirstFrame()
{
    Fixture f;
    StartRecordCondition start;
    StopRecordCondition stop;
    stop.setChannelValue(2, 0, 200, ChannelValueOperator::GreaterThan);
    f.source.setup(0, setOf({1, 2}), start, stop);
    f.source.add(1, frame(10));
    f.source.add(1, frame(11));
    f.source.add(2, frame(201)); // stops, and is stored first
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.events.types.front(), int(StartedRecordingEvent::eventType()));
    QCOMPARE(f.events.stopFlag, 0);
    QCOMPARE(f.store.recordCount(1), 2);
    QCOMPARE(f.store.recordCount(2), 1);
    // The starting frame is the first record, at time 0.
    QFile file(f.dir.filePath("1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine(), QByteArray("0\n"));
    QVERIFY(file.readLine().startsWith("0a0a"));
    QCOMPARE(f.source.state(), SourceState::Idle);
}

void TestCapture::triggerUniverseListenedNotStored()
{
    Fixture f;
    StartRecordCondition start;
    start.setChannelValue(9, 4, 100, ChannelValueOperator::EqualTo);
    StopRecordCondition stop;
    stop.setAfterTime(400);
    f.source.setup(0, setOf({1}), start, stop);
    QVERIFY(f.source.listened.test(9));
    QVERIFY(f.source.listened.test(1));
    QVERIFY(!f.source.recordedUniverses().test(9));
    f.source.add(1, frame(1)); // before the trigger: not stored
    f.source.add(9, frame(50));
    f.source.add(9, frame(100)); // meets the start
    f.source.add(1, frame(2));
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.store.recordCount(1), 1);
    QVERIFY(!QFile::exists(f.dir.filePath("9")));
    QCOMPARE(f.events.stopFlag, 1); // the 400 ms elapsed
}

void TestCapture::channelBeyondCountNeverStarts()
{
    Fixture f;
    StartRecordCondition start;
    start.setChannelValue(1, 10, 0, ChannelValueOperator::GreaterThan);
    f.source.setup(0, setOf({1}), start, StopRecordCondition());
    f.source.add(1, frame(255, 10)); // channel index 10 is not delivered
    f.source.start();
    QTest::qWait(100);
    QCOMPARE(f.source.state(), SourceState::WaitingForStart);
    f.source.stop();
    QVERIFY(f.waitStopped());
    QCOMPARE(f.events.count(StartedRecordingEvent::eventType()), 0);
    QCOMPARE(f.store.recordCount(1), 0);
}

void TestCapture::stopWhileWaiting()
{
    Fixture f;
    StartRecordCondition start;
    start.setChannelValue(1, 0, 0, ChannelValueOperator::LessThan); // never met
    f.source.setup(0, setOf({1}), start, StopRecordCondition());
    f.source.start();
    QTest::qWait(20);
    f.source.stop();
    QVERIFY(f.waitStopped());
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QCOMPARE(f.events.count(StoppedRecordingEvent::eventType()), 1);
    QCOMPARE(f.events.stopFlag, 0);
    QCOMPARE(f.source.stopCalls, 1);
}

void TestCapture::failedStartProtocol()
{
    Fixture f;
    f.source.failStart = true;
    f.source.setup(0, setOf({1}), StartRecordCondition(), StopRecordCondition());
    f.source.start();
    QTRY_COMPARE(f.events.count(FailedToStartProtocol::eventType()), 1);
    QCOMPARE(f.events.count(StoppedRecordingEvent::eventType()), 0);
    f.source.stop();
    QVERIFY(f.waitStopped());
    QCOMPARE(f.events.types.back(), int(StoppedRecordingEvent::eventType()));
}

void TestCapture::ringDropsWhenFull()
{
    Fixture f;
    StopRecordCondition stop;
    stop.setChannelValue(1, 0, 254, ChannelValueOperator::GreaterThan);
    f.source.setup(0, setOf({1}), StartRecordCondition(), stop);
    std::vector<quint8> v = frame(0);
    for (int i = 0; i < 128; ++i) {
        v[1] = static_cast<quint8>(i);
        QVERIFY(f.source.pushFrame(1, v.data(), 512));
    }
    v[1] = 200;
    QVERIFY(!f.source.pushFrame(1, v.data(), 512)); // the 129th
    QCOMPARE(f.source.queuedCount(), 128u);
    QThread::msleep(2);
    f.source.add(1, frame(255)); // accepted once the consumer drains; ends the recording
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.store.recordCount(1), 129);
    QVERIFY(f.store.open(false));
    QFile file(f.dir.filePath("1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The accepted frame after the drop follows the queued ones in time.
    const StreamFormat::Index index = StreamFormat::rebuildIndex(content.constData(), content.size());
    QVERIFY(index.size() >= 128);
    QVERIFY(index.back().first > index[127].first);
    QVERIFY(content.endsWith(QByteArray(1024, 'f') + '\n'));
}

void TestCapture::statisticsCountWhatArrived()
{
    for (const bool enabled : {true, false}) {
        Fixture f;
        f.source.setStatisticsEnabled(enabled);
        f.source.setup(0, setOf({1, 2}), StartRecordCondition(), StopRecordCondition());
        for (quint8 i = 0; i < 5; ++i)
            f.source.add(1, frame(i));
        f.source.add(2, frame(0));
        f.source.add(7, frame(0)); // not listened to
        f.source.start();
        QTRY_VERIFY(f.source.allPushed());
        f.source.stop();
        QVERIFY(f.waitStopped()); // its event must not reach the next test
        const auto counted = f.source.statistics();
        if (!enabled) {
            QVERIFY(!counted);
            continue;
        }
        // The last copy is published when the capture ends.
        QVERIFY(counted);
        QCOMPARE(counted->universes.size(), size_t(2));
        QCOMPARE(counted->find(1)->frames, quint64(5));
        QCOMPARE(counted->find(2)->frames, quint64(1));
        QVERIFY(counted->originNs > 0);
        QCOMPARE(counted->originNs, counted->find(1)->firstFrameNs);
    }
}

void TestCapture::afterTimeWithoutFrames()
{
    Fixture f;
    StopRecordCondition stop;
    stop.setAfterTime(300);
    f.source.setup(0, setOf({1}), StartRecordCondition(), stop);
    f.source.add(1, frame(1)); // starts; then nothing arrives
    QElapsedTimer t;
    t.start();
    f.source.start();
    QVERIFY(f.waitStopped());
    QVERIFY(t.elapsed() >= 300);
    QCOMPARE(f.events.stopFlag, 1);
    QCOMPARE(f.source.state(), SourceState::Stopping); // until stop() makes it Idle
    f.source.stop();
    QCOMPARE(f.source.state(), SourceState::Idle);
}

void TestCapture::timeLimitWithoutFrames()
{
    // The 30-minute limit goes through the same deadline; shortened here.
    Fixture f;
    StopRecordCondition stop;
    stop.setTimeLimit(200);
    QCOMPARE(stop.kind(), ConditionType::WaitingUserStop);
    f.source.setup(0, setOf({1}), StartRecordCondition(), stop);
    f.source.add(1, frame(1));
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.events.stopFlag, 1);
    QVERIFY(f.source.stopCondition().maxLengthReached());
}

void TestCapture::userStopKeepsEveryFrame_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("perPoll");
    // Frames may still wait for the consumer when the user stops: they arrived before the
    // stop, so they are part of the recording.
    QTest::newRow("queued at the stop") << 20 << 1;
    // A poll that takes several frames of one universe (a backlog) stamps them all with
    // its start, yet each must stay a record of its own.
    QTest::newRow("several taken by one poll") << 8 << 8;
}

void TestCapture::userStopKeepsEveryFrame()
{
    QFETCH(int, frames);
    QFETCH(int, perPoll);
    Fixture f;
    f.source.perPoll = perPoll;
    f.source.setup(0, setOf({1}), StartRecordCondition(), StopRecordCondition());
    for (int i = 0; i < frames; ++i)
        f.source.add(1, frame(static_cast<quint8>(i)));
    f.source.start();
    QTRY_VERIFY_WITH_TIMEOUT(f.source.allPushed(), 5000);
    // Frames still queued when a stop comes before the recording started are discarded:
    // the stop must find it recording.
    QTRY_VERIFY_WITH_TIMEOUT(f.source.state() == SourceState::Recording, 5000);
    f.source.stop();
    QVERIFY(f.waitStopped());
    QCOMPARE(f.store.recordCount(1), frames);
    QCOMPARE(f.events.stopFlag, 0);
}

void TestCapture::timeLimitJudgedByArrival()
{
    // Every frame that arrived before the deadline is stored, however late the consumer
    // takes it; none after it.
    Fixture f;
    constexpr qint64 limitMs = 150;
    StopRecordCondition stop;
    stop.setAfterTime(limitMs);
    f.source.setup(0, setOf({1}), StartRecordCondition(), stop);
    for (int i = 0; i < 400; ++i)
        f.source.add(1, frame(static_cast<quint8>(i)));
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.events.stopFlag, 1);
    const std::vector<qint64> pushed = f.source.pushed();
    QVERIFY(!pushed.empty());
    // Pushed well before the deadline (the first frame's time plus the limit).
    const auto early = std::count_if(pushed.begin(), pushed.end(),
                                     [&](qint64 t) { return t < pushed.front() + (limitMs - 5) * 1000000; });
    QVERIFY2(
        f.store.recordCount(1) >= early,
        qPrintable(
            QStringLiteral("%1 stored, %2 arrived before the limit").arg(f.store.recordCount(1)).arg(early)));
    // The recording runs to its deadline, not to its last frame.
    QCOMPARE(f.store.duration(), limitMs);
}

void TestCapture::durationRunsToTheStop_data()
{
    QTest::addColumn<qint64>("afterMs"); // 0: the user stops after waitMs
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<qint64>("minimumMs");
    QTest::addColumn<qint64>("maximumMs");
    // Senders that send only on change may send one frame in a whole recording.
    QTest::newRow("timed stop, one early frame") << qint64(700) << 0 << qint64(700) << qint64(700);
    QTest::newRow("one frame, user stop after 2 s") << qint64(0) << 2000 << qint64(2000) << qint64(2600);
}

void TestCapture::durationRunsToTheStop()
{
    QFETCH(qint64, afterMs);
    QFETCH(int, waitMs);
    QFETCH(qint64, minimumMs);
    QFETCH(qint64, maximumMs);
    Fixture f;
    StopRecordCondition stop;
    if (afterMs > 0)
        stop.setAfterTime(afterMs);
    f.source.setup(0, setOf({1}), StartRecordCondition(), stop);
    f.source.add(1, frame(7));
    f.source.start();
    QTRY_VERIFY_WITH_TIMEOUT(f.source.state() != SourceState::WaitingForStart, 5000);
    if (waitMs > 0) {
        QTest::qWait(waitMs);
        f.source.stop();
    }
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.store.recordCount(1), 1);
    QVERIFY2(f.store.duration() >= minimumMs && f.store.duration() <= maximumMs,
             qPrintable(QString::number(f.store.duration())));
}

void TestCapture::writeFailureEndsRecording()
{
    // A stream whose every write fails, as on a full disk: the recording ends at once and
    // the stop says why; nothing unwritten is indexed.
    Fixture f;
    QVERIFY(QFile::link("/dev/full", f.dir.filePath("1")));
    f.source.setup(0, setOf({1}), StartRecordCondition(), StopRecordCondition());
    // Values that change every frame, so that each is a record, past a write chunk.
    const int frames = int(RecordingStore::kWriteChunk / 1024) + 16;
    for (int i = 0; i < frames; ++i)
        f.source.add(1, frame(static_cast<quint8>(i)));
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QVERIFY(!f.events.writeError.isEmpty());
    QVERIFY(f.store.failure().has_value());
    QCOMPARE(f.store.recordCount(1), 0);
    quint8 out[512];
    QVERIFY(!f.store.readFrame(1, 0, out));
}

void TestCapture::channelStopEndsRecording()
{
    Fixture f;
    StopRecordCondition stop;
    stop.setChannelValue(7, 2, 50, ChannelValueOperator::LessThan);
    f.source.setup(0, setOf({1}), StartRecordCondition(), stop);
    f.source.add(1, frame(1));
    f.source.add(7, frame(60));
    f.source.add(7, frame(40)); // meets the stop
    f.source.add(1, frame(2));  // never stored
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.events.stopFlag, 0);
    QCOMPARE(f.store.recordCount(1), 1);
}

void TestCapture::randomSessionRecords()
{
    QTemporaryDir dir;
    EventCatcher events;
    RecordingStore store(dir.path(), setOf({0, 3}), 0);
    RecordingSettings settings;
    settings.protocol = DmxProtocol::Random;
    settings.universes = setOf({0, 3});
    settings.stopCondition.setAfterTime(300);
    RecordingSession session(settings);
    session.start(&store);
    QTRY_COMPARE_WITH_TIMEOUT(events.count(StoppedRecordingEvent::eventType()), 1, 10000);
    session.stop();
    QVERIFY(store.recordCount(0) > 10);
    QVERIFY(store.recordCount(3) > 10);
    // The random source drops frames while the ring is full, so a consumer stalled on
    // the disk near the end can lose the last few tens of milliseconds.
    QVERIFY2(store.duration() >= 150 && store.duration() <= 300,
             qPrintable(QString::number(store.duration())));
}

void TestCapture::unknownProtocolHasNoSource()
{
    QTemporaryDir dir;
    RecordingStore store(dir.path(), setOf({0}), 0);
    auto chain = createCaptureChain(DmxProtocol::None, &store);
    QVERIFY(chain->sink());
    QVERIFY(!chain->source());
    auto random = createCaptureChain(DmxProtocol::Random, &store);
    QVERIFY(random->source());
}

void TestCapture::takesLoseAndDoubleNothing_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("queuedGapMs"); // 0: pushed while capturing, one a millisecond
    QTest::addColumn<int>("takes");       // finished before the stop, at least
    // Frames flow across the boundaries: the one that crosses goes to exactly one take.
    QTest::newRow("frames across the limit") << 800 << 0 << 2;
    // Nothing arrives at the limit: the consumer's time-out starts the next take.
    QTest::newRow("quiet at the limit") << 20 << 0 << 2;
    // Frames already queued when the consumer comes to them, from both sides of a limit:
    // each frame's own time decides its take.
    QTest::newRow("queued across the limit") << 3 << 155 << 1;
}

void TestCapture::takesLoseAndDoubleNothing()
{
    QFETCH(int, frames);
    QFETCH(int, queuedGapMs);
    QFETCH(int, takes);
    // Long enough for the test's event loop to hand over the next store on a loaded machine.
    constexpr qint64 limitMs = 300;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<RecordingStore>> stores;
    // More than the takes a loaded machine can need: frames come at most one a millisecond.
    for (int i = 0; i < 24; ++i) {
        QVERIFY(QDir(dir.path()).mkdir(QString::number(i)));
        stores.push_back(
            std::make_unique<RecordingStore>(dir.filePath(QString::number(i)), setOf({1, 2}), 0));
    }
    EventCatcher events;
    DmxSink sink(stores[0].get());
    ScriptedSource source(&sink);
    StopRecordCondition stop;
    stop.setTimeLimit(limitMs);
    source.setup(0, setOf({1, 2}), StartRecordCondition(), stop);
    // Every frame unique: its number in the first two values.
    for (int i = 0; i < frames; ++i) {
        const std::vector<quint8> values{quint8(i & 0xff), quint8(i >> 8), 7};
        if (queuedGapMs == 0) {
            source.add(quint32(1 + i % 2), values);
            continue;
        }
        if (i > 0)
            QThread::msleep(queuedGapMs);
        QVERIFY(source.pushFrame(quint32(1 + i % 2), values.data(), quint32(values.size())));
    }
    sink.setNextTake(stores[1].get());
    source.start();
    // The next take's store is handed over after each boundary, as the engine does.
    size_t handed = 1;
    QElapsedTimer timer;
    timer.start();
    while ((!source.allPushed() || events.takes.size() < size_t(takes)) && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (events.takes.size() >= handed && handed + 1 < stores.size())
            sink.setNextTake(stores[++handed].get());
        QThread::msleep(2);
    }
    QVERIFY(events.takes.size() >= size_t(takes));
    source.stop();
    sink.setNextTake(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(events.count(StoppedRecordingEvent::eventType()), 1, 5000);
    QCOMPARE(events.stopFlag, 0);
    const size_t used = events.takes.size() + 1;
    for (size_t k = 0; k + 1 < used; ++k) {
        QCOMPARE(events.takes[k].first, int(k + 1));
        QCOMPARE(events.takes[k].second, limitMs * 1000000); // the limit, however late it was noticed
    }

    for (UniverseIndex u : {UniverseIndex(1), UniverseIndex(2)}) {
        std::vector<StreamRecord> joined;
        for (size_t k = 0; k < used; ++k) {
            std::vector<StreamRecord> records = streamRecords(*stores[k], u);
            for (const StreamRecord& r : records)
                QVERIFY2(r.timeNs >= 0 && r.timeNs < limitMs * 1000000,
                         qPrintable(QString::number(r.timeNs)));
            if (k > 0) {
                // Each take opens at 0 with the values the last one ended with.
                QVERIFY(!records.empty() && !joined.empty());
                QCOMPARE(records.front(), (StreamRecord{0, joined.back().values}));
                records.erase(records.begin());
            }
            joined.insert(joined.end(), records.begin(), records.end());
        }
        QStringList got;
        for (const StreamRecord& r : joined)
            got << QString::fromLatin1(r.values);
        QStringList want;
        for (int i = u - 1; i < frames; i += 2)
            want << QString::asprintf("%02x%02x07", i & 0xff, i >> 8);
        QCOMPARE(got, want);
    }
}

void TestCapture::takeThatCannotOpenEndsAtLimit()
{
    // The next take's folder is gone: the recording ends at the limit in the running take,
    // as without takes, and nothing is lost.
    Fixture f;
    RecordingStore missing(f.dir.filePath("no/such/folder"), setOf({1, 2}), 0);
    f.sink.setNextTake(&missing);
    StopRecordCondition stop;
    stop.setTimeLimit(100);
    f.source.setup(0, setOf({1}), StartRecordCondition(), stop);
    for (int i = 0; i < 300; ++i)
        f.source.add(1, frame(static_cast<quint8>(i)));
    f.source.start();
    QVERIFY(f.waitStopped());
    f.source.stop();
    QCOMPARE(f.events.stopFlag, 1);
    QVERIFY(f.events.takes.empty());
    QCOMPARE(f.store.duration(), qint64(100));
    QVERIFY(f.store.recordCount(1) > 0);
}

void TestCapture::takeOpeningIsNoFrame()
{
    // The values a take opens with did not arrive at its time 0: a frame 5 ms later must
    // not read as a 5 ms interval, or the take's frame rate comes out too high.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("next"));
    EventCatcher events;
    RecordingStore first(dir.path(), setOf({1}), 0);
    RecordingStore next(dir.filePath("next"), setOf({1}), 0);
    DmxSink sink(&first);
    sink.setNextTake(&next);
    constexpr qint64 ms = 1000000;
    const qint64 t0 = 1000 * ms;
    sink.recordingStarted(t0);
    const std::vector<quint8> values = frame(9, 4);
    QVERIFY(sink.recordFrame(1, values.data(), 4, t0));
    QVERIFY(sink.startNextTake(t0 + 100 * ms));
    for (qint64 t = 105; t <= 205; t += 25)
        QVERIFY(sink.recordFrame(1, values.data(), 4, t0 + t * ms));
    sink.recordingStopped(t0 + 210 * ms, false);
    QCOMPARE(next.frameRate(1), 40.0);
    QCOMPARE(next.recordCount(1), 1); // the opening values, unchanged after it
    QTRY_COMPARE(events.count(StoppedRecordingEvent::eventType()), 1);
    QCOMPARE(events.takes, (std::vector<std::pair<int, qint64>>{{1, 100 * ms}}));
}

void TestCapture::takeSavesGetTheirOwnFiles()
{
    // Takes named by their start times can share a name; one whose save still runs has no
    // file yet, and must not be written over by the next.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.tvcap");
    RecordingSessionTakes takes;
    takes.saveInBackground({std::make_unique<QuorvelProject>(true), 1, 0}, path, {});
    QCOMPARE(takes.freeSavePath(path), dir.filePath("recording-1.tvcap"));
    QCOMPARE(RecordingSessionTakes::freePath(path), path); // by the files alone
    QTRY_COMPARE(takes.runningSaves(), 0);
}

QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
