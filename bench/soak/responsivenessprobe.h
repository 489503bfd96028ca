#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <thread>
#include <vector>

// The GUI thread's responsiveness: a thread of the probe's own posts a no-op event to the
// probe every 50 ms, and the GUI thread keeps how long each waited to run. Posting from
// another thread counts the time the GUI thread is busy too, which a timer of its own
// would not (it fires only once the thread is free). Created, read and destroyed on the
// GUI thread.
class ResponsivenessProbe : public QObject
{
public:
    explicit ResponsivenessProbe(QObject* parent = nullptr);
    ~ResponsivenessProbe() override;

    // Hands over the delays (ms) measured since the last call.
    std::vector<double> take();

protected:
    bool event(QEvent* event) override;

private:
    QElapsedTimer m_clock;
    std::vector<double> m_delays;
    std::atomic<bool> m_stop{false};
    std::thread m_poster;
};

// The q-quantile (0..1) of values; 0 for none.
double quantile(std::vector<double> values, double q);
