#pragma once

#include "streamsegments.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Compresses the stream files of a folder while they grow, in segments of deflate that a
// save joins as they are (TarGzStitcher): each whole segment of new bytes, primed with the
// 32 KiB before it, goes into a file of its own in the segments folder. It only reads the
// stream files, so the writer of the streams never waits for it; its thread runs at the lowest
// normal priority for the processor and the disk, and leaves the last 512 MiB of the disk to the
// streams. A stream that shrinks loses its segments.
class StreamCompressor
{
public:
    // Stream bytes per segment.
    static constexpr qint64 kSegmentSize = qint64(1) << 20;

    // What becomes of segments already in the segments folder.
    enum class Existing
    {
        Discard, // a new recording: none of them belongs to it
        Verify   // a folder taken over: those that match their stream's bytes are kept
    };

    StreamCompressor(const QString& streamsFolder, const QString& segmentsFolder, Existing existing,
                     qint64 segmentSize = kSegmentSize);
    ~StreamCompressor();
    StreamCompressor(const StreamCompressor&) = delete;
    StreamCompressor& operator=(const StreamCompressor&) = delete;

    // Starts the thread that keeps up with the streams. The thread that owns it.
    void start();
    // Stops and joins it within about one segment's work. The thread that owns it.
    void stop();
    // Started and not stopped (its thread may have ended after the streams did).
    bool isRunning() const { return m_thread.joinable(); }
    // The streams no longer grow (the recording stopped): what is left of each after its
    // whole segments becomes one last, shorter segment, and then the thread ends. Any thread.
    void streamsEnded();
    bool haveStreamsEnded() const { return m_streamsEnded; }
    // One pass on the calling thread (when no thread runs): the first one sorts out the
    // existing segments, then every whole segment of new bytes is made.
    void catchUp();

    // The segments made or kept for a stream file (by its path), in order from offset 0.
    // Any thread.
    std::vector<StreamSegments::Segment> segments(const QString& streamPath) const;
    QString segmentsFolder() const { return m_segmentsFolder; }

private:
    struct Stream
    {
        std::vector<StreamSegments::Segment> segments;
        qint64 done = 0; // stream bytes covered by segments
    };

    void run();
    void sortOutExisting();
    // Keeps the run of segments whose bytes match the stream.
    void verify(const QString& name, std::vector<StreamSegments::Segment> segments);
    // Makes the whole segments of the stream's new bytes; false when asked to stop.
    bool compressNew(const QString& name);
    QString streamPath(const QString& name) const;
    QString folderOf(const QString& name) const;

    const QString m_streamsFolder;
    const QString m_segmentsFolder;
    const Existing m_existing;
    const qint64 m_segmentSize;
    bool m_sortedOut = false; // the compressing thread's (or the catching-up caller's)

    mutable std::mutex m_mutex; // guards m_streams
    std::map<QString, Stream> m_streams;

    std::thread m_thread;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_woken = false; // guarded by m_wakeMutex
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_streamsEnded{false};
};
