#include "channelsummary.h"
#include "recordingstore.h"

#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kMs = 1000000;
constexpr qint64 kSecond = ChannelSummary::kBlockNs;

// One record of universe 0: the channels set (others 0) among the first `count`.
struct Record
{
    qint64 timeNs;
    std::map<int, int> values;
    int count = 512;
};
using Records = std::vector<Record>;

std::array<quint8, 512> valuesOf(const Record& r)
{
    std::array<quint8, 512> values{};
    for (const auto& [channel, value] : r.values)
        values[static_cast<size_t>(channel)] = static_cast<quint8>(value);
    return values;
}

// The channel's value after each record, straight from the definition: zeros before the
// first record, the first of records at one time, channels beyond a short frame at 0.
struct Naive
{
    explicit Naive(const Records& records)
    {
        for (const Record& r : records) {
            if (!times.empty() && r.timeNs <= times.back())
                continue;
            times.push_back(r.timeNs);
            std::array<quint8, 512> v = valuesOf(r);
            std::fill(v.begin() + r.count, v.end(), quint8(0));
            states.push_back(v);
        }
    }
    quint8 valueAt(int channel, qint64 t) const // the value shown at time t
    {
        quint8 v = 0;
        for (size_t i = 0; i < times.size() && times[i] <= t; ++i)
            v = states[i][static_cast<size_t>(channel)];
        return v;
    }
    std::vector<qint64> changes(int channel) const
    {
        std::vector<qint64> out;
        quint8 previous = 0;
        for (size_t i = 0; i < times.size(); ++i) {
            const quint8 v = states[i][static_cast<size_t>(channel)];
            if (v != previous)
                out.push_back(times[i]);
            previous = v;
        }
        return out;
    }
    ChannelSummary::Range range(int channel, qint64 from, qint64 to) const
    {
        quint8 lo = valueAt(channel, from);
        quint8 hi = lo;
        for (size_t i = 0; i < times.size(); ++i) {
            if (times[i] > from && times[i] < to) {
                lo = std::min(lo, states[i][static_cast<size_t>(channel)]);
                hi = std::max(hi, states[i][static_cast<size_t>(channel)]);
            }
        }
        return {lo, hi};
    }
    std::vector<qint64> times;
    std::vector<std::array<quint8, 512>> states;
};

ChannelSummary summaryOf(const Records& records)
{
    ChannelSummary summary;
    for (const Record& r : records) {
        const auto values = valuesOf(r);
        summary.addRecord(0, r.timeNs, values.data(), r.count);
    }
    return summary;
}

// The channels a row touches, and their neighbours, which must stay quiet.
std::vector<int> channelsOf(const Records& records)
{
    std::vector<int> channels{0, 511};
    for (const Record& r : records)
        for (const auto& [channel, value] : r.values) {
            Q_UNUSED(value)
            channels.push_back(channel);
            channels.push_back(std::min(511, channel + 1));
        }
    return channels;
}

} // namespace

Q_DECLARE_METATYPE(Records)

class TestChannelSummary : public QObject
{
    Q_OBJECT

private slots:
    void matchesNaive_data();
    void matchesNaive();
    void readFromStore();
    void memoryOfChangesInEveryFrame();
};

void TestChannelSummary::matchesNaive_data()
{
    QTest::addColumn<Records>("records");
    QTest::newRow("no record") << Records{};
    QTest::newRow("no change") << Records{{0, {}}, {500 * kMs, {}}, {3 * kSecond, {}}};
    QTest::newRow("one change") << Records{{0, {}}, {2000 * kMs, {{0, 255}}}, {2500 * kMs, {{0, 255}}}};
    QTest::newRow("changes inside one ms")
        << Records{{1000 * kMs, {{4, 1}}}, {1000 * kMs + 300, {{4, 2}}}, {1000 * kMs + 600, {{4, 1}}}};
    QTest::newRow("change at the first and last record")
        << Records{{0, {{9, 7}}}, {kSecond, {{9, 7}, {3, 1}}}, {5 * kSecond + 1, {{3, 1}}}};
    QTest::newRow("16-bit pair, fine alone") << Records{
        {10 * kMs, {{46, 1}, {47, 0}}}, {20 * kMs, {{46, 1}, {47, 200}}}, {30 * kMs, {{46, 2}, {47, 0}}}};
    QTest::newRow("repeated time keeps the first")
        << Records{{0, {{1, 5}}}, {kMs, {{1, 6}}}, {kMs, {{1, 9}}}, {2 * kMs, {{1, 6}}}};
    QTest::newRow("short frame zeroes the rest")
        << Records{{0, {{100, 50}, {2, 3}}}, {kMs, {{100, 50}, {2, 3}}, 24}, {2 * kMs, {{2, 3}}, 512}};
    QTest::newRow("quiet blocks hold, record on a block's start") << Records{
        {500 * kMs, {{0, 10}}}, {3 * kSecond, {{0, 200}}}, {3700 * kMs, {{0, 50}}}, {7 * kSecond, {}}};
}

void TestChannelSummary::matchesNaive()
{
    QFETCH(Records, records);
    const Naive naive(records);
    const ChannelSummary summary = summaryOf(records);
    QCOMPARE(summary.recordCount(0), static_cast<int>(naive.times.size()));
    const qint64 end = naive.times.empty() ? 2 * kSecond : naive.times.back() + 2 * kSecond;
    for (int channel : channelsOf(records)) {
        const std::vector<qint64> changes = naive.changes(channel);
        QCOMPARE(summary.changeTimes(0, channel, 0, std::numeric_limits<qint64>::max()), changes);
        // From every time around a record: the next change at or after it, the previous before it.
        std::vector<qint64> probes{0, end};
        for (qint64 t : naive.times)
            probes.insert(probes.end(), {t - 1, t, t + 1});
        for (qint64 t : probes) {
            std::optional<qint64> next, previous;
            for (qint64 c : changes) {
                if (c >= t && !next)
                    next = c;
                if (c < t)
                    previous = c;
            }
            QCOMPARE(summary.nextChange(0, channel, t), next);
            QCOMPARE(summary.previousChange(0, channel, t), previous);
            QCOMPARE(summary.changedWithin(0, channel, t, t + kMs), next && *next < t + kMs);
        }
        for (qint64 first = 0; first * kSecond < end; ++first) {
            for (qint64 last = first + 1; last <= first + 3; ++last) {
                const ChannelSummary::Range want = naive.range(channel, first * kSecond, last * kSecond);
                const ChannelSummary::Range got = summary.range(0, channel, first, last);
                QCOMPARE(int(got.min), int(want.min));
                QCOMPARE(int(got.max), int(want.max));
            }
        }
    }
    // Per block, the channels that changed in it.
    for (qint64 block = 0; block * kSecond < end; ++block) {
        int changed = 0;
        for (int channel = 0; channel < 512; ++channel) {
            const auto changes = naive.changes(channel);
            changed += std::any_of(changes.begin(), changes.end(), [block](qint64 t) {
                return t >= block * kSecond && t < (block + 1) * kSecond;
            });
        }
        QCOMPARE(summary.changedChannels(0, block), changed);
    }
    // A pair changes when either of its channels does.
    const std::vector<int> pair{46, 47};
    std::vector<qint64> either = naive.changes(46);
    const auto fine = naive.changes(47);
    either.insert(either.end(), fine.begin(), fine.end());
    std::sort(either.begin(), either.end());
    for (qint64 t : naive.times) {
        const auto next = std::lower_bound(either.begin(), either.end(), t);
        QCOMPARE(summary.nextChange(0, pair, t),
                 next == either.end() ? std::nullopt : std::optional<qint64>(*next));
        QCOMPARE(summary.previousChange(0, pair, t),
                 next == either.begin() ? std::nullopt : std::optional<qint64>(*(next - 1)));
    }
}

void TestChannelSummary::readFromStore()
{
    // Two universes through the store's files: the same summary as fed record by record,
    // and as the store kept while writing.
    QTemporaryDir dir;
    std::shared_ptr<const ChannelSummary> written;
    bitvector universes(kUniverseCount);
    universes.set(0);
    universes.set(7);
    const Records records{{0, {{0, 1}}},
                          {kMs, {{0, 2}, {5, 9}}},
                          {kMs, {{0, 3}}},
                          {1500 * kMs, {{5, 9}}},
                          {3 * kSecond, {{0, 255}}}};
    {
        RecordingStore store(dir.path(), universes, 0);
        QVERIFY(store.open(true));
        for (const Record& r : records) {
            const auto values = valuesOf(r);
            store.writeFrame(0, values.data(), 512, r.timeNs);
            store.writeFrame(7, values.data(), 24, r.timeNs + 1);
        }
        QVERIFY(store.finish(4 * kSecond));
        written = store.summary();
    }
    RecordingStore store(dir.path(), universes, 4000);
    QVERIFY(store.open(false));
    const ChannelSummary read = ChannelSummary::fromStore(store);
    const ChannelSummary fed = summaryOf(records);
    QCOMPARE(read.recordCount(0), fed.recordCount(0));
    QCOMPARE(read.recordCount(7), fed.recordCount(0));
    for (int channel : {0, 5, 100}) {
        QCOMPARE(read.changeTimes(0, channel, 0, 10 * kSecond), fed.changeTimes(0, channel, 0, 10 * kSecond));
        std::vector<qint64> shifted = fed.changeTimes(0, channel, 0, 10 * kSecond);
        for (qint64& t : shifted)
            ++t;
        QCOMPARE(read.changeTimes(7, channel, 0, 10 * kSecond), shifted);
        QCOMPARE(written->changeTimes(7, channel, 0, 10 * kSecond), shifted);
        QCOMPARE(written->changeTimes(0, channel, 0, 10 * kSecond),
                 read.changeTimes(0, channel, 0, 10 * kSecond));
    }
    QVERIFY(!store.summary());
    QVERIFY(!read.contains(3));
    QCOMPARE(read.nextChange(3, 0, 0), std::nullopt);
}

void TestChannelSummary::memoryOfChangesInEveryFrame()
{
    // One universe, every channel changing in every frame at 44 fps for a minute: the runs
    // stay one per channel, so the memory is the times and the blocks.
    ChannelSummary summary;
    std::array<quint8, 512> values{};
    const qint64 frames = 60 * 44;
    for (qint64 f = 0; f < frames; ++f) {
        for (int c = 0; c < 512; ++c)
            values[static_cast<size_t>(c)] = static_cast<quint8>(c * 7 + f * 3);
        summary.addRecord(0, f * kSecond / 44, values.data(), 512);
    }
    QCOMPARE(summary.changeTimes(0, 300, 0, kSecond).size(), size_t(44));
    QCOMPARE(summary.changedChannels(0, 59), 512);
    const qint64 perRecord = 8;
    const qint64 perBlock = 3 * 512 + 16;
    QVERIFY2(summary.memory() < frames * perRecord * 2 + 60 * perBlock + 512 * 64 + 4096,
             qPrintable(QString::number(summary.memory())));
}

QTEST_GUILESS_MAIN(TestChannelSummary)
#include "tst_channelsummary.moc"
