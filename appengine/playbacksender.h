#pragma once

#include "artnetsender.h"
#include "dmxtypes.h"
#include "recordsource.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The sender that plays a recording onto the network, for quorvel-cli play and the
// recorder's Play to network alike. Art-Net goes to destination; sACN goes out as this
// machine's one source (the CID kept in the preferences, the name "Quorvel") at
// sacnPriority. Reads the preferences, so call it on the thread that owns them.
std::unique_ptr<DmxSender> makePlaybackSender(DmxProtocol protocol, ArtNetSender::Destination destination,
                                              quint8 sacnPriority);

// Plays a recording onto a started sender from a thread of its own (a PlaybackFeed):
// the records leave at their own times on CLOCK_MONOTONIC deadlines, whatever the
// calling thread is busy with. The commands may be called from one thread at a time (the
// recorder's GUI thread); they return at once and take effect in the order given. The
// sender and the source are used only on the playback thread once handed in.
class PlaybackSender
{
public:
    // numbers: universe index -> the number it is sent as; others are not sent.
    PlaybackSender(std::unique_ptr<RecordSource> source, std::unique_ptr<DmxSender> sender,
                   std::map<UniverseIndex, quint16> numbers);
    // Ends the thread, then stops the sender (sACN ends its streams).
    ~PlaybackSender();
    PlaybackSender(const PlaybackSender&) = delete;
    PlaybackSender& operator=(const PlaybackSender&) = delete;

    // The look at positionNs (recording time), held.
    void show(qint64 positionNs);
    // From fromNs to toNs at rate, from now on; the last look is held.
    void play(qint64 fromNs, qint64 toNs, double rate);
    // Playing goes on at the new rate from where it is.
    void setRate(double rate);
    // Stops playing; the look last sent is held.
    void hold();

    // Any thread.
    qint64 framesSent() const { return m_framesSent.load(std::memory_order_relaxed); }
    // Why a frame or the recording could not be read or sent, empty when nothing failed. Any thread.
    QString lastError() const;

private:
    struct Command
    {
        enum class Kind
        {
            Show,
            Play,
            SetRate,
            Hold,
        };
        Kind kind;
        qint64 fromNs = 0;
        qint64 toNs = 0;
        double rate = 1.0;
    };

    void post(const Command& command);
    void run();

    std::unique_ptr<RecordSource> m_source;
    std::unique_ptr<DmxSender> m_sender;
    std::map<UniverseIndex, quint16> m_numbers;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands; // guarded by m_mutex
    bool m_quit = false;            // guarded by m_mutex
    QString m_lastError;            // guarded by m_mutex
    std::atomic<qint64> m_framesSent{0};
    std::thread m_thread;
};
