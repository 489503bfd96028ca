#include "statusline.h"

#include <QTextStream>

#include <unistd.h>

StatusLine::StatusLine(QTextStream& err, Output output) : m_err(err), m_output(output) {}

StatusLine::Output StatusLine::detect()
{
    return ::isatty(STDERR_FILENO) ? Output::Terminal : Output::Log;
}

bool StatusLine::show(const QString& text, Timing timing)
{
    const qint64 interval = m_output == Output::Terminal ? kTerminalIntervalMs : kLogIntervalMs;
    if (timing == Timing::Throttled && m_last.isValid() && m_last.elapsed() < interval)
        return false;
    m_last.start();
    if (m_output == Output::Terminal) {
        // Back to the line's start and clear it: the new text may be shorter.
        m_err << "\r\x1b[K" << text;
        m_err.flush();
        m_open = true;
    } else {
        m_err << text << Qt::endl;
    }
    return true;
}

void StatusLine::finish()
{
    if (!m_open)
        return;
    m_err << Qt::endl;
    m_open = false;
}
