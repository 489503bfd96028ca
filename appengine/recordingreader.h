#pragma once

#include "recordsource.h"

#include <QFile>

#include <memory>
#include <vector>

class RecordingStore;

// Reads the records of an open store's streams one by one, merged in time order (equal
// times in ascending universe order), without holding the recording in memory. Of records
// at one time within a stream only the first is read, as the store's index keeps it. The store
// must be open for reading and outlive the reader.
class RecordingReader : public RecordSource
{
public:
    explicit RecordingReader(const RecordingStore& store);
    ~RecordingReader() override;

    bool rewind(qint64 fromNs, qint64 toNs) override;
    bool next(StoredRecord* record) override;

private:
    struct Stream
    {
        UniverseIndex universe = 0;
        std::unique_ptr<QFile> file;
        bool hasHead = false;
        StoredRecord head;
        qint64 recordNs = -1; // the head's own time (head.timeNs may be raised to the start)
    };

    bool readValues(Stream& s, qint64 timeNs);
    void advance(Stream& s);

    const RecordingStore& m_store;
    std::vector<Stream> m_streams;
    qint64 m_toNs = 0;
};
