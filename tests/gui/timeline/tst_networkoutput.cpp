// Play to network over a fake sender: what goes out while scrubbing, while playing and
// when playback ends, and the controls' map checks and sending state.
#include "dmxsender.h"
#include "korrintoolbutton.h"
#include "networkinterfacemodel.h"
#include "networkoutput.h"
#include "networkoutputcontrols.h"
#include "styleclasses.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "timescalemodel.h"
#include "trimstate.h"
#include "universenumbers.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <mutex>

using std::chrono::milliseconds;

namespace {

struct Sent
{
    quint16 universe;
    int firstValue;
};

// Frames sent on the playback thread, read on the test's.
struct SentLog
{
    std::mutex mutex;
    std::vector<Sent> frames;

    std::vector<Sent> take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<Sent> all;
        all.swap(frames);
        return all;
    }
    size_t size()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

class FakeSender : public DmxSender
{
public:
    FakeSender(SentLog* log, bool* stopped, bool failStart)
        : m_log(log), m_stopped(stopped), m_failStart(failStart)
    {
    }
    bool start(int) override { return !m_failStart; }
    bool sendDmx(quint16 universe, const quint8* values, int) override
    {
        const std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->frames.push_back({universe, values[0]});
        return true;
    }
    void service() override {}
    void stop() override { *m_stopped = true; }
    QString lastError() const override { return m_failStart ? QStringLiteral("no socket") : QString(); }

private:
    SentLog* m_log;
    bool* m_stopped;
    bool m_failStart;
};

// Universe 0 changes every 10 ms to t / 10; universe 2 every 100 ms from 500 ms on, to
// 100 + t / 100.
class FakeSource : public RecordSource
{
public:
    bool rewind(qint64 fromNs, qint64 toNs) override
    {
        m_records.clear();
        const qint64 from = fromNs / 1000000;
        m_records.push_back(record(0, from, int(from / 10)));
        if (from >= 500)
            m_records.push_back(record(2, from, 100 + int(from / 100)));
        for (qint64 t = 0; t <= 1000; t += 10) {
            if (t <= from || t * 1000000 > toNs)
                continue;
            m_records.push_back(record(0, t, int(t / 10)));
            if (t >= 500 && t % 100 == 0)
                m_records.push_back(record(2, t, 100 + int(t / 100)));
        }
        m_next = 0;
        return true;
    }
    bool next(StoredRecord* r) override
    {
        if (m_next >= m_records.size())
            return false;
        *r = m_records[m_next++];
        return true;
    }

private:
    static StoredRecord record(UniverseIndex universe, qint64 ms, int value)
    {
        StoredRecord r;
        r.timeNs = ms * 1000000;
        r.universe = universe;
        r.values[0] = quint8(value);
        r.count = 512;
        return r;
    }
    std::vector<StoredRecord> m_records;
    size_t m_next = 0;
};

QList<int> valuesOf(const std::vector<Sent>& sent, quint16 universe)
{
    QList<int> values;
    for (const Sent& s : sent) {
        if (s.universe == universe)
            values << s.firstValue;
    }
    return values;
}

} // namespace

class TestNetworkOutput : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_log.take();
        m_stopped = false;
        m_failStart = false;
        m_protocols.clear();
        m_timescale.setLength(milliseconds(400));
        m_timescale.setRange(milliseconds(0), milliseconds(400));
        m_trim.reset();
        m_player.setRateFromSlider(50);
        m_output = std::make_unique<NetworkOutput>(&m_cursor, &m_player, [this](DmxProtocol protocol) {
            m_protocols.push_back(protocol);
            return std::make_unique<FakeSender>(&m_log, &m_stopped, m_failStart);
        });
        m_universes = bitvector(kUniverseCount);
        m_universes.set(0);
        m_universes.set(2);
        m_cursor.setTime(milliseconds(0));
    }
    void cleanup()
    {
        m_player.pause();
        m_output.reset();
    }

    void scrubbingSendsTheLookAtEachPosition_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QList<int>>("numbers");

        QTest::newRow("art-net") << int(DmxProtocol::ArtNet) << false << QList<int>{0, 2};
        QTest::newRow("sacn numbers from 1") << int(DmxProtocol::Sacn) << false << QList<int>{1, 3};
        QTest::newRow("art-net, 0 mapped to 7") << int(DmxProtocol::ArtNet) << true << QList<int>{7, 2};
        QTest::newRow("sacn, 0 mapped to index 7") << int(DmxProtocol::Sacn) << true << QList<int>{8, 3};
    }

    void scrubbingSendsTheLookAtEachPosition()
    {
        QFETCH(int, protocol);
        QFETCH(bool, mapped);
        QFETCH(QList<int>, numbers);
        NetworkOutput::Settings settings;
        settings.protocol = DmxProtocol(protocol);
        if (mapped)
            settings.map[0] = 7;
        m_output->setSettings(settings);
        setRecording();
        m_cursor.setTime(milliseconds(300));
        m_output->playToNetworkAction()->setChecked(true);
        QVERIFY(m_output->isOn());
        QCOMPARE(m_protocols, std::vector<DmxProtocol>{DmxProtocol(protocol)});

        // On: the look at the cursor at once; universe 2 has none yet.
        QTRY_COMPARE(m_log.size(), size_t(1));
        for (int t : {700, 650, 700})
            m_cursor.setTime(milliseconds(t));
        QTRY_COMPARE(m_log.size(), size_t(1 + 3 * 2));
        QTest::qWait(50);
        const std::vector<Sent> sent = m_log.take();
        QCOMPARE(sent.size(), size_t(7));
        QCOMPARE(valuesOf(sent, quint16(numbers[0])), (QList<int>{30, 70, 65, 70}));
        QCOMPARE(valuesOf(sent, quint16(numbers[1])), (QList<int>{107, 106, 107}));
    }

    // While playing, every record goes out, not only the one under the cursor at each of
    // the player's 100 ms ticks; the end leaves the last look, also while the cursor
    // returns to the start, until the cursor is moved.
    void playingSendsEveryRecordAndKeepsTheLastLook_data()
    {
        QTest::addColumn<bool>("stopEarly");
        QTest::newRow("end reached") << false;
        QTest::newRow("stop") << true;
    }

    void playingSendsEveryRecordAndKeepsTheLastLook()
    {
        QFETCH(bool, stopEarly);
        setRecording();
        m_output->playToNetworkAction()->setChecked(true);
        QTRY_COMPARE(m_log.size(), size_t(1));
        m_log.take();
        m_player.togglePlayback();
        if (stopEarly) {
            QTest::qWait(150);
            m_player.stop();
        }
        QTRY_VERIFY(!m_player.isPlaying());
        QCOMPARE(m_cursor.time(), milliseconds(0));
        QTest::qWait(200);
        const QList<int> values = valuesOf(m_log.take(), 0);
        QVERIFY2(values.size() >= 2, qPrintable(QString::number(values.size())));
        for (int i = 1; i < values.size(); ++i)
            QCOMPARE(values[i], values[i - 1] + 1);
        if (!stopEarly)
            QCOMPARE(values.last(), 40);
        else
            QVERIFY(values.last() < 40);

        m_cursor.setTime(milliseconds(200));
        QTRY_COMPARE(m_log.size(), size_t(1));
        QCOMPARE(m_log.take()[0].firstValue, 20);
    }

    void offWithoutRecordingOrWhenStartFails()
    {
        QAction* action = m_output->playToNetworkAction();
        QVERIFY(!action->isEnabled());
        setRecording();
        action->setChecked(true);
        QVERIFY(m_output->isOn());

        // A recording about to run releases the shown one: the output stops and its
        // command is unavailable until a recording is shown again.
        m_output->setRecording({}, bitvector(), DmxProtocol::None);
        QVERIFY(m_stopped);
        QVERIFY(!m_output->isOn());
        QVERIFY(!action->isChecked());
        QVERIFY(!action->isEnabled());
        m_log.take();
        m_cursor.setTime(milliseconds(120));
        QTest::qWait(20);
        QCOMPARE(m_log.size(), size_t(0));

        m_failStart = true;
        setRecording();
        QSignalSpy changed(m_output.get(), &NetworkOutput::stateChanged);
        action->setChecked(true);
        QVERIFY(!action->isChecked());
        QVERIFY(!m_output->isOn());
        QCOMPARE(m_output->lastError(), QStringLiteral("no socket"));
        QVERIFY(changed.count() >= 1);
    }

    void settingsRestartOnNewProtocol()
    {
        setRecording();
        m_output->playToNetworkAction()->setChecked(true);
        NetworkOutput::Settings settings;
        settings.protocol = DmxProtocol::Sacn;
        m_output->setSettings(settings);
        QVERIFY(m_stopped);
        QVERIFY(m_output->isOn());
        QCOMPARE(m_protocols, (std::vector<DmxProtocol>{DmxProtocol::ArtNet, DmxProtocol::Sacn}));
    }

    void sentNumberLimits_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("number");
        QTest::newRow("art-net top") << int(DmxProtocol::ArtNet) << 32767 << qint64(32767);
        QTest::newRow("art-net beyond") << int(DmxProtocol::ArtNet) << 32768 << qint64(-1);
        QTest::newRow("sacn top") << int(DmxProtocol::Sacn) << 63998 << qint64(63999);
        QTest::newRow("sacn beyond") << int(DmxProtocol::Sacn) << 63999 << qint64(-1);
    }

    void sentNumberLimits()
    {
        QFETCH(int, protocol);
        QFETCH(int, index);
        QFETCH(qint64, number);
        NetworkOutput::Settings settings;
        settings.protocol = DmxProtocol(protocol);
        QCOMPARE(NetworkOutput::sentNumber(UniverseIndex(index), settings), number);
    }

    // A map that would send two recorded universes as one, or names one the recording
    // does not hold, is refused and leaves the last good one in force.
    void controlsRefuseMapsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<bool>("fits");
        // The recording holds sACN universes 1 and 3.
        QTest::newRow("mapped apart") << "1=11, 3=12" << true;
        QTest::newRow("two onto one") << "1=11, 3=11" << false;
        QTest::newRow("onto the other's own number") << "1=3" << false;
        QTest::newRow("not in the recording") << "5=7" << false;
    }

    void controlsRefuseMapsThatDoNotFit()
    {
        QFETCH(QString, map);
        QFETCH(bool, fits);
        NetworkOutputControls controls(m_output.get(), new NetworkInterfaceModel(m_output.get()));
        setRecording(DmxProtocol::Sacn);
        controls.resetFor(DmxProtocol::Sacn, m_universes, 0);
        QTest::keyClicks(controls.mapEdit(), map);
        QCOMPARE(controls.messageLabel()->text().isEmpty(), fits);
        // Typed a key at a time, a shorter map may have fitted on the way; what is in force fits.
        QString error;
        QVERIFY2(UniverseNumbers::sendingNumbers(m_output->settings().map, m_universes, DmxProtocol::Sacn,
                                                 DmxProtocol::Sacn, &error),
                 qPrintable(error));
        if (fits)
            QCOMPARE(int(m_output->settings().map.size()), 2);
    }

    // While the output sends, its button is filled in the accent colour and the page says
    // what goes where.
    void controlsShowSending()
    {
        NetworkOutputControls controls(m_output.get(), new NetworkInterfaceModel(m_output.get()));
        setRecording(DmxProtocol::Sacn);
        controls.resetFor(DmxProtocol::Sacn, m_universes, 0);
        QVERIFY(controls.sendingLabel()->isHidden());
        m_output->playToNetworkAction()->setChecked(true);
        QCOMPARE(controls.toggleButton()->objectName(), styleClassName(StyleClass::ModalAccentButton));
        QVERIFY(!controls.sendingLabel()->isHidden());
        QVERIFY2(controls.sendingLabel()->text().startsWith(QStringLiteral("Sending sACN on ")),
                 qPrintable(controls.sendingLabel()->text()));
        m_output->playToNetworkAction()->setChecked(false);
        QVERIFY(controls.sendingLabel()->isHidden());
        QCOMPARE(controls.toggleButton()->objectName(), QString());
    }

private:
    void setRecording(DmxProtocol protocol = DmxProtocol::ArtNet)
    {
        m_output->setRecording([] { return std::make_unique<FakeSource>(); }, m_universes, protocol);
    }

    TimeCursor m_cursor;
    TimescaleModel m_timescale;
    TrimState m_trim{&m_cursor, &m_timescale};
    TimelinePlayer m_player{&m_cursor, &m_trim};
    bitvector m_universes;
    SentLog m_log;
    std::vector<DmxProtocol> m_protocols;
    bool m_stopped = false;
    bool m_failStart = false;
    std::unique_ptr<NetworkOutput> m_output;
};

QTEST_MAIN(TestNetworkOutput)
#include "tst_networkoutput.moc"
