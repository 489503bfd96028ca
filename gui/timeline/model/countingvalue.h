#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// A millisecond counter that advances itself every 250 ms, up to a target or down to
// zero. It adds the nominal interval on every tick rather than measuring elapsed time.
// A downward count that does not divide by 250 ends below zero. GUI thread only.
class CountingValue : public QObject
{
    Q_OBJECT

public:
    enum Direction
    {
        Down = 0,
        Up = 1
    };
    Q_ENUM(Direction)

    explicit CountingValue(Direction direction, QObject* parent = nullptr);

    Direction direction() const { return m_direction; }
    std::chrono::milliseconds value() const { return m_value; }
    std::chrono::milliseconds target() const { return m_target; }
    bool isRunning() const { return m_timer.isActive(); }

    // Down: counts from x towards 0. Up: counts from 0 towards x. Emits the first value
    // at once and (re)starts the timer.
    void start(std::chrono::milliseconds x);
    // Stops and zeroes value and target without a signal.
    void stop();

public slots:
    // One timer step; public so the count can be driven without waiting.
    void tick();

signals:
    void valueChanged(std::chrono::milliseconds time);

private:
    QTimer m_timer;
    const Direction m_direction;
    std::chrono::milliseconds m_value{0};
    std::chrono::milliseconds m_target{0};
};
