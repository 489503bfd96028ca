#include "playbackclock.h"

#include "dmxtypes.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

qint64 SteadyPlaybackClock::now()
{
    return steadyNowNs();
}

bool SteadyPlaybackClock::sleepUntil(qint64 ns)
{
    for (;;) {
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        const qint64 current = now();
        if (current >= ns)
            return true;
        const qint64 wake = std::min(ns, current + kStopLatencyNs);
        timespec ts{};
        ts.tv_sec = time_t(wake / 1000000000);
        ts.tv_nsec = long(wake % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
}
