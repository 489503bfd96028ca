/*
 * Owns the open QuorvelProject in m_project and moves it through its life. adopt() installs a
 * project and relays its dirty state. release() announces recordingAboutToClose and unhooks it.
 * closeProject() deletes it along with any readied take. The capture, file and exit flows are
 * built from these three, and they check m_project again after a prompt because a dialog can
 * outlast the recording. m_keptCaptureStops matches each capture stopped on the way out with its
 * later stop event.
 */
#include "quorveldocument.h"

#include "dmxsource.h"
#include "filearchive.h"
#include "fileutilities.h"
#include "recordingsession.h"
#include "recordingsessiontakes.h"
#include "sessionevents.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

const QString QuorvelDocument::kFileExtension = QStringLiteral("tvcap");

QuorvelDocument::QuorvelDocument(UserPrompts& prompts, QObject* parent)
    : QObject(parent), m_prompts(&prompts), m_takes(new RecordingSessionTakes(this))
{
}

// Keeping a running capture here means that destroying the document never deletes the folder the
// capture writes into.
QuorvelDocument::~QuorvelDocument()
{
    keepRunningRecording();
}

bool QuorvelDocument::isRecording() const
{
    const RecordingSession* session = m_project ? m_project->session() : nullptr;
    const AbstractDmxSource* source = session && session->chain() ? session->chain()->source() : nullptr;
    // Any source state other than Idle counts, so a capture that is still starting or finishing
    // also counts as running.
    return source && source->state() != SourceState::Idle;
}

void QuorvelDocument::adopt(std::unique_ptr<QuorvelProject> project)
{
    m_project = std::move(project);
    // A trim range belongs to the previous recording; if it stayed set, it would cut the new one
    // on save.
    m_kept = RecordingRange();
    connect(m_project.get(), &QuorvelProject::dirtyStateChanged, this, &QuorvelDocument::dirtyStateChanged);
    emit recordingReplaced(m_project.get());
    // Views receive the new project before its dirty state; from then on the connection keeps that
    // state current.
    emit dirtyStateChanged(m_project->isDirty());
}

std::unique_ptr<QuorvelProject> QuorvelDocument::release()
{
    if (m_project) {
        emit recordingAboutToClose();
        // Cuts every link from the project to this document, so a released project no longer
        // reaches it.
        disconnect(m_project.get(), nullptr, this, nullptr);
    }
    return std::move(m_project);
}

void QuorvelDocument::closeProject()
{
    const bool wasOpen = m_project != nullptr;
    // The release announces the close before the deletion, so views drop the store first.
    release().reset();
    m_kept = RecordingRange();
    m_takes->discard();
    // Signals only when something was open, so closing twice stays silent.
    if (!wasOpen)
        return;
    emit recordingReplaced(nullptr);
    emit dirtyStateChanged(false);
}

void QuorvelDocument::close()
{
    if (m_project)
        m_project->stopRecording();
    closeProject();
}

void QuorvelDocument::startRecording(const RecordingSettings& settings)
{
    if (!m_project)
        adopt(std::make_unique<QuorvelProject>(true));
    // The new recording replaces the store.
    emit recordingAboutToClose();
    m_kept = RecordingRange();
    postSessionEvent(new InitiatedRecordingSessionEvent(settings));
    m_project->startRecording(settings);
    m_takes->begin(*m_project);
}

void QuorvelDocument::restartRecording(const RecordingSettings& settings)
{
    if (m_project) {
        // Stopped first so that nothing writes into the store that clear() empties.
        m_project->stopRecording();
        emit recordingAboutToClose();
        m_project->clear();
    }
    startRecording(settings);
}

void QuorvelDocument::stopRecording()
{
    if (m_project)
        m_project->stopRecording();
}

QuorvelDocument::FlowResult QuorvelDocument::open(const QString& path)
{
    // An empty path closes nothing and declines.
    if (path.isEmpty())
        return FlowResult::Declined;
    // The open recording is closed before the file is read and without asking, so a failed open
    // leaves none open.
    closeProject();
    auto project = std::make_unique<QuorvelProject>(false);
    QuorvelProject* p = project.get();
    const UserPrompts::FileWorkOutcome outcome =
        m_prompts->runFileWork(tr("Opening %1").arg(QFileInfo(path).fileName()), QFileInfo(path).size(),
                               [p, &path](ProgressReporter* progress) { return p->open(path, progress); });
    if (outcome == UserPrompts::FileWorkOutcome::Cancelled)
        return FlowResult::Cancelled; // its working folder goes with it: nothing is left
    if (outcome == UserPrompts::FileWorkOutcome::Failed) {
        const QString reason = p->lastError();
        // The reason is read first because reset() deletes the project that holds it.
        project.reset();
        m_prompts->showMessage(UserPrompts::MessageIcon::Critical, tr("Open File"),
                               reason.isEmpty()
                                   ? tr("Unable to open Quorvel file")
                                   : tr("Unable to open Quorvel file") + QStringLiteral("\n\n") + reason);
        return FlowResult::Failed;
    }
    adopt(std::move(project));
    emit fileUsed(path);
    return FlowResult::Done;
}

QuorvelDocument::FlowResult QuorvelDocument::recover(const QString& folder)
{
    // A running session blocks recovery, and an unsaved recording must first be saved or
    // discarded; only then is it closed.
    if ((m_project && m_project->session()) || !mayDiscard())
        return FlowResult::Declined;
    closeProject();
    auto project = std::make_unique<QuorvelProject>(false);
    if (!project->recover(folder)) {
        m_prompts->showMessage(UserPrompts::MessageIcon::Critical, tr("Recover Recording"),
                               tr("The recording could not be recovered.") + QStringLiteral("\n\n") +
                                   project->lastError());
        return FlowResult::Failed;
    }
    adopt(std::move(project));
    return FlowResult::Done;
}

bool QuorvelDocument::save()
{
    if (!m_project)
        return false;
    emit aboutToSave();
    QString description = m_project->metadata().description;
    // typed is true when there was no description, so one is asked for; an existing description is
    // used without a question.
    const bool typed = description.isEmpty();
    // The recording may have been kept and closed while a dialog was open (a logout).
    if ((typed && !m_prompts->editDescription(description, m_project->metadata(),
                                              UserPrompts::DescriptionUse::Saving)) ||
        !m_project)
        return false;
    // Proposed from the description just entered, so a new name follows it.
    const QString path = m_prompts->askForSavePath(proposedFileName(description));
    if (!m_project)
        return false;
    // A description typed on the way is the user's work, kept even when no file is chosen.
    m_project->setDescription(description);
    if (path.isEmpty())
        return false;

    QuorvelProject* p = m_project.get();
    const RecordingRange kept = m_kept;
    // The progress total is the folder size in copy chunks, plus one so that an empty folder still
    // counts as one step; data worth 2.5 chunks gives 2 + 1 = 3.
    const qint64 chunks = folderBytes(p->recordingFolderPath()) / FileArchive::kCopyChunkSize + 1;
    const UserPrompts::FileWorkOutcome outcome = m_prompts->runFileWork(
        tr("Saving %1").arg(QFileInfo(path).fileName()), chunks,
        [p, path, kept](ProgressReporter* progress) { return p->save(path, kept, progress); });
    if (outcome != UserPrompts::FileWorkOutcome::Succeeded) {
        // The recording stays open and dirty; nothing is added to the recent files.
        if (outcome == UserPrompts::FileWorkOutcome::Failed)
            m_prompts->showMessage(
                UserPrompts::MessageIcon::Critical, tr("Save Recording"),
                tr("The recording could not be saved to %1.").arg(QDir::toNativeSeparators(path)) +
                    QStringLiteral("\n\n") + p->lastError());
        return false;
    }
    // The path is set only after success, so a failed save keeps proposing the previous name.
    p->setFilePath(path);
    emit filePathChanged(path);
    emit fileUsed(path);
    return true;
}

bool QuorvelDocument::mayDiscard()
{
    if (!isDirty())
        return true;
    switch (m_prompts->askToSaveChanges()) {
    case UserPrompts::SaveChangesAnswer::Save:
        // Discarding is allowed only when the save really wrote a file; a save that ends without a
        // file keeps the recording.
        return save();
    case UserPrompts::SaveChangesAnswer::Discard:
        return true;
    case UserPrompts::SaveChangesAnswer::Cancel:
        break;
    }
    return false;
}

void QuorvelDocument::editDescription()
{
    if (!m_project)
        return;
    QString description = m_project->metadata().description;
    if (m_prompts->editDescription(description, m_project->metadata(),
                                   UserPrompts::DescriptionUse::Editing) &&
        m_project)
        m_project->setDescription(description);
}

bool QuorvelDocument::keepRunningRecording()
{
    if (!isRecording())
        return false;
    // The capture posts its stop once more; that must not count as the end of a recording.
    ++m_keptCaptureStops;
    keepOpenRecording();
    return true;
}

bool QuorvelDocument::keepUnsavedWork()
{
    if (keepRunningRecording())
        return true;
    // Being dirty is not enough: the working folder must also still hold unsaved recorded data, as
    // holdsUnsavedRecording reports.
    if (!isDirty() || !QuorvelProject::holdsUnsavedRecording(m_project->folderPath()))
        return false;
    keepOpenRecording();
    return true;
}

void QuorvelDocument::keepOpenRecording()
{
    emit recordingAboutToClose();
    m_project->keepRecording(QString());
    // Closed, so that nothing writes into the kept folder should the program go on (a
    // logout that was cancelled).
    closeProject();
}

void QuorvelDocument::trimChanged(const RecordingRange& kept)
{
    m_kept = kept;
    // The project is told only the kept length in milliseconds; a range from 5000 to 65000 gives
    // 60000 ms.
    if (m_project)
        m_project->trimChanged(std::chrono::milliseconds(kept.endMs - kept.startMs));
}

QString QuorvelDocument::proposedFileName(const QString& description) const
{
    // A recording already saved proposes its own file name, whatever the description says.
    if (m_project && !m_project->filePath().isEmpty())
        return QFileInfo(m_project->filePath()).fileName();
    // Only the first line is used, with whitespace collapsed and at most 64 characters; "Show
    // A\nnotes" gives "Show A".
    const QString firstLine = description.section(QLatin1Char('\n'), 0, 0).simplified().left(64).trimmed();
    QString name = sanitiseFileName(firstLine);
    if (name.isEmpty()) {
        // With no usable text the start time names the file, or the current time when no start
        // time was recorded.
        const QDateTime start = m_project && m_project->metadata().startTime.isValid()
                                    ? m_project->metadata().startTime
                                    : QDateTime::currentDateTime();
        name = start.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    }
    return name + QLatin1Char('.') + kFileExtension;
}

void QuorvelDocument::recordingStarted(const QDateTime& startTime)
{
    if (m_project)
        m_project->setStartTime(startTime);
}

void QuorvelDocument::takeFinished(const TakeFinishedEvent& event)
{
    if (!m_project)
        return;
    // The live project is released and adopted again around advance(), so views let go of its
    // store while the finished take is split off.
    std::unique_ptr<QuorvelProject> live = release();
    RecordingSessionTakes::FinishedTake take = m_takes->advance(live, event);
    adopt(std::move(live));
    if (!take.project)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The default name comes from the take's start time.
    const QString path = m_takes->freeSavePath(
        QDir(folder).filePath(RecordingSessionTakes::defaultFileName(take.project->metadata().startTime)));
    QDir().mkpath(folder);
    m_takes->saveInBackground(std::move(take), path, [this, path](QuorvelProject& saved, bool ok) {
        if (ok) {
            emit fileUsed(path);
            return;
        }
        const QString reason = saved.lastError();
        // On failure the take's data is kept under the kept-recordings root, and the user is told
        // both paths and the reason.
        const QString kept = saved.keepRecording(QuorvelProject::keptRecordingsRoot());
        m_prompts->showMessage(UserPrompts::MessageIcon::Warning, tr("Save Recording"),
                               tr("The recording could not be saved to %1; its data is kept in %2.")
                                       .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)) +
                                   QStringLiteral("\n\n") + reason);
    });
}

QuorvelDocument::StopResult QuorvelDocument::recordingStopped()
{
    // Any readied take is dropped first, whichever case follows.
    m_takes->discard(); // the capture ended: the readied take stays empty
    // A stop from a capture kept at exit only counts down, and the document stays as it is.
    if (m_keptCaptureStops > 0) {
        --m_keptCaptureStops;
        return StopResult::Ignored;
    }
    // A recording with any duration stays open with its trim reset; one with zero duration is
    // closed as empty.
    if (m_project && m_project->recordingDuration() != 0) {
        m_project->stopRecording();
        m_kept = RecordingRange();
        return StopResult::Finished;
    }
    closeProject();
    return StopResult::Empty;
}
