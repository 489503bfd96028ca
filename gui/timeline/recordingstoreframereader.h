#pragma once

#include "universeframereader.h"

class RecordingStore;

// Reads frames from the open recording's store, which must outlive the reader. GUI
// thread only, after the capture has ended.
class RecordingStoreFrameReader : public UniverseFrameReader
{
public:
    explicit RecordingStoreFrameReader(RecordingStore* store);

    bool readFrame(quint16 universe, std::chrono::milliseconds time, quint8* values) override;
    bool hasFrames(quint16 universe) const override;

private:
    RecordingStore* m_store;
};
