#pragma once

#include "archiveentrycheck.h"
#include "streamformat.h"

#include <QtGlobal>

// Checks, piece by piece as an archive is read, that bytes are universe stream records
// (a decimal time line and a hex value line of at most 1024 digits, each ending in "\n"),
// and reads them with the store's own index rules (records(): counts, last time, faults).
// The first byte that cannot belong to a record refuses the stream, so a stream of zeros
// or other junk stops at its first bytes. A last record cut short is accepted, as the
// index rebuild reads it.
class StreamEntryCheck : public ArchiveEntryCheck
{
public:
    bool feed(const char* data, qint64 size) override;
    bool finish() override;
    QString error() const override;

    int recordCount() const { return int(m_records.records()); }
    // The stream as the store would index it; complete after finish().
    const StreamFormat::IndexBuilder& records() const { return m_records; }

private:
    bool timeLineEnded();

    enum class Line
    {
        Time,
        Values
    };
    Line m_line = Line::Time;
    char m_time[20] = {};
    int m_timeLength = 0;
    int m_valueLength = 0;
    qint64 m_offset = 0; // of the next byte
    qint64 m_badOffset = -1;
    StreamFormat::IndexBuilder m_records;
};
