#include "streamcompressor.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How long the thread rests between passes.
constexpr auto kPause = std::chrono::milliseconds(500);

// The calling thread gives way to the others, for the processor and the disk: the lowest
// priority of the normal classes, not the idle ones, so that a lock it holds (the address
// space's, when it maps memory) is soon let go even on a loaded machine.
void becomeIdle()
{
    constexpr int lowestNice = 19;
    if (setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), lowestNice) != 0)
        qCDebug(lcArchive) << "the compressor keeps its priority:" << errno;
#ifdef SYS_ioprio_set
    // Best effort, its lowest level, for this thread.
    constexpr int whoProcess = 1;
    constexpr int bestEffortClass = 2;
    constexpr int classShift = 13;
    constexpr int lowestLevel = 7;
    if (syscall(SYS_ioprio_set, whoProcess, 0, bestEffortClass << classShift | lowestLevel) != 0)
        qCDebug(lcArchive) << "the compressor keeps its I/O priority:" << errno;
#endif
}

// Space on the streams' disk that segments never take.
constexpr qint64 kKeptFree = qint64(512) << 20;

qint64 freeBytes(const QString& folder)
{
    struct statvfs info;
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace

StreamCompressor::StreamCompressor(const QString& streamsFolder, const QString& segmentsFolder,
                                   Existing existing, qint64 segmentSize)
    : m_streamsFolder(streamsFolder), m_segmentsFolder(segmentsFolder), m_existing(existing),
      m_segmentSize(std::min(std::max<qint64>(segmentSize, 1), DeflateSegment::kMaxSize))
{
}

StreamCompressor::~StreamCompressor()
{
    stop();
}

void StreamCompressor::start()
{
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_thread = std::thread([this] {
        becomeIdle();
        run();
    });
}

void StreamCompressor::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StreamCompressor::streamsEnded()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_streamsEnded = true;
        m_woken = true;
    }
    m_wake.notify_all();
}

void StreamCompressor::run()
{
    for (;;) {
        // A pass that began after the streams ended takes everything: nothing is left to do.
        const bool ended = m_streamsEnded;
        catchUp();
        if (ended && !m_stopping)
            return;
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        // Woken early by streamsEnded(): the next pass takes the ends at once.
        m_wake.wait_for(lock, kPause, [this] { return m_stopping || m_woken; });
        m_woken = false;
        if (m_stopping)
            return;
    }
}

void StreamCompressor::catchUp()
{
    if (!m_sortedOut) {
        sortOutExisting();
        m_sortedOut = true;
    }
    const QStringList names = QDir(m_streamsFolder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!compressNew(name))
            return;
    }
}

QString StreamCompressor::streamPath(const QString& name) const
{
    return QDir(m_streamsFolder).filePath(name);
}

QString StreamCompressor::folderOf(const QString& name) const
{
    return QDir(m_segmentsFolder).filePath(name);
}

void StreamCompressor::sortOutExisting()
{
    if (m_existing == Existing::Discard) {
        QDir(m_segmentsFolder).removeRecursively();
        return;
    }
    const QStringList folders =
        QDir(m_segmentsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : folders) {
        const QFileInfo stream(streamPath(name));
        if (!stream.isFile()) {
            QDir(folderOf(name)).removeRecursively();
            continue;
        }
        verify(name, StreamSegments::list(folderOf(name), stream.size()));
        if (m_stopping)
            return;
    }
}

void StreamCompressor::verify(const QString& name, std::vector<StreamSegments::Segment> segments)
{
    QFile stream(streamPath(name));
    size_t kept = 0;
    if (stream.open(QIODevice::ReadOnly)) {
        for (; kept < segments.size() && !m_stopping; ++kept) {
            const StreamSegments::Segment& segment = segments[kept];
            // The segment must give back the stream's very bytes, primed with those before.
            const qint64 windowStart = std::max<qint64>(0, segment.offset - DeflateSegment::kWindow);
            const qint64 windowSize = segment.offset - windowStart;
            bool read = false;
            const QByteArray deflated = StreamSegments::readDeflated(segment, &read);
            if (!read || !stream.seek(windowStart))
                break;
            const QByteArray bytes = stream.read(windowSize + segment.length);
            const char* own = bytes.constData() + windowSize;
            if (bytes.size() != windowSize + segment.length ||
                quint32(crc32_z(0, reinterpret_cast<const Bytef*>(own), z_size_t(segment.length))) !=
                    segment.crc ||
                !DeflateSegment::inflatesTo(deflated, bytes.constData(), windowSize, own, segment.length))
                break;
        }
    }
    // Whatever follows the first mismatch is made again from the stream.
    StreamSegments::discardFrom(segments, kept);
    const QStringList names = QDir(folderOf(name)).entryList(QDir::Files);
    for (const QString& file : names) {
        const QString path = QDir(folderOf(name)).filePath(file);
        const bool listed = std::any_of(segments.begin(), segments.end(),
                                        [&path](const StreamSegments::Segment& s) { return s.path == path; });
        if (!listed)
            QFile::remove(path);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Stream& state = m_streams[name];
    state.done = segments.empty() ? 0 : segments.back().end();
    state.segments = std::move(segments);
}

bool StreamCompressor::compressNew(const QString& name)
{
    const QString path = streamPath(name);
    qint64 done = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        done = m_streams[name].done;
    }
    QFile stream(path);
    if (!stream.open(QIODevice::ReadOnly))
        return !m_stopping;
    qint64 size = stream.size();
    if (size < done) {
        // Cut (a failed write): what the segments hold is no longer all in the stream.
        std::lock_guard<std::mutex> lock(m_mutex);
        Stream& state = m_streams[name];
        StreamSegments::discardFrom(state.segments, 0);
        state.done = done = 0;
    }
    // Whole segments while the streams grow; at their end also the rest.
    const auto nextLength = [&] {
        const qint64 left = size - done;
        return left >= m_segmentSize ? m_segmentSize : m_streamsEnded ? left : 0;
    };
    for (qint64 length = nextLength(); length > 0; length = nextLength()) {
        if (m_stopping)
            return false;
        const qint64 windowStart = std::max<qint64>(0, done - DeflateSegment::kWindow);
        const qint64 windowSize = done - windowStart;
        if (!stream.seek(windowStart))
            return true;
        const QByteArray bytes = stream.read(windowSize + length);
        if (bytes.size() != windowSize + length)
            return true;
        const DeflateSegment segment =
            DeflateSegment::compress(bytes.constData() + windowSize, length, bytes.constData(), windowSize);
        // The recording needs the disk more than its segments do.
        const qint64 free = freeBytes(m_streamsFolder);
        if (free >= 0 && free < kKeptFree)
            return true;
        StreamSegments::Segment made;
        if (!StreamSegments::write(folderOf(name), done, segment, &made)) {
            qCDebug(lcArchive) << "cannot write a segment of" << path;
            return true;
        }
        done += length;
        std::lock_guard<std::mutex> lock(m_mutex);
        Stream& state = m_streams[name];
        state.segments.push_back(made);
        state.done = done;
        size = std::max(size, stream.size());
    }
    return !m_stopping;
}

std::vector<StreamSegments::Segment> StreamCompressor::segments(const QString& streamPath) const
{
    const QString name = QFileInfo(streamPath).fileName();
    if (QFileInfo(streamPath).absolutePath() != QFileInfo(this->streamPath(name)).absolutePath())
        return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_streams.find(name);
    return it != m_streams.end() ? it->second.segments : std::vector<StreamSegments::Segment>();
}
