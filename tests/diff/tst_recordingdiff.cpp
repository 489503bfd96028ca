// Comparing what two recordings output: tolerance, alignment, missing universes, lengths.
#include "recordingdiff.h"
#include "recordingstore.h"

#include <QtTest>

#include <memory>

namespace {

// Nanoseconds in one millisecond. Record times and durations are written in ms in these tests and
// become store timestamps in ns through this factor.
constexpr qint64 kMs = 1000000;

// A recording in a folder of its own, written from a text of records: "U@MS:C=V,C=V ..."
// (universe, time in ms, channels 1-512 set on top of the universe's previous record).
class Recording
{
public:
    // Parses every record first, so the store can be opened knowing each universe used, then
    // writes the records in text order as whole frames. For example, "0@100:5=255" becomes
    // universe 0 at 100000000 ns with channel 5 at 255, and a time of "1000.5" gives 1000500000 ns
    // because it is read as a double.
    Recording(const QString& records, qint64 durationMs)
    {
        bitvector universes(kUniverseCount);
        struct Record
        {
            int universe;
            qint64 ns;
            QList<QPair<int, int>> values;
        };
        QList<Record> list;
        for (const QString& item : records.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList head = item.section(QLatin1Char(':'), 0, 0).split(QLatin1Char('@'));
            Record r{head[0].toInt(), qint64(head[1].toDouble() * kMs), {}};
            for (const QString& pair :
                 item.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                r.values.append({pair.section(QLatin1Char('='), 0, 0).toInt(),
                                 pair.section(QLatin1Char('='), 1).toInt()});
            universes.set(r.universe);
            list.append(r);
        }
        m_store = std::make_unique<RecordingStore>(m_dir.path(), universes, 0);
        if (!m_store->open(true))
            qFatal("cannot open the store");
        // Holds the last look of each universe. The first operator[] access value-initializes the
        // array, so a universe starts with all channels at zero and each record changes only the
        // channels it lists.
        std::map<int, std::array<quint8, kDmxChannels>> look;
        for (const Record& r : qAsConst(list)) {
            auto& values = look[r.universe];
            for (const auto& [channel, value] : r.values)
                values[size_t(channel - 1)] = quint8(value);
            // Each write passes all kDmxChannels values, so a channel a record leaves out keeps
            // its earlier value in the stored frame.
            m_store->writeFrame(UniverseIndex(r.universe), values.data(), kDmxChannels, r.ns);
        }
        // Ends the recording at the given length, which may lie after the last record. The length
        // is also kept in ms for compare().
        m_store->finish(durationMs * kMs);
        m_duration = durationMs;
    }
    const RecordingStore& store() const { return *m_store; }
    qint64 duration() const { return m_duration; }

private:
    // Declared before the store so it is destroyed after it: the store is torn down before its
    // folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingStore> m_store;
    qint64 m_duration = 0;
};

// Durations go to RecordingDiff::compare in milliseconds, while the tolerance is converted here to
// nanoseconds.
DiffResult compare(const Recording& a, const Recording& b, qint64 toleranceMs = 0,
                   DiffAlign align = DiffAlign::Start)
{
    DiffOptions options;
    options.toleranceNs = toleranceMs * kMs;
    options.align = align;
    return RecordingDiff::compare(a.store(), a.duration(), b.store(), b.duration(), options);
}

} // namespace

// Lets DiffAlign serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(DiffAlign)

class TestRecordingDiff : public QObject
{
    Q_OBJECT
private slots:
    void channelChanges_data();
    void channelChanges();
    void missingUniverse();
    void chosenUniverses();
    void lastMillisecond();
};

void TestRecordingDiff::channelChanges_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<qint64>("durationB");
    QTest::addColumn<qint64>("tolerance");
    QTest::addColumn<DiffAlign>("align");
    QTest::addColumn<int>("spans");      // of channel 5; 0: identical
    QTest::addColumn<qint64>("firstMs"); // where its first difference starts
    QTest::addColumn<qint64>("differingMs");

    // In A, channel 5 is 0 until 100 ms, 255 until 300, 0 until 600 and 40 to the end. In "started
    // later, start", B makes the same changes 500 ms later. It differs 100-300 (0 against 255),
    // then without a break 600-1100 (255, then 0, against 40). That gives 2 spans and 200 + 500 =
    // 700 ms.
    const QString show = QStringLiteral("0@0:5=0 0@100:5=255 0@300:5=0 0@600:5=40");
    struct Row
    {
        const char* name;
        QString b;
        qint64 tolerance;
        int spans;
        qint64 firstMs;
        qint64 differingMs;
        qint64 durationB;
        DiffAlign align;
    };
    // Worked rows: "a value B skips" holds 255 while A is 0 from 300 to 600, so 300 ms differ.
    // "other value" differs by 254 against 255 for 200 ms. "shorter, cut before a change" ends B
    // at 500, before A's change at 600, so 400 ms differ. "longer, changing after A ended" differs
    // from 2000 to 3000, with A's last look held past its end.
    const Row rows[] = {
        {"identical", show, 0, 0, 0, 0, 1000, DiffAlign::Start},
        {"one ms late, no tolerance", QStringLiteral("0@0:5=0 0@101:5=255 0@300:5=0 0@600:5=40"), 0, 1, 100,
         1, 1000, DiffAlign::Start},
        {"one ms late, within", QStringLiteral("0@0:5=0 0@101:5=255 0@300:5=0 0@600:5=40"), 1, 0, 0, 0, 1000,
         DiffAlign::Start},
        {"one ms early, within", QStringLiteral("0@0:5=0 0@99:5=255 0@300:5=0 0@600:5=40"), 1, 0, 0, 0, 1000,
         DiffAlign::Start},
        {"two ms late, beyond", QStringLiteral("0@0:5=0 0@102:5=255 0@300:5=0 0@600:5=40"), 1, 1, 100, 2,
         1000, DiffAlign::Start},
        {"every change late, within", QStringLiteral("0@0:5=0 0@101:5=255 0@301:5=0 0@601:5=40"), 1, 0, 0, 0,
         1000, DiffAlign::Start},
        {"a value B skips", QStringLiteral("0@0:5=0 0@100:5=255 0@600:5=40"), 5, 1, 300, 300, 1000,
         DiffAlign::Start},
        {"an extra value in B",
         QStringLiteral("0@0:5=0 0@100:5=255 0@200:5=7 0@201:5=255 0@300:5=0 0@600:5=40"), 5, 1, 200, 1, 1000,
         DiffAlign::Start},
        {"other value", QStringLiteral("0@0:5=0 0@100:5=254 0@300:5=0 0@600:5=40"), 0, 1, 100, 200, 1000,
         DiffAlign::Start},
        {"longer, holding the last look", show, 0, 0, 0, 0, 3000, DiffAlign::Start},
        {"longer, changing after A ended", show + QStringLiteral(" 0@2000:5=1"), 0, 1, 2000, 1000, 3000,
         DiffAlign::Start},
        {"shorter, cut before a change", QStringLiteral("0@0:5=0 0@100:5=255 0@300:5=0"), 0, 1, 600, 400, 500,
         DiffAlign::Start},
        {"started later, start", QStringLiteral("0@0:5=0 0@600:5=255 0@800:5=0 0@1100:5=40"), 0, 2, 100, 700,
         1500, DiffAlign::Start},
        {"started later, first change", QStringLiteral("0@0:5=0 0@600:5=255 0@800:5=0 0@1100:5=40"), 0, 0, 0,
         0, 1500, DiffAlign::FirstChange},
    };
    // The row fields are not in column order, so they are streamed here in the order the columns
    // were added.
    for (const Row& r : rows)
        QTest::newRow(r.name) << show << r.b << r.durationB << r.tolerance << r.align << r.spans << r.firstMs
                              << r.differingMs;
}

// Universe 0 is on both sides, so nothing is missing. A differing row must come down to exactly
// channel 5 alone, whose differing time then equals the whole result's.
void TestRecordingDiff::channelChanges()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(qint64, durationB);
    QFETCH(qint64, tolerance);
    QFETCH(DiffAlign, align);
    QFETCH(int, spans);
    QFETCH(qint64, firstMs);
    QFETCH(qint64, differingMs);
    const Recording ra(a, 1000);
    const Recording rb(b, durationB);
    const DiffResult r = compare(ra, rb, tolerance, align);
    QVERIFY(r.missing.empty());
    QCOMPARE(r.identical(), spans == 0);
    if (spans == 0)
        return;
    QCOMPARE(int(r.channels.size()), 1);
    const ChannelDifference& d = r.channels.front();
    QCOMPARE(d.universe, UniverseIndex(0));
    QCOMPARE(d.channel, 5);
    QCOMPARE(d.spans, spans);
    QCOMPARE(d.firstNs, firstMs * kMs);
    QCOMPARE(d.differingNs, differingMs * kMs);
    QCOMPARE(r.differingNs, differingMs * kMs);
}

// Universe 1 is only in A, 3 only in B, and B records universe 2 first at 40 ms.
void TestRecordingDiff::missingUniverse()
{
    // A universe only one side holds is named, not compared channel by channel; a universe
    // that starts late in B differs until its first record.
    const Recording a(QStringLiteral("0@0:1=9 1@0:1=3 2@0:2=1"), 1000);
    const Recording b(QStringLiteral("0@0:1=9 2@40:2=1 3@0:1=1"), 1000);
    const DiffResult r = compare(a, b);
    QVERIFY(!r.identical());
    // The missing universes come out in ascending universe order, each flagged by the side that
    // holds it.
    QCOMPARE(int(r.missing.size()), 2);
    QCOMPARE(r.missing[0].universe, UniverseIndex(1));
    QVERIFY(r.missing[0].inA);
    QCOMPARE(r.missing[1].universe, UniverseIndex(3));
    QVERIFY(!r.missing[1].inA);
    // All channels of universe 2 differ, even those where A is zero, because B has no value before
    // 40 ms. Universe 0 matches and adds nothing.
    QCOMPARE(int(r.channels.size()), kDmxChannels);
    for (const ChannelDifference& d : r.channels) {
        QCOMPARE(d.universe, UniverseIndex(2));
        QCOMPARE(d.firstNs, qint64(0));
        QCOMPARE(d.valueB, -1);
        QCOMPARE(d.differingNs, 40 * kMs);
    }
    // Within the tolerance, the late start is only late.
    QVERIFY(compare(a, b, 40).channels.empty());
}

// options.universes limits the comparison. With only universe 0 chosen, A's change on universe 1
// at 50 ms is not seen; choosing universe 1 too yields that one channel.
void TestRecordingDiff::chosenUniverses()
{
    const Recording a(QStringLiteral("0@0:1=9 1@0:1=3 1@50:1=4"), 1000);
    const Recording b(QStringLiteral("0@0:1=9 1@0:1=3"), 1000);
    DiffOptions options;
    options.universes = bitvector(kUniverseCount);
    options.universes.set(0);
    QVERIFY(RecordingDiff::compare(a.store(), 1000, b.store(), 1000, options).identical());
    options.universes.set(1);
    QCOMPARE(RecordingDiff::compare(a.store(), 1000, b.store(), 1000, options).channels.size(), size_t(1));
}

void TestRecordingDiff::lastMillisecond()
{
    // A duration counts whole milliseconds; a change within the last one is compared too.
    const Recording a(QStringLiteral("0@0:1=1 0@1000.5:1=2"), 1000);
    // A's change at 1000.5 ms lies past its 1000 ms duration but inside its last millisecond. B
    // never has it, so it is the one difference, starting at 1000500000 ns.
    const Recording b(QStringLiteral("0@0:1=1"), 1000);
    const DiffResult r = compare(a, b);
    QCOMPARE(int(r.channels.size()), 1);
    QCOMPARE(r.channels.front().firstNs, 1000 * kMs + kMs / 2);
}

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_GUILESS_MAIN(TestRecordingDiff)
#include "tst_recordingdiff.moc"
