#include "dmxsender.h"
#include "networkoutput.h"
#include "timecursor.h"
#include "universeframereader.h"

#include <QAction>
#include <QtTest>

#include <memory>

using std::chrono::milliseconds;

namespace {

struct Sent
{
    quint16 universe;
    quint8 firstValue;
};

// Records the frames sent; start fails when told to.
class FakeSender : public DmxSender
{
public:
    explicit FakeSender(std::vector<Sent>* log, bool* stopped, bool failStart)
        : m_log(log), m_stopped(stopped), m_failStart(failStart)
    {
    }
    bool start(int) override { return !m_failStart; }
    bool sendDmx(quint16 universe, const quint8* values, int count) override
    {
        if (count != 512)
            return false;
        m_log->push_back({universe, values[0]});
        return true;
    }
    void service() override {}
    void stop() override { *m_stopped = true; }
    QString lastError() const override { return m_failStart ? QStringLiteral("no socket") : QString(); }

private:
    std::vector<Sent>* m_log;
    bool* m_stopped;
    bool m_failStart;
};

// Channel 1 of universe u at time t (ms) is u + t / 100; universe 2 has nothing before 500 ms.
class FakeReader : public UniverseFrameReader
{
public:
    bool readFrame(quint16 universe, milliseconds time, quint8* values) override
    {
        if (universe == 2 && time.count() < 500)
            return false;
        std::fill(values, values + 512, quint8(0));
        values[0] = quint8(universe + time.count() / 100);
        return true;
    }
};

} // namespace

class TestNetworkOutput : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_log.clear();
        m_stopped = false;
        m_failStart = false;
        m_now = 0;
        m_protocols.clear();
        m_output = std::make_unique<NetworkOutput>(
            &m_cursor,
            [this](DmxProtocol protocol) {
                m_protocols.push_back(protocol);
                return std::make_unique<FakeSender>(&m_log, &m_stopped, m_failStart);
            },
            [this] { return m_now; });
        m_universes = bitvector(kUniverseCount);
        m_universes.set(0);
        m_universes.set(2);
        m_cursor.setTime(milliseconds(0));
    }

    void cursorChangesSendMappedUniverses_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QList<int>>("numbersAt700");

        QTest::newRow("art-net") << int(DmxProtocol::ArtNet) << false << QList<int>{0, 2};
        QTest::newRow("sacn numbers from 1") << int(DmxProtocol::Sacn) << false << QList<int>{1, 3};
        QTest::newRow("art-net, 0 mapped to 7") << int(DmxProtocol::ArtNet) << true << QList<int>{7, 2};
        QTest::newRow("sacn, 0 mapped to index 7") << int(DmxProtocol::Sacn) << true << QList<int>{8, 3};
    }

    void cursorChangesSendMappedUniverses()
    {
        QFETCH(int, protocol);
        QFETCH(bool, mapped);
        QFETCH(QList<int>, numbersAt700);
        NetworkOutput::Settings settings;
        settings.protocol = DmxProtocol(protocol);
        if (mapped)
            settings.map[0] = 7;
        m_output->setSettings(settings);
        m_output->setRecording(&m_reader, m_universes);
        m_cursor.setTime(milliseconds(300));
        m_output->playToNetworkAction()->setChecked(true);
        QVERIFY(m_output->isOn());
        QCOMPARE(m_protocols, std::vector<DmxProtocol>{DmxProtocol(protocol)});

        // On: the frames at the cursor at once; universe 2 has none yet.
        QCOMPARE(int(m_log.size()), 1);
        QCOMPARE(int(m_log[0].firstValue), 3);
        m_log.clear();
        m_cursor.setTime(milliseconds(700));
        QCOMPARE(int(m_log.size()), 2);
        QCOMPARE(QList<int>({m_log[0].universe, m_log[1].universe}), numbersAt700);
        QCOMPARE(int(m_log[0].firstValue), 7);
        QCOMPARE(int(m_log[1].firstValue), 9);
    }

    void eachPositionOnce()
    {
        m_output->setRecording(&m_reader, m_universes);
        m_output->playToNetworkAction()->setChecked(true);
        m_log.clear();
        for (int t : {600, 600, 650, 600})
            m_cursor.setTime(milliseconds(t));
        // A cursor that stays put is not sent again; 600 -> 650 -> 600 is three positions.
        QCOMPARE(int(m_log.size()), 3 * 2);
    }

    void keepAliveOncePerSecond()
    {
        m_output->setRecording(&m_reader, m_universes);
        m_cursor.setTime(milliseconds(800));
        m_output->playToNetworkAction()->setChecked(true);
        m_log.clear();
        m_now = 999;
        m_output->service();
        QCOMPARE(int(m_log.size()), 0);
        m_now = 1000;
        m_output->service();
        QCOMPARE(int(m_log.size()), 2);
        QCOMPARE(int(m_log[1].firstValue), 10); // the current frame, unchanged
        m_now = 1500;
        m_cursor.setTime(milliseconds(900)); // a new position restarts the second
        m_log.clear();
        m_now = 2400;
        m_output->service();
        QCOMPARE(int(m_log.size()), 0);
        m_now = 2500;
        m_output->service();
        QCOMPARE(int(m_log.size()), 2);
    }

    void offWithoutRecordingOrWhenStartFails()
    {
        QAction* action = m_output->playToNetworkAction();
        QVERIFY(!action->isEnabled());
        m_output->setRecording(&m_reader, m_universes);
        action->setChecked(true);
        QVERIFY(m_output->isOn());

        // A recording about to run releases the shown one: the output stops and its
        // command is unavailable until a recording is shown again.
        m_output->setRecording(nullptr, bitvector());
        QVERIFY(m_stopped);
        QVERIFY(!m_output->isOn());
        QVERIFY(!action->isChecked());
        QVERIFY(!action->isEnabled());
        m_log.clear();
        m_cursor.setTime(milliseconds(1200));
        m_output->service();
        QCOMPARE(int(m_log.size()), 0);

        m_failStart = true;
        m_output->setRecording(&m_reader, m_universes);
        QSignalSpy changed(m_output.get(), &NetworkOutput::stateChanged);
        action->setChecked(true);
        QVERIFY(!action->isChecked());
        QVERIFY(!m_output->isOn());
        QCOMPARE(m_output->lastError(), QStringLiteral("no socket"));
        QVERIFY(changed.count() >= 1);
    }

    void settingsRestartOnNewProtocol()
    {
        m_output->setRecording(&m_reader, m_universes);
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

private:
    TimeCursor m_cursor;
    FakeReader m_reader;
    bitvector m_universes;
    std::vector<Sent> m_log;
    std::vector<DmxProtocol> m_protocols;
    bool m_stopped = false;
    bool m_failStart = false;
    qint64 m_now = 0;
    std::unique_ptr<NetworkOutput> m_output;
};

QTEST_MAIN(TestNetworkOutput)
#include "tst_networkoutput.moc"
