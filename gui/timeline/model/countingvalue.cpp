#include "countingvalue.h"

#include "timetypes.h"

using std::chrono::milliseconds;

CountingValue::CountingValue(Direction direction, QObject* parent) : QObject(parent), m_direction(direction)
{
    registerTimeMetaTypes();
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &CountingValue::tick);
}

void CountingValue::start(milliseconds x)
{
    m_value = m_direction == Down ? x : milliseconds(0);
    m_target = x;
    emit valueChanged(m_value);
    m_timer.start();
}

void CountingValue::stop()
{
    m_timer.stop();
    m_value = milliseconds(0);
    m_target = milliseconds(0);
}

void CountingValue::tick()
{
    const milliseconds step(m_timer.interval());
    if (m_direction == Down) {
        m_value -= step;
        emit valueChanged(m_value);
        if (m_value <= milliseconds(0))
            m_timer.stop();
    } else {
        m_value += step;
        emit valueChanged(m_value);
        if (m_value >= m_target)
            m_timer.stop();
    }
}
