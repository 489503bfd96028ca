#pragma once

#include "progressreporter.h"
#include "statusline.h"

#include <QString>

// Shows how far a save has come: a saved 30-minute recording takes tens of seconds, and
// silence would look like a hang. Percentages of the stream bytes to pack; on a terminal
// in place, elsewhere every quarter at most. Main thread (the save runs there).
class SaveProgress : public ProgressReporter
{
public:
    // totalBytes: the size of the files the save packs.
    SaveProgress(StatusLine& status, const QString& target, qint64 totalBytes);

    void stepBegun() override {}
    void stepAdvanced(int units) override;
    void stepEnded() override {}

private:
    StatusLine& m_status;
    QString m_target;
    qint64 m_totalBytes;
    qint64 m_doneBytes = 0;
    int m_shown = -1; // percentage last shown
};
