#include "recordingstore.h"

#include "logging.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

UniverseStream::UniverseStream(const QString& filePath)
    : file(filePath)
{
}

RecordingStore::RecordingStore(const QString& folderPath, const bitvector& universes, qint64 initialDurationMs)
    : m_folder(folderPath)
    , m_durationMs(initialDurationMs)
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        if (u > 0xFFFF)
            break;
        m_streams.emplace(static_cast<UniverseIndex>(u),
                          std::make_unique<UniverseStream>(m_folder + QString::number(u)));
    }
    m_record.reserve(32 + 2 * kDmxChannels);
}

RecordingStore::~RecordingStore()
{
    close();
}

QString RecordingStore::filePath(UniverseIndex universe) const
{
    return m_folder + QString::number(universe);
}

bool RecordingStore::open(bool forWriting)
{
    close();
    for (auto& [u, s] : m_streams) {
        // Writing truncates: a second session on the same folder starts clean.
        const QIODevice::OpenMode mode = forWriting ? (QIODevice::ReadWrite | QIODevice::Truncate)
                                                    : (QIODevice::ReadOnly | QIODevice::Unbuffered);
        if (!s->file.open(mode)) {
            qCWarning(lcStore) << "cannot open stream" << s->file.fileName() << s->file.errorString();
            close();
            for (auto& [u2, s2] : m_streams)
                s2->index.clear();
            return false;
        }
        s->index.clear();
        s->lastLine.clear();
        s->writePos = 0;
    }
    m_open = true;
    m_writing = forWriting;
    if (!forWriting) {
        for (auto& [u, s] : m_streams) {
            const qint64 size = s->file.size();
            if (size <= 0)
                continue;
            uchar* data = s->file.map(0, size);
            if (data) {
                s->index = StreamFormat::rebuildIndex(reinterpret_cast<const char*>(data), size);
                s->file.unmap(data);
            } else {
                const QByteArray all = s->file.readAll();
                s->index = StreamFormat::rebuildIndex(all.constData(), all.size());
            }
            s->index.shrink_to_fit();
        }
    }
    return true;
}

void RecordingStore::close()
{
    for (auto& [u, s] : m_streams) {
        if (s->file.isOpen())
            s->file.close();
    }
    m_open = false;
    m_writing = false;
}

void RecordingStore::writeFrame(UniverseIndex universe, const quint8* values, quint32 count, qint64 t)
{
    auto it = m_streams.find(universe);
    if (it == m_streams.end() || !isWriting())
        return;
    UniverseStream& s = *it->second;
    count = std::min<quint32>(count, kDmxChannels);

    char hex[2 * kDmxChannels];
    StreamFormat::formatHex(values, static_cast<int>(count), hex);
    const int hexLen = static_cast<int>(2 * count);
    if (s.lastLine.size() != hexLen || std::memcmp(s.lastLine.constData(), hex, static_cast<size_t>(hexLen)) != 0) {
        char timeText[24];
        const int timeLen = std::snprintf(timeText, sizeof timeText, "%lld\n", static_cast<long long>(t));
        m_record.resize(timeLen + hexLen + 1);
        char* rec = m_record.data();
        std::memcpy(rec, timeText, static_cast<size_t>(timeLen));
        std::memcpy(rec + timeLen, hex, static_cast<size_t>(hexLen));
        rec[timeLen + hexLen] = '\n';
        StreamFormat::indexInsert(s.index, t, s.writePos + timeLen);
        // Write errors are not fatal to the capture; the position stays consistent
        // with what was asked to be written.
        s.file.write(m_record);
        s.writePos += m_record.size();
        s.lastLine = QByteArray(hex, hexLen);
    }

    if (s.havePrevious) {
        const qint64 d = t - s.previousTime;
        if (d > 4999999) {
            s.ringSum += d - s.ring[s.ringPos];
            s.ring[s.ringPos] = d;
            if (s.ringPos == 3) {
                s.ringPos = 0;
                s.ringFilled = true;
                s.minimumMean = std::min(s.minimumMean, s.ringSum / 4);
            } else {
                ++s.ringPos;
                if (s.ringFilled)
                    s.minimumMean = std::min(s.minimumMean, s.ringSum / 4);
            }
        }
    }
    s.havePrevious = true;
    s.previousTime = t;

    m_durationMs = std::max(m_durationMs, t / 1000000);
}

void RecordingStore::flush()
{
    for (auto& [u, s] : m_streams)
        if (s->file.isOpen())
            s->file.flush();
}

bool RecordingStore::readFrame(UniverseIndex universe, qint64 timeMs, quint8* out)
{
    if (timeMs > m_durationMs)
        return false;
    auto it = m_streams.find(universe);
    if (it == m_streams.end())
        return false;
    UniverseStream& s = *it->second;
    // Times are shown in whole milliseconds, cut down: a frame stored at 2000.4 ms is the
    // state at 2000 ms, so the lookup runs to the end of the asked millisecond. Otherwise
    // the last change of a recording could never be read at its own duration.
    const StreamFormat::IndexEntry* e = StreamFormat::indexLookup(s.index, timeMs * 1000000 + 999999);
    if (!e || !s.file.isOpen())
        return false;
    if (m_writing)
        s.file.flush();
    char line[2 * kDmxChannels + 1];
    if (!s.file.seek(e->second))
        return false;
    const qint64 n = s.file.read(line, sizeof line);
    if (n < 0)
        return false;
    const int decoded = StreamFormat::decodeHex(line, n, out, kDmxChannels);
    std::memset(out + decoded, 0, static_cast<size_t>(kDmxChannels - decoded));
    return true;
}

double RecordingStore::frameRate(UniverseIndex universe) const
{
    auto it = m_streams.find(universe);
    if (it == m_streams.end())
        return 0.0;
    return 1e9 / static_cast<double>(it->second->minimumMean);
}

bitvector RecordingStore::universes() const
{
    bitvector set(kUniverseCount);
    for (const auto& [u, s] : m_streams)
        set.set(u);
    return set;
}

int RecordingStore::recordCount(UniverseIndex universe) const
{
    auto it = m_streams.find(universe);
    return it == m_streams.end() ? 0 : static_cast<int>(it->second->index.size());
}

const UniverseStream* RecordingStore::stream(UniverseIndex universe) const
{
    auto it = m_streams.find(universe);
    return it == m_streams.end() ? nullptr : it->second.get();
}

qint64 RecordingStore::indexMemory() const
{
    qint64 bytes = 0;
    for (const auto& [u, s] : m_streams)
        bytes += static_cast<qint64>(s->index.capacity() * sizeof(StreamFormat::IndexEntry));
    return bytes;
}
