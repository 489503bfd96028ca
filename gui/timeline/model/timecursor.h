#pragma once

#include <QObject>

#include <chrono>

// The play head: a position in absolute recording time (milliseconds since the start of
// the recording, also after a trim). Callers clamp before they set; the cursor does not.
// GUI thread only.
class TimeCursor : public QObject
{
    Q_OBJECT

public:
    explicit TimeCursor(QObject* parent = nullptr);

    std::chrono::milliseconds time() const { return m_time; }
    void setTime(std::chrono::milliseconds time);

signals:
    void timeChanged(std::chrono::milliseconds time);

private:
    std::chrono::milliseconds m_time{0};
};
