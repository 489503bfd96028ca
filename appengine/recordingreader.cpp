/*
 * Replays a stored recording as one time-ordered sequence of records across its universes. Each
 * universe has its own file, read as a time line followed by a hex line of values. rewind seeks
 * each file through the store's index and loads that record as the stream's head. next hands out
 * the earliest head and advances only that stream, so just one record per universe is held; next
 * yields nothing before rewind.
 */
#include "recordingreader.h"

#include "recordingstore.h"
#include "streamformat.h"

// One stream per universe of the store, in ascending universe order; the files are opened by
// rewind.
RecordingReader::RecordingReader(const RecordingStore& store) : m_store(store)
{
    const bitvector universes = store.universes();
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        Stream s;
        s.universe = UniverseIndex(u);
        s.file = std::make_unique<QFile>(store.filePath(s.universe));
        m_streams.push_back(std::move(s));
    }
}

RecordingReader::~RecordingReader() = default;

bool RecordingReader::readValues(Stream& s, qint64 timeNs)
{
    // The limit allows two hex digits per channel plus the newline and one byte more; a line that
    // lacks its newline, because it is cut off or longer, fails.
    const QByteArray line = s.file->readLine(2 * kDmxChannels + 2);
    if (line.isEmpty() || !line.endsWith('\n'))
        return false;
    s.head.universe = s.universe;
    s.head.timeNs = timeNs;
    s.head.count =
        StreamFormat::decodeHex(line.constData(), line.size() - 1, s.head.values.data(), kDmxChannels);
    // Values past the decoded count are zeroed, so a short frame shows no data from the one
    // before.
    std::fill(s.head.values.begin() + s.head.count, s.head.values.end(), quint8(0));
    return true;
}

void RecordingReader::advance(Stream& s)
{
    s.hasHead = false;
    for (;;) {
        const QByteArray timeLine = s.file->readLine(32);
        qint64 t = 0;
        // A time line shorter than 2 bytes (end of file) ends the stream, as does any time after
        // m_toNs.
        if (timeLine.size() < 2 || !StreamFormat::parseTime(timeLine.constData(), timeLine.size() - 1, &t) ||
            t > m_toNs)
            return;
        if (t != s.recordNs) {
            s.recordNs = t;
            s.hasHead = readValues(s, t);
            return;
        }
        // A later record at the same time: the index and readFrame know only the first.
        if (s.file->readLine(2 * kDmxChannels + 2).isEmpty())
            return;
    }
}

bool RecordingReader::rewind(qint64 fromNs, qint64 toNs)
{
    m_toNs = toNs;
    for (Stream& s : m_streams) {
        s.hasHead = false;
        const UniverseStream* stream = m_store.stream(s.universe);
        if (!stream || stream->index.empty())
            continue;
        if (!s.file->isOpen() && !s.file->open(QIODevice::ReadOnly))
            return false;
        // The index holds the position of each record's value line.
        const std::optional<StreamFormat::IndexEntry> entry = m_store.findEntry(s.universe, fromNs);
        // A stream whose entry lies after toNs, or whose seek fails, stays empty; the call fails
        // only when a file cannot be opened.
        if (!entry || entry->first > toNs || !s.file->seek(entry->second))
            continue;
        s.recordNs = entry->first;
        // The head's time is raised to fromNs, so a record from before the window is reported at
        // its start; recordNs keeps its own time for spotting later records at that time.
        s.hasHead = readValues(s, std::max(entry->first, fromNs));
    }
    return true;
}

bool RecordingReader::next(StoredRecord* record)
{
    Stream* first = nullptr;
    for (Stream& s : m_streams) {
        // The strict comparison keeps the earlier stream on a tie, and since the streams are in
        // ascending universe order, equal times come out lowest universe first.
        if (s.hasHead && (!first || s.head.timeNs < first->head.timeNs))
            first = &s;
    }
    if (!first)
        return false;
    *record = first->head;
    advance(*first);
    return true;
}
