/*
 * Measures how late the GUI thread runs events: a poster thread stamps no-op events with the
 * shared clock, and event() keeps each one's wait in milliseconds until take() hands them over.
 */
#include "responsivenessprobe.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>

namespace {

const auto kNoOpType = QEvent::Type(QEvent::User + 731);

class NoOpEvent : public QEvent
{
public:
    explicit NoOpEvent(qint64 atNs) : QEvent(kNoOpType), postedNs(atNs) {}
    const qint64 postedNs;
};

} // namespace

ResponsivenessProbe::ResponsivenessProbe(QObject* parent) : QObject(parent)
{
    m_clock.start();
    m_poster = std::thread([this] {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            QCoreApplication::postEvent(this, new NoOpEvent(m_clock.nsecsElapsed()));
        }
    });
}

ResponsivenessProbe::~ResponsivenessProbe()
{
    m_stop = true;
    // Joined before the queue is cleared, so that no event can be posted after the removal.
    m_poster.join();
    // Events still queued for this object are dropped with it.
    QCoreApplication::removePostedEvents(this);
}

std::vector<double> ResponsivenessProbe::take()
{
    std::vector<double> out;
    out.swap(m_delays);
    return out;
}

bool ResponsivenessProbe::event(QEvent* event)
{
    if (event->type() != kNoOpType)
        return QObject::event(event);
    m_delays.push_back(double(m_clock.nsecsElapsed() - static_cast<NoOpEvent*>(event)->postedNs) / 1e6);
    return true;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    // Rounds q times the last index to the nearest index: 100 values at q = 0.99 give k = 98.
    // values is a copy, so nth_element's reordering stays local.
    const auto k = size_t(q * double(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(k), values.end());
    return values[k];
}
