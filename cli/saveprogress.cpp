#include "saveprogress.h"

#include "filearchive.h"

#include <QCoreApplication>

#include <algorithm>

SaveProgress::SaveProgress(StatusLine& status, const QString& target, qint64 totalBytes)
    : m_status(status), m_target(target), m_totalBytes(std::max<qint64>(totalBytes, 1))
{
}

void SaveProgress::stepAdvanced(int units)
{
    m_doneBytes += qint64(units) * FileArchive::kCopyChunkSize;
    const int percent = static_cast<int>(std::min<qint64>(100, m_doneBytes * 100 / m_totalBytes));
    // A log gets a line per quarter; a terminal every change, throttled by the status line.
    const int step = m_status.isTerminal() ? 1 : 25;
    if (percent / step == m_shown / step)
        return;
    m_shown = percent;
    m_status.show(QCoreApplication::translate("QuorvelCli", "Saving to %1: %2%").arg(m_target).arg(percent),
                  m_status.isTerminal() ? StatusLine::Timing::Throttled : StatusLine::Timing::Now);
}
