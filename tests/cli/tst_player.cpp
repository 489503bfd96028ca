// Playback and export without a network: the player's schedule on a clock that jumps to
// each wake-up, the play and export command lines, and exported files read back.
#include "cliarguments.h"
#include "clitestsupport.h"
#include "dmxsender.h"
#include "playbackclock.h"
#include "playbackfeed.h"
#include "player.h"
#include "recordingexport.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

using namespace std::chrono;

namespace {
// Nanoseconds per millisecond; every time here is in nanoseconds, and test tables give
// milliseconds that are multiplied by this.
constexpr qint64 kMs = 1000000;
constexpr qint64 kStart = 5000 * kMs; // the fake clock's time when playback starts

// Records given as (ms, universe, first value); the rest of each frame is zero.
class FakeSource : public RecordSource
{
public:
    // All records in the order added; rewind and next read them but never change them.
    std::vector<StoredRecord> records;
    // The records still to be returned by next, held in reverse time order so that pop_back yields
    // the earliest.
    std::vector<StoredRecord> pending;

    // Whole-millisecond times only; a record at a fractional time is made by copying one in
    // records and setting its timeNs.
    void add(qint64 ms, UniverseIndex universe, quint8 value, int count = 512)
    {
        StoredRecord r;
        r.timeNs = ms * kMs;
        r.universe = universe;
        r.values[0] = value;
        r.count = count;
        records.push_back(r);
    }
    // Builds the queue for a pass over fromNs..toNs: first each universe's last record at or
    // before fromNs, restamped to fromNs as that universe's state, then the records after fromNs
    // up to and including toNs. With showRecording and rewind(60 ms, 2999 ms), the queue is u0=1
    // and u1=9 at 60 ms, then u0=2 at 100 ms; the 3000 ms record falls outside the range.
    bool rewind(qint64 fromNs, qint64 toNs) override
    {
        pending.clear();
        // A std::map, so the state records come out by ascending universe index, and a later
        // record of the same universe overwrites an earlier one; this relies on records being
        // added in time order.
        std::map<UniverseIndex, StoredRecord> atFrom;
        for (const StoredRecord& r : records) {
            if (r.timeNs <= fromNs) {
                atFrom[r.universe] = r;
                atFrom[r.universe].timeNs = fromNs;
            }
        }
        for (const auto& r : atFrom)
            pending.push_back(r.second);
        for (const StoredRecord& r : records) {
            if (r.timeNs > fromNs && r.timeNs <= toNs)
                pending.push_back(r);
        }
        // Stable, so state records that share fromNs keep their universe order.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const StoredRecord& a, const StoredRecord& b) { return a.timeNs < b.timeNs; });
        std::reverse(pending.begin(), pending.end());
        return true;
    }
    // Returns false once the queue is empty, which ends the pass.
    bool next(StoredRecord* r) override
    {
        if (pending.empty())
            return false;
        *r = pending.back();
        pending.pop_back();
        return true;
    }
};

// Universe 0 changes at 0, 100 and 3000 ms; universe 1 (24 channels) is set once at 50 ms.
FakeSource showRecording()
{
    FakeSource source;
    source.add(0, 0, 1);
    source.add(50, 1, 9, 24);
    source.add(100, 0, 2);
    source.add(3000, 0, 3);
    return source;
}

// Time only moves when the player asks to sleep, so each test runs instantly and every send is
// stamped with the exact wake-up time.
class FakeClock : public PlaybackClock
{
public:
    qint64 time = kStart;
    // Leaving stopAt at the maximum lets every sleep succeed; a lower value makes the first sleep
    // to it or beyond fail, which schedule expects to end run() with Stopped.
    qint64 stopAt = std::numeric_limits<qint64>::max();
    qint64 now() override { return time; }
    bool sleepUntil(qint64 ns) override
    {
        if (ns >= stopAt)
            return false;
        // Never moves backwards, so a wake-up already in the past leaves the time unchanged.
        time = std::max(time, ns);
        return true;
    }
};

// "ms:universe=value" per frame sent, ms after the start of playback.
class FakeSender : public DmxSender
{
public:
    explicit FakeSender(FakeClock& clock) : m_clock(clock) {}
    QStringList sent;
    int services = 0;
    bool start(int) override { return true; }
    // Times that are not whole milliseconds are printed as a decimal, so fractional due times
    // under a rate show up in the expected strings instead of being rounded away.
    bool sendDmx(quint16 universe, const quint8* values, int) override
    {
        const qint64 ns = m_clock.time - kStart;
        sent << QStringLiteral("%1:%2=%3")
                    .arg(ns % kMs ? QString::number(double(ns) / kMs) : QString::number(ns / kMs))
                    .arg(universe)
                    .arg(values[0]);
        return true;
    }
    // Counts calls so the tests can check that service keeps being called while time passes.
    void service() override { ++services; }
    void stop() override {}
    QString lastError() const override { return QString(); }

private:
    FakeClock& m_clock;
};
} // namespace

// Each slot with a _data partner runs once per row of that table.
class TestPlayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void schedule_data();
    void schedule();
    void longShowWithoutDrift();
    void feed_data();
    void feed();
    void playArguments_data();
    void playArguments();
    void playMapFitsTheRecording_data();
    void playMapFitsTheRecording();
    void exportCsv_data();
    void exportCsv();
    void exportOla();
};

void TestPlayer::schedule_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<bool>("loop");
    // A negative value leaves the clock unstopped, so run() should finish on its own.
    QTest::addColumn<qint64>("stopMs"); // the clock refuses to sleep to this time
    QTest::addColumn<QStringList>("sent");
    // The recording: universe 1 changes at 0, 100 and 3000 ms; universe 2 is set once at
    // 50 ms. Universe 2 is sent as 20.
    QTest::newRow("1x, whole, keep-alives every second")
        << 1.0 << qint64(0) << qint64(3000) << false << qint64(-1)
        << QStringList{"0:1=1",    "50:20=9",   "100:1=2",  "1050:20=9",
                       "1100:1=2", "2050:20=9", "2100:1=2", "3000:1=3"};
    // Record times are halved (50 ms becomes 25), but universe 20 is still resent 1000 ms after
    // its last send, at 1025.
    QTest::newRow("2x halves the times, not the keep-alive")
        << 2.0 << qint64(0) << qint64(3000) << false << qint64(-1)
        << QStringList{"0:1=1", "25:20=9", "50:1=2", "1025:20=9", "1050:1=2", "1500:1=3"};
    // At 0.1x, 50 ms plays at 500 and 100 ms at 1000; the keep-alive for 20 is due at 1500, and
    // the next wake-up at 2000 is at or beyond the stop at 1600, so the run ends Stopped.
    QTest::newRow("0.1x") << 0.1 << qint64(0) << qint64(200) << false << qint64(1600)
                          << QStringList{"0:1=1", "500:20=9", "1000:1=2", "1500:20=9"};
    // Starting at 60 ms sends both universes' state at 0; 100 ms plays at 40; the 3000 ms record
    // is past 2999, so only keep-alives follow until the end.
    QTest::newRow("from sends each universe's state, to cuts")
        << 1.0 << qint64(60) << qint64(2999) << false << qint64(-1)
        << QStringList{"0:1=1", "0:20=9", "40:1=2", "1000:20=9", "1040:1=2", "2000:20=9", "2040:1=2"};
    // At 120 ms playback wraps to 0 and resends only universe 1's state, because universe 20's
    // record at 50 ms lies after from; the stop at 300 ms ends the run.
    QTest::newRow("loop starts again at from") << 1.0 << qint64(0) << qint64(120) << true << qint64(300)
                                               << QStringList{"0:1=1",    "50:20=9", "100:1=2", "120:1=1",
                                                              "170:20=9", "220:1=2", "240:1=1", "290:20=9"};
}

void TestPlayer::schedule()
{
    QFETCH(double, rate);
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(bool, loop);
    QFETCH(qint64, stopMs);
    QFETCH(QStringList, sent);
    FakeSource source = showRecording();
    FakeClock clock;
    if (stopMs >= 0)
        clock.stopAt = kStart + stopMs * kMs;
    FakeSender sender(clock);
    Player::Settings settings;
    settings.fromNs = fromMs * kMs;
    settings.toNs = toMs * kMs;
    settings.rate = rate;
    settings.loop = loop;
    // Maps recording universe 0 to 1 and universe 1 to 20, the numbers seen in the expected
    // strings.
    settings.numbers = {{0, 1}, {1, 20}};
    Player player(source, sender, clock, settings);
    QCOMPARE(player.run(), stopMs >= 0 ? Player::Outcome::Stopped : Player::Outcome::Finished);
    QCOMPARE(sender.sent, sent);
    QCOMPARE(player.framesSent(), qint64(sent.size()));
    // Expects at least one service call per service interval of fake time that has passed.
    QVERIFY(sender.services >= int((clock.time - kStart) / Player::kServiceIntervalNs));
}

void TestPlayer::longShowWithoutDrift()
{
    // A long show at a fractional rate: each time is computed from the start, so the
    // last record is due exactly where the arithmetic says, with no accumulated error.
    FakeSource source;
    // 44 records a second for 30 minutes, 79200 in all, at integer-millisecond times.
    for (int i = 0; i < 30 * 60 * 44; ++i)
        source.add(i * 1000 / 44, 0, quint8(i));
    FakeClock clock;
    FakeSender sender(clock);
    Player::Settings settings;
    settings.toNs = 1800 * 1000 * kMs;
    settings.rate = 3.0;
    settings.numbers = {{0, 0}};
    Player player(source, sender, clock, settings);
    QCOMPARE(player.run(), Player::Outcome::Finished);
    const qint64 lastMs = (30 * 60 * 44 - 1) * 1000 / 44;
    // The expected string formats the last due time, a fractional millisecond at 3x, with the same
    // kind of double formatting the sender uses.
    QCOMPARE(sender.sent.constLast(),
             QStringLiteral("%1:0=%2").arg(double(lastMs) / 3.0).arg(quint8(30 * 60 * 44 - 1)));
    // The position stays in recording time, which is unaffected by the rate.
    QCOMPARE(player.position(), lastMs * kMs);
}

void TestPlayer::feed_data()
{
    // Each step's time is in milliseconds after kStart; all steps run in order on a single feed
    // and clock.
    QTest::addColumn<QStringList>("steps"); // "ms command": show P, play F-T@R, rate R, hold, run
    QTest::addColumn<QStringList>("sent");
    // The recording of schedule(): universe 1 changes at 0, 100 and 3000 ms; universe 2
    // (sent as 20) is set once at 50 ms.
    QTest::newRow("every record at its own time, then the last look stays")
        << QStringList{"0 play 0-3000@1", "4100 run"}
        << QStringList{"0:1=1",    "50:20=9",  "100:1=2",   "1050:20=9", "1100:1=2", "2050:20=9",
                       "2100:1=2", "3000:1=3", "3050:20=9", "4000:1=3",  "4050:20=9"};
    // At 60 ms the rate becomes 2, so 100 ms is due at 60 + 40/2 = 80 and 3000 ms at 60 + 2940/2 =
    // 1530.
    QTest::newRow("a new rate goes on from the position reached")
        << QStringList{"0 play 0-3000@1", "60 rate 2", "1600 run"}
        << QStringList{"0:1=1", "50:20=9", "80:1=2", "1050:20=9", "1080:1=2", "1530:1=3"};
    // After hold the 100 ms change is never sent, and the keep-alive at 1000 still carries value
    // 1.
    QTest::newRow("hold keeps the look") << QStringList{"0 play 0-3000@1", "60 hold", "1200 run"}
                                         << QStringList{"0:1=1", "50:20=9", "1000:1=1", "1050:20=9"};
    QTest::newRow("play from a position sends its look first")
        << QStringList{"0 play 60-3000@1", "50 run"} << QStringList{"0:1=1", "0:20=9", "40:1=2"};
    // show 120 sends the look at 120 ms for both universes; show 20 sends only universe 1, since
    // universe 20 is first set at 50 ms; the play's records are not sent afterwards, and universe
    // 20's keep-alive follows at 1010.
    QTest::newRow("show sends the look at each position, a later one stops playing")
        << QStringList{"0 play 0-3000@1", "10 show 120", "20 show 20", "1015 run"}
        << QStringList{"0:1=1", "10:1=2", "10:20=9", "20:1=1", "1010:20=9"};
}

void TestPlayer::feed()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sent);
    FakeSource source = showRecording();
    FakeClock clock;
    FakeSender sender(clock);
    PlaybackFeed feed(source, sender, {{0, 1}, {1, 20}});
    for (const QString& step : steps) {
        const QStringList parts = step.split(' ');
        const qint64 at = kStart + parts[0].toLongLong() * kMs;
        // The thread's loop: sleep to each wake-up up to the step's time, send what is due.
        for (qint64 wake = feed.nextWake(); wake <= at; wake = feed.nextWake()) {
            // A wake-up earlier than the current time leaves the clock where it is.
            clock.time = std::max(clock.time, wake);
            feed.runUntil(clock.time);
        }
        // Commands act at the step's exact time, even if no wake-up fell on it.
        clock.time = at;
        const QString command = parts[1];
        if (command == QLatin1String("play")) {
            // "F-T@R" splits into from, to and rate.
            const QStringList range = parts[2].split(QRegularExpression("[-@]"));
            QVERIFY(feed.play(range[0].toLongLong() * kMs, range[1].toLongLong() * kMs, range[2].toDouble(),
                              [at] { return at; }));
        } else if (command == QLatin1String("show")) {
            QVERIFY(feed.show(parts[2].toLongLong() * kMs, at));
        } else if (command == QLatin1String("rate")) {
            feed.setRate(parts[2].toDouble(), at);
        } else if (command == QLatin1String("hold")) {
            feed.hold();
        }
        // Sends what the command made due at once, such as the look at a new position.
        feed.runUntil(at);
    }
    QCOMPARE(sender.sent, sent);
    QVERIFY(sender.services > 0);
}

void TestPlayer::playArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("rate");
    const QStringList base{"show.tvcap", "-p", "sacn", "-i", "eth0"};
    QTest::newRow("defaults") << base << true << 1.0;
    // The rate accepts an "x" suffix, and --to accepts minutes:seconds.
    QTest::newRow("all options") << base + QStringList{"--rate", "2.5x",       "--from", "10",
                                                       "--to",   "1:00",       "--loop", "--map",
                                                       "1=5",    "--priority", "150",    "-q"}
                                 << true << 2.5;
    // The rows expect rates from 0.1 to 10 to be accepted and 0 or 10.5 to be refused.
    QTest::newRow("slowest") << base + QStringList{"-r", "0.1"} << true << 0.1;
    QTest::newRow("rate above 10") << base + QStringList{"-r", "10.5"} << false << 0.0;
    QTest::newRow("rate 0") << base + QStringList{"-r", "0"} << false << 0.0;
    QTest::newRow("from after to") << base + QStringList{"--from", "20", "--to", "10"} << false << 0.0;
    QTest::newRow("priority 201") << base + QStringList{"--priority", "201"} << false << 0.0;
    // Broadcast is expected only with artnet, and priority only with sacn.
    QTest::newRow("broadcast with sacn") << base + QStringList{"--broadcast"} << false << 0.0;
    QTest::newRow("artnet broadcast")
        << QStringList{"f", "-p", "artnet", "-i", "1", "--broadcast"} << true << 1.0;
    QTest::newRow("priority with artnet")
        << QStringList{"f", "-p", "artnet", "-i", "1", "--priority", "5"} << false << 0.0;
    QTest::newRow("random protocol") << QStringList{"f", "-p", "random", "-i", "1"} << false << 0.0;
    QTest::newRow("no interface") << QStringList{"f", "-p", "sacn"} << false << 0.0;
    // Only an error outcome is checked for a non-empty message; rate is compared only on success.
    QTest::newRow("no file") << QStringList{"-p", "sacn", "-i", "1"} << false << 0.0;
}

void TestPlayer::playArguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(double, rate);
    Cli::PlayOptions options;
    const Cli::ParseOutcome outcome = Cli::parsePlayArguments(args, &options);
    QCOMPARE(outcome.status == Cli::ParseStatus::Ok, ok);
    if (!ok) {
        QVERIFY(!outcome.error.isEmpty());
        return;
    }
    QCOMPARE(options.rate, rate);
}

void TestPlayer::playMapFitsTheRecording_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QByteArray>("message");
    // The recording holds random-source universes 0 and 1, sent as Art-Net.
    QTest::newRow("two onto one") << "0=11, 1=11" << QByteArray("would both go out as universe 11");
    // Universe 0 mapped to 1 collides with universe 1, which keeps its own number.
    QTest::newRow("onto the other's own number") << "0=1" << QByteArray("would both go out as universe 1");
    QTest::newRow("not in the recording") << "5=7" << QByteArray("holds no universe 5");
}

void TestPlayer::playMapFitsTheRecording()
{
    QFETCH(QString, map);
    QFETCH(QByteArray, message);
    CliRunner cli;
    QVERIFY(cli.isValid());
    // Records 0.3 s from the random source into r.tvcap inside the runner's working directory.
    QCOMPARE(cli.run({"record", "-p", "random", "-u", "0-1", "--stop", "after:0.3s", "-o", "r.tvcap", "-q"})
                 .exitCode,
             0);
    // Refused before any interface is looked at.
    const CliResult r = cli.run({"play", "r.tvcap", "-p", "artnet", "-i", "none", "--map", map});
    // The interface "none" would fail on its own, so an exit of 2 with a --map message shows the
    // map is checked against the recording first.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("--map: ") && r.err.contains(message), r.err.constData());
}

void TestPlayer::exportCsv_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<qint64>("fromMs");
    // In the change layout, 512 rows come from universe 1's first full frame and 512 from universe
    // 2's first frame, which is padded to 512; the 100.5 ms change adds one row, and the 200 ms
    // record, equal to the one before it, adds none.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<QString>("lastRow");
    // Universe 0 (shown as 1): 512 channels at 0 ms, channel 1 changes at 100.5 ms and
    // nothing at 200 ms; universe 1 (shown as 2): 24 values at 50 ms.
    QTest::newRow("changes") << false << qint64(0) << 1 + 512 + 512 + 1 << "0.000,1,1,1"
                             << "100.500,1,1,2";
    // The state at 60 ms is written at 60.000 for both universes, universe 1 first, so the count
    // is unchanged.
    QTest::newRow("changes from 60 ms") << false << qint64(60) << 1 + 512 + 512 + 1 << "60.000,1,1,1"
                                        << "100.500,1,1,2";
    // Wide writes one row per record, four here, including the unchanged 200 ms frame.
    QTest::newRow("wide") << true << qint64(0) << 1 + 4 << "0.000,1,1"
                          << "200.000,1,2";
}

void TestPlayer::exportCsv()
{
    QFETCH(bool, wide);
    QFETCH(qint64, fromMs);
    QFETCH(int, rows);
    QFETCH(QString, firstRow);
    QFETCH(QString, lastRow);
    FakeSource source;
    source.add(0, 0, 1);
    source.add(50, 1, 7, 24);
    // A copy of the 0 ms frame at 100.5 ms with channel 1 set to 2, because add only takes whole
    // milliseconds.
    source.records.push_back(source.records[0]);
    source.records.back().timeNs = 100500000;
    source.records.back().values[0] = 2;
    source.add(200, 0, 2);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Universes are shown one higher than their index, through the lambda.
    QVERIFY(RecordingExport::writeCsv(
        source, fromMs * kMs, 300 * kMs, [](UniverseIndex u) { return u + 1; },
        wide ? RecordingExport::CsvLayout::Wide : RecordingExport::CsvLayout::Changes, out));
    const QStringList lines = QString::fromLatin1(out.data()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), rows);
    // A wide header has time and universe plus 512 channel columns, making 514; a change row has
    // time, universe, channel and value.
    QCOMPARE(lines[0].split(',').size(), wide ? 514 : 4);
    // In wide rows more channel values follow, so the comma is added to keep the match exact.
    QVERIFY(lines[1].startsWith(firstRow + (wide ? "," : "")));
    QVERIFY2(lines.constLast().startsWith(lastRow), qPrintable(lines.constLast().left(40)));
    if (wide)
        QCOMPARE(lines[2].count(','), 513); // the 24-value frame is padded to 512
}

void TestPlayer::exportOla()
{
    FakeSource source;
    source.add(0, 0, 1, 3);
    source.add(22, 1, 7, 2);
    source.records.push_back(source.records[0]);
    // Waits are written so their running sums are whole-millisecond times: 22, then 23 to reach 45
    // for the 45.7 ms frame, then 45 to reach 90.
    source.records.back().timeNs = 45700000; // 45.7 ms: waits add up to whole-ms times
    source.add(90, 0, 3, 3);
    QTemporaryDir dir;
    const QString path = dir.filePath("show");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each frame becomes a line "universe values" with only the recorded channel count, followed
    // by a wait line in milliseconds except after the last frame.
    QVERIFY(RecordingExport::writeOlaShow(
        source, 0, 100 * kMs, [](UniverseIndex u) { return u + 1; }, file));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(file.readAll()),
             QStringLiteral("OLA Show\n1 1,0,0\n22\n2 7,0\n23\n1 1,0,0\n45\n1 3,0,0\n"));
    file.close();
    // Reading the file back with ola_recorder is optional; without it only the text above is
    // checked.
    const QString peer = QStandardPaths::findExecutable("ola_recorder");
    if (peer.isEmpty())
        QSKIP("ola_recorder is not installed (bench/peer/install-peer.sh); the file's text was checked");
    QProcess verify;
    verify.start(peer, {"--verify", path});
    // Allows the verifier up to 20 seconds before the test fails.
    QVERIFY(verify.waitForFinished(20000));
    QCOMPARE(verify.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
