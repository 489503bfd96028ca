#pragma once

#include <QObject>

#include <chrono>

// The timeline's total length and the window of it that the views show. start and end
// are relative to the start of the playable region (0 is the region's start). Start is
// never negative and the window is never narrower than minimumSpan, so end may lie past
// the length when the length is below the minimum span. Each setter stores first and
// then emits scaleChanged at most once. GUI thread only.
class TimescaleModel : public QObject
{
    Q_OBJECT

public:
    explicit TimescaleModel(QObject* parent = nullptr);

    std::chrono::milliseconds length() const { return m_length; }
    std::chrono::milliseconds start() const { return m_start; }
    std::chrono::milliseconds end() const { return m_end; }
    std::chrono::milliseconds minimumSpan() const { return m_minimumSpan; }

    // Clips start and end to the new length; emits whenever the length changed.
    void setLength(std::chrono::milliseconds length);
    void setRange(std::chrono::milliseconds start, std::chrono::milliseconds end);
    // Moves the left edge, keeping end.
    void setStart(std::chrono::milliseconds start);
    // Moves the right edge, keeping start.
    void setEnd(std::chrono::milliseconds end);
    // Pans, keeping the width.
    void scrollTo(std::chrono::milliseconds start);
    // Shows the whole length; always emits.
    void zoomToFit();
    // Zooms by 1.1 per step about anchor: positive steps widen the window, negative
    // steps narrow it. At the minimum span only widening acts.
    void zoomAt(std::chrono::milliseconds anchor, int steps);

signals:
    void scaleChanged(std::chrono::milliseconds start, std::chrono::milliseconds end);

private:
    // Applies the window clamps in their fixed order: the start's upper limit before its
    // lower limit 0, the end's length limit before the minimum span.
    void clampAndStore(std::chrono::milliseconds start, std::chrono::milliseconds end);

    const std::chrono::milliseconds m_minimumSpan{1000};
    std::chrono::milliseconds m_length{0};
    std::chrono::milliseconds m_start{0};
    std::chrono::milliseconds m_end{0};
};
