/*
 * Runs a PlaybackFeed on a worker thread. The public commands only queue a Command under m_mutex
 * and notify m_wake. run() drains the queue, applies the commands in order, lets the feed send
 * what is due and sleeps until its next deadline. Results come back through the atomic
 * m_framesSent and through m_lastError under the mutex.
 */
#include "playbacksender.h"

#include "playbackfeed.h"
#include "quorvelpreferences.h"
#include "sacnsender.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace {
// Gives the free-standing error text a translation context without needing a QObject.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(PlaybackSender)
};
} // namespace

std::unique_ptr<DmxSender> makePlaybackSender(DmxProtocol protocol, ArtNetSender::Destination destination,
                                              quint8 sacnPriority)
{
    if (protocol != DmxProtocol::Sacn)
        return std::make_unique<ArtNetSender>(destination);
    QuorvelPreferences preferences;
    const QByteArray uuid = preferences.sacnCid().toRfc4122();
    Sacn::Cid cid{};
    // Copies the 16 bytes of the UUID's RFC 4122 form into the CID, which starts zeroed.
    std::copy(uuid.begin(), uuid.end(), cid.begin());
    return std::make_unique<SacnSender>(cid, QByteArrayLiteral("Quorvel"), sacnPriority);
}

PlaybackSender::PlaybackSender(std::unique_ptr<RecordSource> source, std::unique_ptr<DmxSender> sender,
                               std::map<UniverseIndex, quint16> numbers)
    : m_source(std::move(source)), m_sender(std::move(sender)), m_numbers(std::move(numbers))
{
    m_thread = std::thread([this] { run(); });
}

PlaybackSender::~PlaybackSender()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that the wait's predicate cannot miss it between its check and
        // its sleep.
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // Stopped only after the join, once the playback thread can no longer use it.
    m_sender->stop();
}

void PlaybackSender::show(qint64 positionNs)
{
    post({Command::Kind::Show, positionNs});
}

void PlaybackSender::play(qint64 fromNs, qint64 toNs, double rate)
{
    post({Command::Kind::Play, fromNs, toNs, rate});
}

void PlaybackSender::setRate(double rate)
{
    post({Command::Kind::SetRate, 0, 0, rate});
}

void PlaybackSender::hold()
{
    post({Command::Kind::Hold});
}

QString PlaybackSender::lastError() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

void PlaybackSender::post(const Command& command)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(command);
    }
    m_wake.notify_one();
}

// The playback thread: applies the commands as they come and sleeps until the feed's
// next deadline in between. libstdc++ waits on the steady clock with an absolute
// CLOCK_MONOTONIC futex timeout, so a wake-up is as precise as clock_nanosleep's.
void PlaybackSender::run()
{
    PlaybackFeed feed(*m_source, *m_sender, m_numbers);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const std::chrono::steady_clock::time_point wake{std::chrono::nanoseconds(feed.nextWake())};
        m_wake.wait_until(lock, wake, [this] { return m_quit || !m_commands.empty(); });
        if (m_quit)
            return;
        // The queue is taken whole and the lock dropped, so post() never waits while the feed
        // reads or sends.
        std::deque<Command> commands;
        commands.swap(m_commands);
        lock.unlock();
        bool readable = true;
        for (const Command& c : commands) {
            const qint64 now = steadyNowNs();
            switch (c.kind) {
            case Command::Kind::Show:
                // The call comes first in the expression, so an earlier failed command in the
                // batch never skips this one; readable stays false once any command failed.
                readable = feed.show(c.fromNs, now) && readable;
                break;
            case Command::Kind::Play:
                readable = feed.play(c.fromNs, c.toNs, c.rate, &steadyNowNs) && readable;
                break;
            case Command::Kind::SetRate:
                feed.setRate(c.rate, now);
                break;
            case Command::Kind::Hold:
                feed.hold();
                break;
            }
        }
        // Runs after the commands, so the frames a Play made due and any due keep-alives go out
        // before the next sleep.
        feed.runUntil(steadyNowNs());
        m_framesSent.store(feed.framesSent(), std::memory_order_relaxed);
        lock.lock();
        // A read failure takes precedence over the sender's error; a batch without errors leaves
        // the earlier message in place.
        if (!readable)
            m_lastError = Texts::tr("Unable to read the recording's streams");
        else if (!feed.lastError().isEmpty())
            m_lastError = feed.lastError();
    }
}
