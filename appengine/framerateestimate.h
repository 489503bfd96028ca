#pragma once

#include <QtGlobal>

#include <limits>

// A universe's frame rate from its frame times: the lowest mean of four consecutive
// intervals of at least 5 ms, so that bursts and repeated frames do not inflate it.
// Fed while recording and when a recording is rebuilt from its streams.
class FrameRateEstimate
{
public:
    // t in nanoseconds, not before the previous time.
    void add(qint64 t)
    {
        if (m_havePrevious) {
            const qint64 d = t - m_previousTime;
            if (d > 4999999) {
                m_ringSum += d - m_ring[m_ringPos];
                m_ring[m_ringPos] = d;
                if (m_ringPos == 3) {
                    m_ringPos = 0;
                    m_ringFilled = true;
                } else {
                    ++m_ringPos;
                }
                if (m_ringFilled && m_ringSum / 4 < m_minimumMean)
                    m_minimumMean = m_ringSum / 4;
            }
        }
        m_havePrevious = true;
        m_previousTime = t;
    }

    // Frames per second; 0 before four intervals were seen.
    double rate() const { return 1e9 / static_cast<double>(m_minimumMean); }

private:
    qint64 m_ring[4] = {0, 0, 0, 0};
    int m_ringPos = 0;
    qint64 m_ringSum = 0;
    bool m_ringFilled = false;
    qint64 m_minimumMean = std::numeric_limits<qint64>::max();
    qint64 m_previousTime = 0;
    bool m_havePrevious = false;
};
