#include "trimregion.h"

#include "timescalemodel.h"
#include "timetypes.h"

#include <algorithm>

using std::chrono::milliseconds;

TrimRegion::TrimRegion(TimescaleModel* timescale, QObject* parent) : QObject(parent), m_timescale(timescale)
{
    registerTimeMetaTypes();
}

void TrimRegion::storeHandles(milliseconds trimIn, milliseconds trimOut)
{
    if (trimIn == m_trimIn && trimOut == m_trimOut)
        return;
    m_trimIn = trimIn;
    m_trimOut = trimOut;
    emit trimLengthChanged();
}

void TrimRegion::setStart(milliseconds start)
{
    m_start = start > m_end ? m_end : std::max(start, milliseconds(0));
    emit lengthChanged();
    // The left handle lands on the start. A right handle left before the new start would
    // lie outside the region, so it follows onto the start too.
    const milliseconds trimOut = std::max(m_trimOut, m_start);
    storeHandles(std::min(m_start, trimOut), trimOut);
}

void TrimRegion::setEnd(milliseconds end)
{
    const milliseconds span = m_timescale ? m_timescale->length() : milliseconds(0);
    const milliseconds limit = m_start + span;
    m_end = end <= limit ? std::max(end, m_start) : limit;
    emit lengthChanged();
    // The right handle lands on the end; a left handle past the new end follows it.
    const milliseconds trimIn = std::min(m_trimIn, m_end);
    storeHandles(trimIn, std::max(m_end, trimIn));
}

void TrimRegion::setTrimIn(milliseconds trimIn)
{
    storeHandles(trimIn > m_trimOut ? m_trimOut : std::max(trimIn, m_start), m_trimOut);
}

void TrimRegion::setTrimOut(milliseconds trimOut)
{
    storeHandles(m_trimIn, trimOut > m_end ? m_end : std::max(trimOut, m_trimIn));
}

void TrimRegion::reset()
{
    setStart(milliseconds(0));
    setEnd(m_timescale ? m_timescale->length() : milliseconds(0));
}
