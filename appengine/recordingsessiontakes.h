#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QuorvelProject;
class TakeFinishedEvent;

// The consecutive takes of a session that goes on past its time limit. Keeps the next
// take's project ready, so that the capture's consumer thread can go on in its store at the
// limit without losing a frame, and at each take boundary turns the running project into
// the finished take and the next take's project into the running one. GUI thread only.
class RecordingSessionTakes : public QObject
{
    Q_OBJECT
public:
    explicit RecordingSessionTakes(QObject* parent = nullptr);
    // Drops the readied take, so it must go after the running project's session was
    // stopped; waits for the saves still running.
    ~RecordingSessionTakes() override;

    // After live started its session: drops the takes of an earlier session and readies
    // the next take when this one continues in takes. Counting starts again at take 1.
    void begin(QuorvelProject& live);
    struct FinishedTake
    {
        std::unique_ptr<QuorvelProject> project; // null: not for the readied take
        int number = 0;
        qint64 endNs = 0; // since the take started
    };
    // At TakeFinishedEvent: live becomes the next take's project, which runs the session
    // from now on (its start time set), and the finished take is returned for complete();
    // a further take is readied. No project when the event is not for the readied take:
    // one still queued after the takes were dropped.
    FinishedTake advance(std::unique_ptr<QuorvelProject>& live, const TakeFinishedEvent& event);
    // Syncs a finished take's streams (left to here so that the capture never waits for
    // the disk) and folds them into its metadata: duration, frame rates. May take a while
    // on a slow disk; any thread that has the take to itself.
    static void complete(FinishedTake& take);
    // Drops the readied take. Only once the running project's session was stopped (or its
    // StoppedRecordingEvent arrived): until then the capture may go on in its store.
    void discard();
    // The number of the running take, 1 for the first.
    int take() const { return m_take; }

    // Completes a finished take and saves it to path on a worker thread; then, on this
    // object's thread, calls done(take, ok) and deletes the take.
    using SaveDone = std::function<void(QuorvelProject& take, bool ok)>;
    void saveInBackground(FinishedTake take, const QString& path, SaveDone done);
    int runningSaves() const { return int(m_saves.size()); }

    // The file name of a recording that started at startTime.
    static QString defaultFileName(const QDateTime& startTime);
    // The file of take n when the first is path: "show.tvcap", "show-2.tvcap", "show-3.tvcap".
    static QString takePath(const QString& path, int take);
    // path when no file is there, else the first free "name-N.ext" beside it.
    static QString freePath(const QString& path);
    // As freePath, also passing over the files that saves still running are writing.
    QString freeSavePath(const QString& path) const;

private:
    struct Save;
    void prepare(QuorvelProject& live);
    void saveEnded(Save* save);
    static QString firstFree(const QString& path, const std::function<bool(const QString&)>& taken);

    std::unique_ptr<QuorvelProject> m_next;
    int m_take = 1;
    std::vector<std::unique_ptr<Save>> m_saves;
};
