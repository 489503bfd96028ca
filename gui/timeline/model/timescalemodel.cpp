#include "timescalemodel.h"

#include "timetypes.h"

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

namespace {

// Truncates toward zero. Saturates far inside the 64-bit range, so a huge zoom factor
// neither overflows the conversion nor the sums that follow it.
milliseconds truncateToMs(double value)
{
    constexpr double limit = 4.0e18;
    if (std::isnan(value))
        return milliseconds(0);
    if (value >= limit)
        return milliseconds(static_cast<qint64>(limit));
    if (value <= -limit)
        return milliseconds(-static_cast<qint64>(limit));
    return milliseconds(static_cast<qint64>(value));
}

// distance × factor without the NaN of 0 × infinity.
double scaled(milliseconds distance, double factor)
{
    return distance.count() == 0 ? 0.0 : static_cast<double>(distance.count()) * factor;
}

} // namespace

TimescaleModel::TimescaleModel(QObject* parent) : QObject(parent)
{
    registerTimeMetaTypes();
}

void TimescaleModel::setLength(milliseconds length)
{
    length = std::max(length, milliseconds(0));
    if (length == m_length)
        return;
    m_length = length;
    m_start = std::min(m_start, length);
    m_end = std::min(m_end, length);
    emit scaleChanged(m_start, m_end);
}

void TimescaleModel::clampAndStore(milliseconds start, milliseconds end)
{
    const milliseconds newStart = std::max(milliseconds(0), std::min(start, m_length - m_minimumSpan));
    const milliseconds newEnd = std::max(newStart + m_minimumSpan, std::min(end, m_length));
    if (newStart == m_start && newEnd == m_end)
        return;
    m_start = newStart;
    m_end = newEnd;
    emit scaleChanged(m_start, m_end);
}

void TimescaleModel::setRange(milliseconds start, milliseconds end)
{
    clampAndStore(std::min(start, end), end);
}

void TimescaleModel::setStart(milliseconds start)
{
    const milliseconds newStart = std::max(milliseconds(0), std::min(start, m_end - m_minimumSpan));
    if (newStart == m_start)
        return;
    m_start = newStart;
    emit scaleChanged(m_start, m_end);
}

void TimescaleModel::setEnd(milliseconds end)
{
    const milliseconds newEnd = std::max(m_start + m_minimumSpan, std::min(end, m_length));
    if (newEnd == m_end)
        return;
    m_end = newEnd;
    emit scaleChanged(m_start, m_end);
}

void TimescaleModel::scrollTo(milliseconds start)
{
    const milliseconds width = m_end - m_start;
    const milliseconds newStart = std::max(milliseconds(0), std::min(start, m_length - width));
    if (newStart == m_start)
        return;
    m_start = newStart;
    m_end = newStart + width;
    emit scaleChanged(m_start, m_end);
}

void TimescaleModel::zoomToFit()
{
    m_start = milliseconds(0);
    m_end = m_length;
    emit scaleChanged(m_start, m_end);
}

void TimescaleModel::zoomAt(milliseconds anchor, int steps)
{
    if (m_end - m_start <= m_minimumSpan && steps <= 0)
        return;
    anchor = std::max(m_start, std::min(anchor, m_end));
    const double factor = std::pow(1.1, steps);
    const double anchorMs = static_cast<double>(anchor.count());
    const milliseconds newEnd = truncateToMs(scaled(m_end - anchor, factor) + anchorMs);
    const milliseconds newStart = truncateToMs(anchorMs - scaled(anchor - m_start, factor));
    clampAndStore(std::min(newStart, newEnd), newEnd);
}
