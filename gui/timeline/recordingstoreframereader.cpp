#include "recordingstoreframereader.h"

#include "recordingstore.h"

RecordingStoreFrameReader::RecordingStoreFrameReader(RecordingStore* store) : m_store(store) {}

bool RecordingStoreFrameReader::readFrame(quint16 universe, std::chrono::milliseconds time, quint8* values)
{
    return m_store && m_store->isOpen() && m_store->readFrame(universe, time.count(), values);
}

bool RecordingStoreFrameReader::hasFrames(quint16 universe) const
{
    return m_store && m_store->recordCount(universe) > 0;
}
