#pragma once

#include <QtGlobal>

#include <atomic>

// The steady clock a player runs on. Tests hand in a clock that jumps to each wake-up.
class PlaybackClock
{
public:
    virtual ~PlaybackClock() = default;
    virtual qint64 now() = 0;
    // Sleeps until the absolute steady time ns; false when a stop was asked for meanwhile.
    virtual bool sleepUntil(qint64 ns) = 0;
};

// CLOCK_MONOTONIC with absolute sleeps (no error from the time spent between reading
// the clock and sleeping). A stop asked for on any thread ends a sleep within
// kStopLatencyNs.
class SteadyPlaybackClock : public PlaybackClock
{
public:
    static constexpr qint64 kStopLatencyNs = 50000000;

    explicit SteadyPlaybackClock(const std::atomic<bool>& stop) : m_stop(stop) {}
    qint64 now() override;
    bool sleepUntil(qint64 ns) override;

private:
    const std::atomic<bool>& m_stop;
};
