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

struct RecordingSessionTakes::Save
{
    std::unique_ptr<QuorvelProject> take;
    std::unique_ptr<QThread> thread;
    SaveDone done;
    bool ok = false; // the worker's until its thread finished
};

RecordingSessionTakes::RecordingSessionTakes(QObject* parent) : QObject(parent) {}

RecordingSessionTakes::~RecordingSessionTakes()
{
    discard();
    for (const auto& save : m_saves)
        save->thread->wait();
}

void RecordingSessionTakes::begin(QuorvelProject& live)
{
    discard();
    m_take = 1;
    prepare(live);
}

void RecordingSessionTakes::prepare(QuorvelProject& live)
{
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
    live.session()->setNextTake(store);
}

std::unique_ptr<QuorvelProject> RecordingSessionTakes::advance(std::unique_ptr<QuorvelProject>& live,
                                                               const TakeFinishedEvent& event)
{
    if (!m_next || !live || event.take != m_take)
        return nullptr;
    m_next->takeOverSession(*live);
    std::unique_ptr<QuorvelProject> finished = std::move(live);
    live = std::move(m_next);
    live->setStartTime(event.nextStartTime);
    // The consumer thread handed the take to the kernel only: the sync was left to here
    // so that the next take's frames never waited for the disk.
    if (RecordingStore* store = finished->store())
        store->finish(event.endNs);
    finished->stopRecording();
    ++m_take;
    prepare(*live);
    return finished;
}

void RecordingSessionTakes::discard()
{
    // The capture went on in the readied take before its TakeFinishedEvent was handled
    // (the program is ending): what it holds is kept for recovery, not deleted with it.
    if (m_next && m_next->store() && m_next->store()->hasRecords())
        m_next->keepRecording(QString());
    m_next.reset();
}

void RecordingSessionTakes::saveInBackground(std::unique_ptr<QuorvelProject> take, const QString& path,
                                             SaveDone done)
{
    auto save = std::make_unique<Save>();
    Save* s = save.get();
    s->take = std::move(take);
    s->done = std::move(done);
    QuorvelProject* project = s->take.get();
    // Worker thread: only the project's files; the GUI thread does not touch the take meanwhile.
    s->thread.reset(QThread::create([s, project, path] { s->ok = project->save(path); }));
    connect(
        s->thread.get(), &QThread::finished, this, [this, s] { saveEnded(s); }, Qt::QueuedConnection);
    m_saves.push_back(std::move(save));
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
    owned->thread->wait();
    if (owned->done)
        owned->done(*owned->take, owned->ok);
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
    return info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./"))
               ? name
               : info.dir().filePath(name);
}

QString RecordingSessionTakes::freePath(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString base = info.dir().filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}
