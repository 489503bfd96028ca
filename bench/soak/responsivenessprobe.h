#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

// The GUI thread's responsiveness: every 50 ms it posts itself a no-op event and keeps how
// long the event waited to run. GUI thread only.
class ResponsivenessProbe : public QObject
{
public:
    explicit ResponsivenessProbe(QObject* parent = nullptr);

    // Hands over the delays (ms) measured since the last call.
    std::vector<double> take();

protected:
    bool event(QEvent* event) override;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<double> m_delays;
};

// The q-quantile (0..1) of values; 0 for none.
double quantile(std::vector<double> values, double q);
