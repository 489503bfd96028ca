#include "timecursor.h"

#include "timetypes.h"

TimeCursor::TimeCursor(QObject* parent) : QObject(parent)
{
    registerTimeMetaTypes();
}

void TimeCursor::setTime(std::chrono::milliseconds time)
{
    if (time == m_time)
        return;
    m_time = time;
    emit timeChanged(m_time);
}
