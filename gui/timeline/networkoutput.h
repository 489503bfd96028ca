#pragma once

#include "dmxtypes.h"
#include "millisecondclock.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class DmxSender;
class QAction;
class TimeCursor;
class UniverseFrameReader;

// Sends the frames under the timeline cursor onto the network while its "Play to network"
// command is on: all recorded universes at every new cursor position (the player's ticks
// while playing, each position while scrubbing) and every universe's current frame again
// once a second while the cursor rests, so receivers do not time out.
//
// GUI thread only: the cursor's signal, the timer and the sender all run on it. A cursor
// change costs one frame read per universe (the channel sheet does the same read) and one
// non-blocking datagram each, far below a frame of painting, so no thread of its own.
class NetworkOutput : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        DmxProtocol protocol = DmxProtocol::ArtNet;
        int interfaceIndex = -1;
        // Recorded universe index -> the index it is sent as; others keep their own.
        std::map<UniverseIndex, UniverseIndex> map;
    };

    using SenderFactory = std::function<std::unique_ptr<DmxSender>(DmxProtocol)>;

    static constexpr qint64 kKeepAliveMs = 1000;
    static constexpr int kServiceIntervalMs = 200;

    // Real senders: Art-Net to the polled nodes, sACN as this machine's source.
    explicit NetworkOutput(TimeCursor* cursor, QObject* parent = nullptr);
    NetworkOutput(TimeCursor* cursor, SenderFactory factory, MillisecondClock clock,
                  QObject* parent = nullptr);
    ~NetworkOutput() override;

    // Checkable; disabled while no recording is shown.
    QAction* playToNetworkAction() const { return m_action; }
    bool isOn() const { return m_sender != nullptr; }

    // The recording whose frames go out; nullptr (the store is going, or a recording is
    // about to run) turns the output off. The reader must outlive its use here.
    void setRecording(UniverseFrameReader* reader, const bitvector& universes);

    const Settings& settings() const { return m_settings; }
    // Applies at once: a running output restarts on the new protocol or interface.
    void setSettings(const Settings& settings);

    // Why the output last failed to start or send; empty when it did not.
    QString lastError() const { return m_lastError; }

    // The number a recorded universe goes out as, or -1 when it has none in the protocol.
    static qint64 sentNumber(UniverseIndex universe, const Settings& settings);

    // Services the sender and sends again what has not gone out for a second; the timer
    // calls it every kServiceIntervalMs.
    void service();

    // The command's texts; the owner calls it again on each language change, as a QObject
    // receives none of its own.
    void retranslate();

signals:
    // The output went on or off, or failed (lastError()).
    void stateChanged();

private:
    struct Current
    {
        quint16 number = 0;
        qint64 sentAtMs = 0;
        QByteArray values;
    };

    void turn(bool on);
    bool startSender();
    void stopSender();
    void sendFramesAt(std::chrono::milliseconds time);
    void send(Current& current);

    TimeCursor* m_cursor;
    SenderFactory m_factory;
    MillisecondClock m_clock;
    QAction* m_action;
    QTimer m_timer;
    UniverseFrameReader* m_reader = nullptr;
    bitvector m_universes;
    Settings m_settings;
    std::unique_ptr<DmxSender> m_sender;
    std::map<UniverseIndex, Current> m_current;
    qint64 m_lastSentTime = -1;
    QString m_lastError;
};
