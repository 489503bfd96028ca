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
    // At TakeFinishedEvent: live becomes the next take's project, which runs the session
    // from now on (its start time set), and the finished take is returned synced and
    // stopped (duration, frame rates); a further take is readied. Null when the event is
    // not for the readied take: one still queued after the takes were dropped.
    std::unique_ptr<QuorvelProject> advance(std::unique_ptr<QuorvelProject>& live,
                                            const TakeFinishedEvent& event);
    // Drops the readied take. Only once the running project's session was stopped (or its
    // StoppedRecordingEvent arrived): until then the capture may go on in its store.
    void discard();
    // The number of the running take, 1 for the first.
    int take() const { return m_take; }

    // Saves a finished take to path on a worker thread; then, on this object's thread,
    // calls done(take, ok) and deletes the take.
    using SaveDone = std::function<void(QuorvelProject& take, bool ok)>;
    void saveInBackground(std::unique_ptr<QuorvelProject> take, const QString& path, SaveDone done);
    int runningSaves() const { return int(m_saves.size()); }

    // The file name of a recording that started at startTime.
    static QString defaultFileName(const QDateTime& startTime);
    // The file of take n when the first is path: "show.tvcap", "show-2.tvcap", "show-3.tvcap".
    static QString takePath(const QString& path, int take);
    // path when no file is there, else the first free "name-N.ext" beside it.
    static QString freePath(const QString& path);

private:
    struct Save;
    void prepare(QuorvelProject& live);
    void saveEnded(Save* save);

    std::unique_ptr<QuorvelProject> m_next;
    int m_take = 1;
    std::vector<std::unique_ptr<Save>> m_saves;
};
