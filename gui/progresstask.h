#pragma once

#include "progressreporter.h"
#include "userprompts.h"

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// Runs long file work (opening, saving) on a worker thread while a modal progress dialog
// shows a percentage and the windows keep repainting. The work reports through this
// object as a ProgressReporter; the dialog reads the count every 100 ms on the GUI thread.
class ProgressTask : public ProgressReporter
{
public:
    using Outcome = UserPrompts::FileWorkOutcome;

    // totalUnits: the units the work is expected to report (0 when unknown: a busy bar).
    // Work that reports its input position counts in bytes of that input instead: then
    // totalUnits is the input's size.
    ProgressTask(const QString& label, qint64 totalUnits);

    // GUI thread. work runs on a worker thread and must not touch widgets; its result
    // decides between Succeeded and Failed. Returns after the work has ended.
    Outcome run(QWidget* parent, const std::function<bool()>& work);

    // Worker thread.
    void stepBegun() override {}
    void stepAdvanced(int units) override { m_done.fetch_add(units, std::memory_order_relaxed); }
    void stepEnded() override {}
    // Worker thread: set once the user pressed Cancel, so the work stops at its next unit.
    bool isCancelled() const override { return m_cancelled.load(std::memory_order_relaxed); }
    void inputPositionReached(qint64 position) override
    {
        m_inputPosition.store(position, std::memory_order_relaxed);
    }

    // Any thread: the units reported, or the input position once one was reported.
    qint64 doneUnits() const;
    // 0..100; 0 while the total is unknown.
    int percent() const;

private:
    QString m_label;
    qint64 m_total;
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_inputPosition{0};
    std::atomic<bool> m_cancelled{false};
};
