#pragma once

#include <QObject>

#include <chrono>

class TimescaleModel;

// The playable region of a recording and the two trim handles, all in absolute recording
// time. Invariant: start <= trimIn <= trimOut <= end, and end - start is at most the
// timescale's length. Setting the region's start or end also moves the handle on that
// side onto it; the views move the handles alone with setTrimIn and setTrimOut.
// Headless, so the recording document can read the region. GUI thread only.
class TrimRegion : public QObject
{
    Q_OBJECT

public:
    // The timescale bounds the region's length; it is not owned and must outlive the region.
    explicit TrimRegion(TimescaleModel* timescale, QObject* parent = nullptr);

    std::chrono::milliseconds start() const { return m_start; }
    std::chrono::milliseconds end() const { return m_end; }
    std::chrono::milliseconds trimIn() const { return m_trimIn; }
    std::chrono::milliseconds trimOut() const { return m_trimOut; }
    std::chrono::milliseconds length() const { return m_end - m_start; }
    std::chrono::milliseconds trimLength() const { return m_trimOut - m_trimIn; }

    // Negative values are taken as 0, values past the end as the end. Always emits
    // lengthChanged.
    void setStart(std::chrono::milliseconds start);
    // Bounded below by start and above by start + the timescale's length. Always emits
    // lengthChanged.
    void setEnd(std::chrono::milliseconds end);
    // The handles stop at each other and at the region's bounds.
    void setTrimIn(std::chrono::milliseconds trimIn);
    void setTrimOut(std::chrono::milliseconds trimOut);

    bool contains(std::chrono::milliseconds time) const { return m_start <= time && time <= m_end; }

    // Region and handles span the whole timescale: 0 .. its length.
    void reset();

signals:
    // The region's start or end was set.
    void lengthChanged();
    // A trim handle moved.
    void trimLengthChanged();

private:
    void storeHandles(std::chrono::milliseconds trimIn, std::chrono::milliseconds trimOut);

    std::chrono::milliseconds m_start{0};
    std::chrono::milliseconds m_end{0};
    std::chrono::milliseconds m_trimIn{0};
    std::chrono::milliseconds m_trimOut{0};
    TimescaleModel* m_timescale;
};
