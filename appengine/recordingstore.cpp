#include "recordingstore.h"

#include "channelsummary.h"

#include "fileutilities.h"
#include "logging.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

UniverseStream::UniverseStream(const QString& filePath) : file(filePath) {}

namespace {
// Fills out with up to want bytes of fd from pos; -1 on a read error (errno tells).
qint64 readAt(int fd, qint64 pos, char* out, qint64 want)
{
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, out + got, size_t(want - got), off_t(pos + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}
} // namespace

RecordingStore::RecordingStore(const QString& folderPath, const bitvector& universes,
                               qint64 initialDurationMs)
    : m_folder(folderPath), m_durationMs(initialDurationMs)
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        if (u > 0xFFFF)
            break;
        m_streams.emplace(static_cast<UniverseIndex>(u),
                          std::make_unique<UniverseStream>(m_folder + QString::number(u)));
    }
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
    m_readError.reset();
    for (auto& [u, s] : m_streams) {
        // Writing truncates: a second session on the same folder starts clean.
        const QIODevice::OpenMode mode =
            forWriting ? (QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)
                       : (QIODevice::ReadOnly | QIODevice::Unbuffered);
        if (!s->file.open(mode)) {
            qCWarning(lcStore) << "cannot open stream" << s->file.fileName() << s->file.errorString();
            m_readError = StreamReadError{u, {}, s->file.errorString()};
            close();
            for (auto& [u2, s2] : m_streams)
                s2->index.clear();
            return false;
        }
        s->index.clear();
        s->pendingEntries.clear();
        s->lastTime = -1;
        s->lastCount = -1;
        s->writeFailed = false;
        s->recordCount = 0;
        s->rate = FrameRateEstimate();
        s->pendingSize = 0;
        if (forWriting && !s->pending)
            s->pending.reset(new char[kPendingCapacity]); // not zeroed: only written bytes are read
        s->writePos = 0;
    }
    m_open = true;
    m_writing = forWriting;
    m_summary = forWriting ? std::make_shared<ChannelSummary>() : nullptr;
    m_failure.reset();
    if (forWriting && !m_elapsed.fileName().isEmpty()) {
        // A kept time of an earlier recording in the folder must not outlast it.
        if (m_elapsed.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            writeElapsed(0);
        else
            qCWarning(lcStore) << "cannot keep the elapsed time:" << m_elapsed.errorString();
        m_elapsedWrittenNs = 0;
    }
    if (!forWriting && !indexStreams()) {
        close();
        for (auto& [u, s] : m_streams)
            s->index.clear();
        return false;
    }
    return true;
}

bool RecordingStore::indexStreams()
{
    UniverseIndex current = 0;
    try {
        // Read in pieces, never whole: a stream can be far larger than the memory.
        std::vector<char> buffer(static_cast<size_t>(kIndexReadPiece));
        for (auto& [u, s] : m_streams) {
            current = u;
            const int fd = s->file.handle();
            const qint64 size = s->file.size();
            UniverseStream& stream = *s;
            StreamFormat::IndexBuilder builder([&stream](qint64 t, qint64 pos) {
                stream.index.append(t, pos);
                // A recording rebuilt from its streams alone has no other source of its rates.
                stream.rate.add(t);
                return true;
            });
            for (qint64 pos = 0; pos < size;) {
                const qint64 n = readAt(fd, pos, buffer.data(), std::min(size - pos, kIndexReadPiece));
                if (n < 0) {
                    m_readError = StreamReadError{current, {}, QString::fromLocal8Bit(std::strerror(errno))};
                    return false;
                }
                if (n == 0 || !builder.feed(buffer.data(), n))
                    break;
                pos += n;
            }
            builder.finish();
            if (!builder.check().ok()) {
                m_readError = StreamReadError{u, builder.check(), QString()};
                return false;
            }
            s->recordCount = static_cast<int>(builder.records());
            s->index.shrink();
        }
    } catch (const std::bad_alloc&) {
        StreamFormat::StreamCheck check;
        check.fault = StreamFormat::StreamFault::OutOfMemory;
        m_readError = StreamReadError{current, check, QString()};
        return false;
    }
    return true;
}

void RecordingStore::close()
{
    for (auto& [u, s] : m_streams) {
        if (s->file.isOpen()) {
            writePending(*s);
            s->file.close();
        }
    }
    m_elapsed.close();
    m_open = false;
    m_writing = false;
}

void RecordingStore::writeElapsed(qint64 ms)
{
    if (!m_elapsed.isOpen())
        return;
    // Always the same length, written in place at once: a reader never sees half of it.
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%019lld\n", static_cast<long long>(ms));
    if (::pwrite(m_elapsed.handle(), text, size_t(length), 0) != length)
        qCWarning(lcStore) << "cannot keep the elapsed time:" << std::strerror(errno);
}

qint64 RecordingStore::readElapsed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readLine(32).trimmed();
    qint64 ms = 0;
    return StreamFormat::parseTime(line.constData(), line.size(), &ms) ? ms : 0;
}

bool RecordingStore::writeFrame(UniverseIndex universe, const quint8* values, quint32 count, qint64 t)
{
    if (m_failure)
        return false;
    auto it = m_streams.find(universe);
    if (it == m_streams.end() || !isWriting())
        return true;
    UniverseStream& s = *it->second;
    count = std::min<quint32>(count, kDmxChannels);

    if (s.lastCount != static_cast<int>(count) || std::memcmp(s.lastValues.data(), values, count) != 0) {
        // Record, formatted in place: the time line, then the values in hex.
        const size_t at = s.pendingSize;
        if (at == 0)
            s.pendingSince = t;
        char* rec = s.pending.get() + at;
        const int timeLen = StreamFormat::formatTimeLine(t, rec);
        s.pendingSize = at + static_cast<size_t>(timeLen) + 2 * count + 1;
        StreamFormat::formatHex(values, static_cast<int>(count), rec + timeLen);
        rec[static_cast<size_t>(timeLen) + 2 * count] = '\n';
        // Equal times keep the first record's position, as a rebuild from the file does.
        if (t > s.lastTime) {
            s.pendingEntries.emplace_back(t, s.writePos + timeLen);
            s.lastTime = t;
        }
        s.writePos += static_cast<qint64>(s.pendingSize - at);
        std::memcpy(s.lastValues.data(), values, count);
        s.lastCount = static_cast<int>(count);
        ++s.recordCount;
        m_summary->addRecord(universe, t, values, static_cast<int>(count));
        if ((s.pendingSize >= kWriteChunk || t - s.pendingSince >= kWriteDelayNs) && !writePending(s))
            return false;
    }

    s.rate.add(t);

    m_durationMs = std::max(m_durationMs, t / 1000000);
    return true;
}

bool RecordingStore::writeOpeningFrame(UniverseIndex universe, const quint8* values, quint32 count)
{
    const bool ok = writeFrame(universe, values, count, 0);
    const auto it = m_streams.find(universe);
    if (it != m_streams.end())
        it->second->rate = FrameRateEstimate();
    return ok;
}

bool RecordingStore::writePending(UniverseStream& s)
{
    if (s.writeFailed)
        return false;
    if (s.pendingSize == 0)
        return true;
    const auto size = static_cast<qint64>(s.pendingSize);
    // Written by the system call itself: a short write leaves no error in QFile, and the
    // reason (a full disk above all) is in errno only.
    qint64 written = 0;
    int error = 0;
    while (written < size) {
        const ssize_t n = ::write(s.file.handle(), s.pending.get() + written, size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += n;
    }
    if (written == size) {
        s.pendingSize = 0;
        for (const StreamFormat::IndexEntry& e : s.pendingEntries)
            s.index.append(e.first, e.second);
        s.pendingEntries.clear();
        return true;
    }
    QString folder = m_folder;
    folder.chop(1);
    const QString reason = writeErrorText(error, folder);
    for (auto& [u, stream] : m_streams) {
        if (stream.get() == &s) {
            cutStream(u, s, std::max<qint64>(written, 0), reason);
            break;
        }
    }
    return false;
}

void RecordingStore::cutStream(UniverseIndex universe, UniverseStream& s, qint64 written,
                               const QString& reason)
{
    // Keep the whole records among the bytes that reached the file; a record is a time
    // line and a value line.
    const qint64 kept = StreamFormat::wholeRecordsLength(s.pending.get(), written);
    const qint64 cutPos = s.writePos - static_cast<qint64>(s.pendingSize) + kept;
    if (!s.file.resize(cutPos))
        qCWarning(lcStore) << "cannot cut stream" << s.file.fileName() << s.file.errorString();
    // The index must not point at anything past the cut; all of it was pending.
    auto& pending = s.pendingEntries;
    auto firstLost = std::find_if(pending.begin(), pending.end(),
                                  [cutPos](const StreamFormat::IndexEntry& e) { return e.second > cutPos; });
    const qint64 cutNs = firstLost != pending.end() ? firstLost->first : s.pendingSince;
    s.recordCount -= static_cast<int>(pending.end() - firstLost);
    pending.erase(firstLost, pending.end());
    for (const StreamFormat::IndexEntry& e : pending)
        s.index.append(e.first, e.second);
    pending.clear();
    s.lastTime = s.index.empty() ? -1 : s.index.back().first;
    s.writePos = cutPos;
    s.pendingSize = 0;
    s.writeFailed = true;
    qCWarning(lcStore) << "cannot write stream" << s.file.fileName() << reason << "- cut at" << cutNs << "ns";
    if (!m_failure || cutNs < m_failure->cutNs)
        m_failure = StoreFailure{reason, universe, cutNs};
    // Only what precedes the first lost record of any stream is certain.
    m_durationMs = std::min(m_durationMs, std::max<qint64>(0, m_failure->cutNs / 1000000 - 1));
    writeElapsed(m_durationMs);
}

bool RecordingStore::flush()
{
    bool ok = true;
    for (auto& [u, s] : m_streams)
        if (s->file.isOpen())
            ok = writePending(*s) && ok;
    return ok && !m_failure;
}

bool RecordingStore::flushDue(qint64 nowNs)
{
    if (m_failure)
        return false;
    bool ok = true;
    for (auto& [u, s] : m_streams)
        if (s->pendingSize > 0 && nowNs - s->pendingSince >= kWriteDelayNs)
            ok = writePending(*s) && ok;
    // After the records: the time kept never runs ahead of what reached the files.
    if (ok && nowNs - m_elapsedWrittenNs >= kWriteDelayNs) {
        writeElapsed(nowNs / 1000000);
        m_elapsedWrittenNs = nowNs;
    }
    return ok;
}

bool RecordingStore::finish(qint64 endNs)
{
    const bool ok = flush();
    syncInBackground();
    if (hasRecords())
        m_durationMs = std::max(m_durationMs, endNs / 1000000);
    if (m_failure)
        m_durationMs = std::min(m_durationMs, std::max<qint64>(0, m_failure->cutNs / 1000000 - 1));
    writeElapsed(m_durationMs);
    if (m_summary)
        m_summary->squeeze();
    return ok;
}

std::atomic<RecordingStore::SyncFunction> RecordingStore::s_sync{::fsync};

void RecordingStore::syncInBackground()
{
    // On the disk, not only in the kernel's cache, so that the recording survives a power
    // cut. Waiting for it here held up whoever stopped the recording (the GUI thread joins
    // the consumer) for seconds on a busy disk; the records already are in the kernel's
    // cache, safe from a crash of this process, so a thread of its own syncs them, on
    // descriptors of its own, and names of its own: no implicitly shared Qt data crosses over.
    std::vector<std::pair<int, std::string>> files;
    for (auto& [u, s] : m_streams) {
        if (!s->file.isOpen())
            continue;
        const int fd = ::dup(s->file.handle());
        if (fd >= 0)
            files.emplace_back(fd, s->file.fileName().toStdString());
    }
    if (files.empty())
        return;
    const SyncFunction sync = s_sync.load();
    try {
        std::thread([files = std::move(files), sync] {
            for (const auto& [fd, name] : files) {
                if (sync(fd) != 0 && errno != EINVAL)
                    qCWarning(lcStore) << "cannot sync stream" << name.c_str() << std::strerror(errno);
                ::close(fd);
            }
        }).detach();
    } catch (const std::system_error&) {
        for (const auto& [fd, name] : files) {
            if (sync(fd) != 0 && errno != EINVAL)
                qCWarning(lcStore) << "cannot sync stream" << name.c_str() << std::strerror(errno);
            ::close(fd);
        }
    }
}

bool RecordingStore::hasRecords() const
{
    return std::any_of(m_streams.begin(), m_streams.end(),
                       [](const auto& entry) { return entry.second->recordCount > 0; });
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
    const std::optional<StreamFormat::IndexEntry> e = findEntry(universe, timeMs * 1000000 + 999999);
    if (!e)
        return false;
    // A positional read: it leaves the file offset that writing appends at alone.
    char line[2 * kDmxChannels + 1];
    ssize_t n;
    do {
        n = ::pread(s.file.handle(), line, sizeof line, static_cast<off_t>(e->second));
    } while (n < 0 && errno == EINTR);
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
    return it->second->rate.rate();
}

bitvector RecordingStore::universes() const
{
    bitvector set(kUniverseCount);
    for (const auto& [u, s] : m_streams)
        set.set(u);
    return set;
}

std::optional<StreamFormat::IndexEntry> RecordingStore::findEntry(UniverseIndex universe, qint64 t) const
{
    const auto it = m_streams.find(universe);
    if (it == m_streams.end() || it->second->index.empty() || !it->second->file.isOpen())
        return std::nullopt;
    const UniverseStream& s = *it->second;
    const StreamFormat::SparseIndex::Block block = s.index.block(t);
    StreamFormat::IndexEntry found = block.start;
    StreamFormat::IndexBuilder scan(block.start, [&found, t](qint64 time, qint64 pos) {
        if (time > t)
            return false;
        found = StreamFormat::IndexEntry(time, pos);
        return true;
    });
    // A block is a few KiB; a stream of one time throughout is one block, read in pieces.
    constexpr qint64 kPiece = 2 * StreamFormat::SparseIndex::kBlockBytes;
    char buffer[kPiece];
    const qint64 end = block.endPos >= 0 ? block.endPos : s.file.size();
    for (qint64 pos = block.start.second; pos < end;) {
        const qint64 n = readAt(s.file.handle(), pos, buffer, std::min(kPiece, end - pos));
        if (n < 0)
            return std::nullopt;
        if (n == 0 || !scan.feed(buffer, n))
            break;
        pos += n;
    }
    scan.finish();
    return found;
}

int RecordingStore::recordCount(UniverseIndex universe) const
{
    auto it = m_streams.find(universe);
    return it == m_streams.end() ? 0 : it->second->recordCount;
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
        bytes += s->index.memory() +
                 static_cast<qint64>(s->pendingEntries.capacity() * sizeof(StreamFormat::IndexEntry));
    return bytes;
}
