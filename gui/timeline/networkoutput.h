#pragma once

#include "dmxtypes.h"
#include "recordsource.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

class DmxSender;
class PlaybackSender;
class QAction;
class TimeCursor;
class TimelinePlayer;

// Sends the recording onto the network while its "Play to network" command is on,
// following the timeline: while the player plays, every stored record from the cursor's
// position on at its own time, on one absolute schedule from the player's position and
// rate; while it rests, all recorded universes' frames at each new cursor position.
// When playback ends (the end reached, Stop, Escape) the output keeps the last look
// it sent, also while the cursor goes back to the start, until the cursor is moved or
// playback starts again. The look last sent goes out again every second.
//
// Threads: this object lives on the GUI thread, where the cursor's and the player's
// signals arrive; it turns them into commands for a PlaybackSender, whose thread reads
// the recording and sends, so that no frame waits for the GUI thread's ticks or paints.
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
    // A reader of the shown recording for the sender's thread; called on the GUI thread.
    using SourceFactory = std::function<std::unique_ptr<RecordSource>()>;

    // Real senders: Art-Net to the polled nodes, sACN as this machine's source. player
    // (not owned, may be nullptr: every cursor position is then sent as it comes) must
    // outlive the output, as must cursor.
    NetworkOutput(TimeCursor* cursor, TimelinePlayer* player, QObject* parent = nullptr);
    NetworkOutput(TimeCursor* cursor, TimelinePlayer* player, SenderFactory factory,
                  QObject* parent = nullptr);
    ~NetworkOutput() override;

    // Checkable; disabled while no recording is shown.
    QAction* playToNetworkAction() const { return m_action; }
    bool isOn() const { return m_sender != nullptr; }

    // The recording whose frames go out, its universes and the protocol that numbers them
    // in messages; an empty factory (the store is going, or a recording is about to run)
    // turns the output off. The readers it makes must not outlive the recording: a new
    // call, or the output's end, joins their thread first.
    void setRecording(SourceFactory source, const bitvector& universes, DmxProtocol recorded);

    const Settings& settings() const { return m_settings; }
    // Applies at once: a running output restarts on the new protocol or interface.
    void setSettings(const Settings& settings);

    // Why the output last failed to start or send; empty when it did not.
    QString lastError() const;

    // The number a recorded universe goes out as, or -1 when it has none in the protocol.
    static qint64 sentNumber(UniverseIndex universe, const Settings& settings);

    // The command's texts; the owner calls it again on each language change, as a QObject
    // receives none of its own.
    void retranslate();

signals:
    // The output went on or off, or failed (lastError()).
    void stateChanged();

private:
    void turn(bool on);
    bool startSender();
    void stopSender();
    void cursorMoved(std::chrono::milliseconds time);
    void playingChanged(bool playing);
    void play(std::chrono::milliseconds from);

    TimeCursor* m_cursor;
    TimelinePlayer* m_player;
    SenderFactory m_factory;
    QAction* m_action;
    SourceFactory m_source;
    bitvector m_universes;
    DmxProtocol m_recorded = DmxProtocol::ArtNet;
    Settings m_settings;
    std::unique_ptr<PlaybackSender> m_sender;
    // The sender plays: cursor steps are the player's and need not go out.
    bool m_playing = false;
    QString m_lastError;
};
