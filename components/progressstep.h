#pragma once

#include "progressreporter.h"

// Begins a progress step and ends it on every way out.
class ProgressStep
{
public:
    explicit ProgressStep(ProgressReporter* progress) : m_progress(progress)
    {
        if (m_progress)
            m_progress->stepBegun();
    }
    ~ProgressStep()
    {
        if (m_progress)
            m_progress->stepEnded();
    }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;

    // False when the reporter asks to stop.
    bool advance(int units)
    {
        if (!m_progress)
            return true;
        m_progress->stepAdvanced(units);
        return !m_progress->isCancelled();
    }

private:
    ProgressReporter* m_progress;
};
