/*
 * Runs a recording session as consecutive takes. begin() resets the count and readies the next
 * take's project, whose store the live session is told to continue in at its limit. At each
 * TakeFinishedEvent, advance() hands the session to that project, makes it the live one and
 * readies another. Finished takes are completed and saved on one worker thread per Save; each Save
 * stays in m_saves until saveEnded() runs on this object's thread. The path helpers name the take
 * files and pass over names that exist or that running saves write.
 */
#include "recordingsessiontakes.h"

#include "logging.h"
#include "quorvelproject.h"
#include "recordingsession.h"
#include "recordingstore.h"
#include "sessionevents.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

// Everything one background save needs until saveEnded(); the worker and the queued slot hold its
// raw pointer, which stays valid while m_saves owns it.
struct RecordingSessionTakes::Save
{
    FinishedTake take;
    QString path;
    std::unique_ptr<QThread> thread;
    SaveDone done;
    bool ok = false; // the worker's until its thread finished
};

RecordingSessionTakes::RecordingSessionTakes(QObject* parent) : QObject(parent) {}

RecordingSessionTakes::~RecordingSessionTakes()
{
    // No slot runs during destruction, so done is never called here; each take is destroyed with
    // its Save once its thread is joined.
    discard();
    for (const auto& save : m_saves) {
        save->thread->wait();
        // The program ends before the result was handled: a take that could not be saved
        // stays for recovery rather than go with its working folder.
        if (!save->ok)
            save->take.project->keepRecording(QString());
    }
}

void RecordingSessionTakes::begin(QuorvelProject& live)
{
    discard();
    m_take = 1;
    prepare(live);
}

void RecordingSessionTakes::prepare(QuorvelProject& live)
{
    // Nothing is readied here, so the running take ends at its limit instead of continuing.
    if (!live.session() || !live.recordingSettings().continuesInTakes())
        return;
    auto next = std::make_unique<QuorvelProject>(true);
    if (next->folderPath().isEmpty() || !QFileInfo(next->recordingFolderPath()).isDir()) {
        // The running take then simply ends at its limit.
        qCWarning(lcProject) << "cannot make the working folder of the next take:" << next->lastError();
        return;
    }
    next->setDescription(live.metadata().description);
    RecordingStore* store = next->prepareTake(live.recordingSettings());
    m_next = std::move(next);
    // Set only after m_next owns the project, so the store the capture switches to lives as long
    // as the readied take.
    live.session()->setNextTake(store);
}

RecordingSessionTakes::FinishedTake RecordingSessionTakes::advance(std::unique_ptr<QuorvelProject>& live,
                                                                   const TakeFinishedEvent& event)
{
    // A stale event, such as one queued before begin() restarted counting at 1, leaves the running
    // take as it is.
    if (!m_next || !live || event.take != m_take)
        return {};
    // This must happen while live still holds the running project; the move below empties it.
    m_next->takeOverSession(*live);
    FinishedTake finished{std::move(live), m_take, event.endNs};
    live = std::move(m_next);
    live->setStartTime(event.nextStartTime);
    ++m_take;
    // Readies take m_take + 1, so there is always one take ahead of the running one.
    prepare(*live);
    return finished;
}

void RecordingSessionTakes::complete(FinishedTake& take)
{
    if (!take.project)
        return;
    if (RecordingStore* store = take.project->store())
        store->finish(take.endNs);
    take.project->stopRecording();
}

void RecordingSessionTakes::discard()
{
    // The capture went on in the readied take before its TakeFinishedEvent was handled
    // (the program is ending): what it holds is kept for recovery, not deleted with it.
    if (m_next && m_next->store() && m_next->store()->hasRecords())
        m_next->keepRecording(QString());
    m_next.reset();
}

void RecordingSessionTakes::saveInBackground(FinishedTake take, const QString& path, SaveDone done)
{
    auto save = std::make_unique<Save>();
    Save* s = save.get();
    s->take = std::move(take);
    s->path = path;
    s->done = std::move(done);
    // Worker thread: only the take's files; no other thread touches the take meanwhile.
    s->thread.reset(QThread::create([s, path] {
        complete(s->take);
        // ok is read on the GUI thread only after the thread finished and was joined.
        s->ok = s->take.project->save(path);
    }));
    connect(
        s->thread.get(), &QThread::finished, this, [this, s] { saveEnded(s); }, Qt::QueuedConnection);
    m_saves.push_back(std::move(save));
    // Started only after the push, so saveEnded() finds it and freeSavePath() already passes over
    // its path.
    s->thread->start();
}

void RecordingSessionTakes::saveEnded(Save* save)
{
    const auto it =
        std::find_if(m_saves.begin(), m_saves.end(), [save](const auto& s) { return s.get() == save; });
    if (it == m_saves.end())
        return;
    std::unique_ptr<Save> owned = std::move(*it);
    m_saves.erase(it);
    // The finished signal can arrive before the thread has fully exited; joining first makes
    // destroying the QThread safe.
    owned->thread->wait();
    if (owned->done)
        owned->done(*owned->take.project, owned->ok);
}

QString RecordingSessionTakes::defaultFileName(const QDateTime& startTime)
{
    return QStringLiteral("recording-") + startTime.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".tvcap");
}

QString RecordingSessionTakes::takePath(const QString& path, int take)
{
    if (take <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(take) + suffix;
    // "show.tvcap" with take 3 gives the bare "show-3.tvcap"; "./show.tvcap" keeps its prefix as
    // "./show-3.tvcap".
    return info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./"))
               ? name
               : info.dir().filePath(name);
}

QString RecordingSessionTakes::freePath(const QString& path)
{
    return firstFree(path, [](const QString& p) { return QFileInfo::exists(p); });
}

QString RecordingSessionTakes::freeSavePath(const QString& path) const
{
    return firstFree(path, [this](const QString& p) {
        return QFileInfo::exists(p) ||
               std::any_of(m_saves.begin(), m_saves.end(), [&p](const auto& s) { return s->path == p; });
    });
}

QString RecordingSessionTakes::firstFree(const QString& path,
                                         const std::function<bool(const QString&)>& taken)
{
    if (!taken(path))
        return path;
    const QFileInfo info(path);
    const QString base = info.dir().filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Counts up from 1 until a name is free: if "show.tvcap" and "show-1.tvcap" are taken, the
    // result is "show-2.tvcap".
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}
