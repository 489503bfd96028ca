#include "quorvelappengine.h"

#include "dmxsource.h"
#include "filearchive.h"
#include "filedialogs.h"
#include "fileutilities.h"
#include "metadatawidget.h"
#include "networkinterfacemodel.h"
#include "quorvelgui.h"
#include "quorvelicons.h"
#include "quorvelpreferences.h"
#include "quorvelproject.h"
#include "recentfiles.h"
#include "recorddialog.h"
#include "recordingsession.h"
#include "recordingsessiontakes.h"
#include "recordingstore.h"
#include "recoverydialog.h"
#include "restartdialog.h"
#include "sessionevents.h"
#include "settingsactions.h"
#include "themeresources.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "timescalemodel.h"
#include "trimregion.h"
#include "trimstate.h"
#include "versionedsettings.h"
#include "workingfolder.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

const QString kLastRecordingKey = QStringLiteral("File/LastRecordingFile");
const QString kCompanionKey = QStringLiteral("Preference/System/CompanionName");
const QString kExtension = QStringLiteral("tvcap");
constexpr int kHandedFileRetryMs = 300;

} // namespace

QuorvelAppEngine::QuorvelAppEngine(QObject* parent) : QuorvelAppEngine(VersionedSettings::instance(), parent)
{
}

QuorvelAppEngine::QuorvelAppEngine(VersionedSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    createActions();
    m_interfaces = new NetworkInterfaceModel(this);
    m_recentFiles = new PersistentRecentFiles(PersistentRecentFiles::kDefaultBaseKey, 5, Qt::CaseSensitive,
                                              m_settings, this);
    m_recentFiles->load();
    m_preferences = new QuorvelPreferences(m_settings, this);
    m_takes = new RecordingSessionTakes(this);
    m_themeAction = createThemeToggleAction(*m_preferences, this);
    {
        const QSignalBlocker blocker(m_themeAction);
        m_themeAction->setChecked(m_preferences->theme() == ThemeResources::lightTheme());
    }
    m_gui = new QuorvelGui(this);
    m_gui->installEventFilter(this);
    m_timeCursor = new TimeCursor(this);
    m_timescale = new TimescaleModel(this);
    m_trimState = new TrimState(m_timeCursor, m_timescale, this);
    m_player = new TimelinePlayer(m_timeCursor, m_trimState, this);
    connect(m_trimState, &TrimState::trimStateChanged, this, [this] {
        if (m_project)
            m_project->trimChanged(m_trimState->region()->length());
    });
    retranslate();
}

QuorvelAppEngine::~QuorvelAppEngine()
{
    // However the program ends, a running capture is not thrown away with its folder.
    keepRunningRecording();
    delete m_trimState;
    delete m_timescale;
    delete m_player;
    delete m_timeCursor;
    delete m_recentFiles;
    if (m_gui)
        m_gui->releaseRecording();
    m_project.reset();
    delete m_preferences;
    delete m_gui;
}

void QuorvelAppEngine::createActions()
{
    for (auto& a : m_actions)
        a = new QAction(this);
    action(Command::NewRecording)->setShortcut(QKeySequence::New);
    action(Command::RestartRecording)->setShortcut(QKeySequence::New);
    action(Command::OpenRecording)->setShortcut(QKeySequence::Open);
    action(Command::SaveRecording)->setShortcut(QKeySequence::Save);
    action(Command::Metadata)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    action(Command::ExitRecording)->setShortcut(QKeySequence::Close);
    action(Command::SaveRecording)->setEnabled(false);
    action(Command::ExitRecording)->setEnabled(false);
    connect(action(Command::NewRecording), &QAction::triggered, this, &QuorvelAppEngine::newRecording);
    connect(action(Command::RestartRecording), &QAction::triggered, this,
            &QuorvelAppEngine::restartRecording);
    connect(action(Command::OpenRecording), &QAction::triggered, this,
            &QuorvelAppEngine::openRecordingFromChooser);
    connect(action(Command::SaveRecording), &QAction::triggered, this, [this] { saveRecording(); });
    connect(action(Command::Metadata), &QAction::triggered, this, &QuorvelAppEngine::editMetadata);
    connect(action(Command::ExitRecording), &QAction::triggered, this, [this] { exitRecording(); });
    connect(action(Command::Help), &QAction::triggered, this, &QuorvelAppEngine::showHelp);
}

void QuorvelAppEngine::retranslate()
{
    const auto set = [this](Command c, const QString& text, const QString& tip) {
        QAction* a = action(c);
        a->setText(text.isEmpty() ? tip : text);
        a->setIconText(text);
        a->setToolTip(tip);
        // The accessible name of a button without text is its tooltip.
        a->setProperty("accessibleName", text.isEmpty() ? tip : text);
    };
    set(Command::NewRecording, tr("New Recording"), tr("Set up new eDMX recording"));
    set(Command::RestartRecording, QString(), tr("Restart recording using same settings"));
    set(Command::OpenRecording, tr("Open Recording"), tr("Open recording from file"));
    set(Command::SaveRecording, QString(), tr("Save recording"));
    const QString companion = companionName();
    set(Command::Metadata, QString(),
        companion.isEmpty() ? tr("View and edit metadata")
                            : tr("View and edit metadata to appear in %1").arg(companion));
    set(Command::ExitRecording, QString(), tr("Exit recording"));
    set(Command::Help, QString(), tr("Help"));
    if (m_themeAction) {
        m_themeAction->setText(tr("Toggle theme"));
        m_themeAction->setToolTip(tr("Toggle theme"));
    }
    if (m_player)
        m_player->retranslate();
    if (m_trimState)
        m_trimState->retranslate();
}

void QuorvelAppEngine::updateIcons()
{
    const QList<QIcon::Mode> normal{QIcon::Normal};
    const QList<QIcon::Mode> withDisabled{QIcon::Normal, QIcon::Disabled};
    action(Command::RestartRecording)->setIcon(quorvelIcon(QStringLiteral("restart_recording"), normal));
    action(Command::SaveRecording)->setIcon(quorvelIcon(QStringLiteral("save_recording"), withDisabled));
    action(Command::Metadata)->setIcon(quorvelIcon(QStringLiteral("metadata"), normal));
    action(Command::ExitRecording)->setIcon(quorvelIcon(QStringLiteral("exit_project"), withDisabled));
    action(Command::Help)->setIcon(quorvelIcon(QStringLiteral("help"), normal));
    m_themeAction->setIcon(QIcon(QStringLiteral("tvrn:/icons/theme.svg")));
    m_player->updateIcons();
    m_trimState->updateIcons();
}

QString QuorvelAppEngine::companionName() const
{
    return m_settings.value(kCompanionKey).toString();
}

QWidget* QuorvelAppEngine::dialogParent() const
{
    QWidget* active = QApplication::activeWindow();
    return active ? active : m_gui;
}

bool QuorvelAppEngine::mayDiscardRecording()
{
    if (!m_project || !m_project->isDirty())
        return true;
    switch (askToSaveChanges()) {
    case QMessageBox::Save:
        return saveRecording();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool QuorvelAppEngine::isRecording() const
{
    const RecordingSession* session = m_project ? m_project->session() : nullptr;
    const AbstractDmxSource* source = session && session->chain() ? session->chain()->source() : nullptr;
    return source && source->state() != SourceState::Idle;
}

bool QuorvelAppEngine::keepRunningRecording()
{
    if (!isRecording())
        return false;
    // The capture posts its stop once more; that must not start a new recording.
    ++m_keptCaptureStops;
    keepOpenRecording();
    return true;
}

void QuorvelAppEngine::keepUnsavedWork()
{
    if (!keepRunningRecording() && m_project && m_project->isDirty() &&
        QuorvelProject::holdsUnsavedRecording(m_project->folderPath()))
        keepOpenRecording();
}

void QuorvelAppEngine::keepOpenRecording()
{
    m_player->stop();
    m_gui->releaseRecording();
    m_project->keepRecording(QString());
    // Closed, so that nothing writes into the kept folder should the program go on (a
    // logout that was cancelled).
    closeProject();
    action(Command::ExitRecording)->setEnabled(false);
    m_gui->setPage(int(Page::Welcome));
}

void QuorvelAppEngine::adoptProject(std::unique_ptr<QuorvelProject> project)
{
    m_project = std::move(project);
    connect(m_project.get(), &QuorvelProject::dirtyStateChanged, this,
            &QuorvelAppEngine::projectDirtyChanged);
    projectDirtyChanged(m_project->isDirty());
}

void QuorvelAppEngine::projectDirtyChanged(bool dirty)
{
    m_gui->updateWindowTitle();
    m_gui->setWindowModified(dirty);
    action(Command::SaveRecording)->setEnabled(dirty);
}

void QuorvelAppEngine::closeProject()
{
    m_gui->releaseRecording();
    m_project.reset();
    m_takes->discard();
    projectDirtyChanged(false);
}

void QuorvelAppEngine::startRecordingSession(const RecordingSettings& settings)
{
    if (!m_project)
        adoptProject(std::make_unique<QuorvelProject>(true));
    action(Command::ExitRecording)->setEnabled(false);
    m_gui->releaseRecording(); // the new recording replaces the store
    m_gui->setPage(int(Page::Recording));
    postSessionEvent(new InitiatedRecordingSessionEvent(settings));
    m_project->startRecording(settings);
    m_takes->begin(*m_project);
}

void QuorvelAppEngine::stopRecording()
{
    if (m_project)
        m_project->stopRecording();
}

void QuorvelAppEngine::newRecording()
{
    if (const auto settings = askForRecordingSettings(nullptr))
        startRecordingSession(*settings);
}

void QuorvelAppEngine::restartRecording()
{
    m_player->pause();
    if (!askToRestart())
        return;
    const RecordingSettings previous = m_project ? m_project->recordingSettings() : RecordingSettings();
    const auto settings = askForRecordingSettings(m_project ? &previous : nullptr);
    if (!settings)
        return;
    if (m_project) {
        m_project->stopRecording();
        m_player->stop();
        m_trimState->reset();
        m_gui->releaseRecording();
        m_project->clear();
    }
    startRecordingSession(*settings);
}

bool QuorvelAppEngine::openRecording(const QString& path)
{
    if (path.isEmpty())
        return false;
    m_player->stop();
    closeProject();
    auto project = std::make_unique<QuorvelProject>(false);
    QuorvelProject* p = project.get();
    const ProgressTask::Outcome outcome =
        runFileWork(tr("Opening %1").arg(QFileInfo(path).fileName()), QFileInfo(path).size(),
                    [p, &path](ProgressReporter* progress) { return p->open(path, progress); });
    if (outcome == ProgressTask::Outcome::Cancelled) {
        // Its working folder goes with it: nothing of the cancelled open is left.
        project.reset();
        exitRecording();
        return false;
    }
    if (outcome == ProgressTask::Outcome::Failed) {
        const QString reason = p->lastError();
        project.reset();
        showMessage(QMessageBox::Critical, tr("Open File"),
                    reason.isEmpty() ? tr("Unable to open Quorvel file")
                                     : tr("Unable to open Quorvel file") + QStringLiteral("\n\n") + reason);
        exitRecording();
        return false;
    }
    adoptProject(std::move(project));
    m_recentFiles->add(path);
    action(Command::ExitRecording)->setEnabled(true);
    m_gui->setPage(int(Page::Timeline));
    return true;
}

void QuorvelAppEngine::openHandedFile(const QString& path)
{
    if (m_gui->isMinimized())
        m_gui->showNormal();
    m_gui->raise();
    m_gui->activateWindow();
    if (QApplication::activeModalWidget()) {
        // A question or a dialog is open: its answer comes first.
        QTimer::singleShot(kHandedFileRetryMs, this, [this, path] { openHandedFile(path); });
        return;
    }
    if (isRecording()) {
        showMessage(QMessageBox::Information, tr("Open Recording"),
                    tr("%1 is recording. Stop the recording, then open %2.")
                        .arg(QCoreApplication::applicationName(), QDir::toNativeSeparators(path)));
        return;
    }
    if (mayDiscardRecording())
        openRecording(path);
}

void QuorvelAppEngine::offerRecovery()
{
    const QList<RecoverableRecording> found = RecoverableRecording::find();
    if (found.isEmpty())
        return;
    const RecoveryChoice choice = askAboutRecoverable(found);
    for (const QString& folder : choice.discard) {
        // Looked up again: only what is still left behind, and held by no one, goes.
        if (!WorkingFolder::isHeldByLiveProcess(folder) && QuorvelProject::holdsUnsavedRecording(folder))
            deleteRecursively(folder);
    }
    if (!choice.recover.isEmpty())
        recoverRecording(choice.recover);
}

bool QuorvelAppEngine::recoverRecording(const QString& folder)
{
    if (m_project && m_project->session())
        return false; // never while recording
    if (!mayDiscardRecording())
        return false;
    m_player->stop();
    closeProject();
    auto project = std::make_unique<QuorvelProject>(false);
    if (!project->recover(folder)) {
        showMessage(QMessageBox::Critical, tr("Recover Recording"),
                    tr("The recording could not be recovered.") + QStringLiteral("\n\n") +
                        project->lastError());
        m_gui->setPage(int(Page::Welcome));
        return false;
    }
    adoptProject(std::move(project));
    action(Command::ExitRecording)->setEnabled(true);
    m_gui->setPage(int(Page::Timeline));
    return true;
}

QuorvelAppEngine::RecoveryChoice
QuorvelAppEngine::askAboutRecoverable(const QList<RecoverableRecording>& found)
{
    RecoveryDialog dialog(found, dialogParent());
    dialog.exec();
    return {dialog.recoverFolder(), dialog.discardedFolders()};
}

void QuorvelAppEngine::openRecordingFromChooser()
{
    const QString path = askForOpenPath();
    if (!path.isEmpty())
        openRecording(path);
}

bool QuorvelAppEngine::saveRecording()
{
    if (!m_project)
        return false;
    m_player->pause();
    QString description = m_project->metadata().description;
    const bool typed = description.isEmpty();
    // The recording may have been kept and closed while a dialog was open (a logout).
    if ((typed && !editDescription(description, true)) || !m_project)
        return false;
    const QString path = askForSavePath(proposedFileName(description));
    if (!m_project)
        return false;
    // A description typed on the way is the user's work, kept even when no file is chosen.
    m_project->setDescription(description);
    if (path.isEmpty())
        return false;

    QuorvelProject* p = m_project.get();
    const TrimRegion* region = m_trimState->region();
    const RecordingRange range{region->start().count(), region->end().count()};
    const bool trimmed =
        range.endMs > range.startMs && (range.startMs > 0 || range.endMs < p->recordingDuration());
    const qint64 chunks = folderBytes(p->recordingFolderPath()) / FileArchive::kCopyChunkSize + 1;
    const ProgressTask::Outcome outcome =
        runFileWork(tr("Saving %1").arg(QFileInfo(path).fileName()), chunks,
                    [p, path, range, trimmed](ProgressReporter* progress) {
                        return trimmed ? p->save(path, range, progress) : p->save(path, progress);
                    });
    if (outcome != ProgressTask::Outcome::Succeeded) {
        // The recording stays open and dirty; nothing is added to the recent files.
        if (outcome == ProgressTask::Outcome::Failed)
            showMessage(QMessageBox::Critical, tr("Save Recording"),
                        tr("The recording could not be saved to %1.").arg(QDir::toNativeSeparators(path)) +
                            QStringLiteral("\n\n") + p->lastError());
        return false;
    }
    p->setFilePath(path);
    m_gui->updateWindowTitle();
    m_recentFiles->add(path);
    return true;
}

void QuorvelAppEngine::editMetadata()
{
    if (!m_project)
        return;
    m_player->pause();
    QString description = m_project->metadata().description;
    if (editDescription(description, false) && m_project)
        m_project->setDescription(description);
}

bool QuorvelAppEngine::exitRecording()
{
    if (!mayDiscardRecording())
        return false;
    if (m_project)
        m_project->stopRecording();
    m_player->stop();
    closeProject();
    action(Command::ExitRecording)->setEnabled(false);
    m_gui->setPage(int(Page::Welcome));
    return true;
}

QString QuorvelAppEngine::proposedFileName(const QString& description) const
{
    if (m_project && !m_project->filePath().isEmpty())
        return QFileInfo(m_project->filePath()).fileName();
    const QString firstLine = description.section(QLatin1Char('\n'), 0, 0).simplified().left(64).trimmed();
    QString name = sanitiseFileName(firstLine);
    if (name.isEmpty()) {
        const QDateTime start = m_project && m_project->metadata().startTime.isValid()
                                    ? m_project->metadata().startTime
                                    : QDateTime::currentDateTime();
        name = start.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    }
    return name + QLatin1Char('.') + kExtension;
}

QString QuorvelAppEngine::saveFolder(const QString& rememberedFolder)
{
    // A chooser started in a folder that does not exist takes the folder's name for the
    // file's.
    if (!rememberedFolder.isEmpty() && QFileInfo(rememberedFolder).isDir())
        return rememberedFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString QuorvelAppEngine::helpFilePath(const QString& programFolder)
{
    const QString relative = QStringLiteral("help/Quorvel Help.htm");
    const QStringList candidates{programFolder + QLatin1Char('/') + relative,
                                 programFolder + QStringLiteral("/../") + relative,
                                 programFolder + QStringLiteral("/../share/quorvel/") + relative};
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

void QuorvelAppEngine::showHelp()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString path = helpFilePath(folder);
    if (path.isEmpty()) {
        showMessage(QMessageBox::Warning, tr("Help"),
                    tr("The help file was not found. It was looked for in %1, in the folder above it and "
                       "in the installed data folder.")
                        .arg(QDir::toNativeSeparators(folder + QStringLiteral("/help"))));
        return;
    }
    if (!openHelpUrl(path))
        showMessage(QMessageBox::Warning, tr("Help"),
                    tr("No web browser could show the help page. Open %1 in a browser.")
                        .arg(QDir::toNativeSeparators(path)));
}

bool QuorvelAppEngine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gui && event->type() == QEvent::Close) {
        // A running capture is never discarded by a close: it is stopped and kept. One
        // that ended by itself while the question was open is a finished recording.
        const bool declined =
            (isRecording() && !askToStopAndKeep()) || (!keepRunningRecording() && !mayDiscardRecording());
        if (declined) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void QuorvelAppEngine::recordingStarted(const QDateTime& startTime)
{
    if (m_project)
        m_project->setStartTime(startTime);
}

void QuorvelAppEngine::takeFinished(const TakeFinishedEvent& event)
{
    if (!m_project)
        return;
    std::unique_ptr<QuorvelProject> live = std::move(m_project);
    disconnect(live.get(), nullptr, this, nullptr);
    RecordingSessionTakes::FinishedTake take = m_takes->advance(live, event);
    adoptProject(std::move(live));
    if (!take.project)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = m_takes->freeSavePath(
        QDir(folder).filePath(RecordingSessionTakes::defaultFileName(take.project->metadata().startTime)));
    QDir().mkpath(folder);
    m_takes->saveInBackground(std::move(take), path, [this, path](QuorvelProject& saved, bool ok) {
        if (ok) {
            m_recentFiles->add(path);
            return;
        }
        const QString reason = saved.lastError();
        const QString kept = saved.keepRecording(QuorvelProject::keptRecordingsRoot());
        showMessage(QMessageBox::Warning, tr("Save Recording"),
                    tr("The recording could not be saved to %1; its data is kept in %2.")
                            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)) +
                        QStringLiteral("\n\n") + reason);
    });
}

void QuorvelAppEngine::recordingStopped(const StoppedRecordingEvent& event)
{
    m_takes->discard(); // the capture ended: the readied take stays empty
    if (m_keptCaptureStops > 0) {
        --m_keptCaptureStops;
        return;
    }
    if (m_project && m_project->recordingDuration() != 0) {
        m_project->stopRecording();
        m_gui->setPage(int(Page::Timeline));
        action(Command::SaveRecording)->setEnabled(m_project->isDirty());
        action(Command::ExitRecording)->setEnabled(true);
        if (!event.writeError.isEmpty())
            showMessage(QMessageBox::Warning, tr("Recording stopped"),
                        tr("The recording could not be written any further and was cut at %1 s: %2")
                            .arg(double(event.cutAtMs) / 1000.0, 0, 'f', 3)
                            .arg(event.writeError));
        return;
    }
    closeProject();
    m_gui->setPage(int(Page::Welcome));
    if (!event.writeError.isEmpty())
        showMessage(QMessageBox::Warning, tr("Recording stopped"),
                    tr("Nothing could be recorded: %1").arg(event.writeError));
    // Queued, so that the dialog does not open inside the event's delivery.
    QMetaObject::invokeMethod(this, &QuorvelAppEngine::newRecording, Qt::QueuedConnection);
}

void QuorvelAppEngine::failedToOpenFile()
{
    showMessage(QMessageBox::Critical, tr("Open File"), tr("Unable to open Quorvel file"));
    exitRecording();
}

void QuorvelAppEngine::failedToStartProtocol(const QString& reason)
{
    QString text = tr("Unable to create a socket to receive data on the selected network. Please check your "
                      "network settings.");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    showMessage(QMessageBox::Critical, tr("Failed to start the recording"), text);
    exitRecording();
}

QMessageBox::StandardButton QuorvelAppEngine::askToSaveChanges()
{
    QMessageBox box(dialogParent());
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Would you like to save your changes before exiting the recording?"));
    box.setInformativeText(tr("There are unsaved changes to the current recording."));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool QuorvelAppEngine::askToStopAndKeep()
{
    QMessageBox box(dialogParent());
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Stop recording and keep it?"));
    box.setInformativeText(tr("The recording is kept as unsaved work, which %1 offers to recover at its "
                              "next start.")
                               .arg(QCoreApplication::applicationName()));
    QPushButton* keep = box.addButton(tr("Stop and Keep"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == keep;
}

std::optional<RecordingSettings> QuorvelAppEngine::askForRecordingSettings(const RecordingSettings* initial)
{
    std::unique_ptr<RecordDialog> dialog =
        initial ? std::make_unique<RecordDialog>(*initial, m_preferences, m_interfaces, dialogParent())
                : std::make_unique<RecordDialog>(m_preferences, m_interfaces, dialogParent());
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->settings();
}

bool QuorvelAppEngine::askToRestart()
{
    return RestartDialog(dialogParent()).exec() == QDialog::Accepted;
}

QString QuorvelAppEngine::askForOpenPath()
{
    FileDialogMemory memory;
    memory.settingsKey = kLastRecordingKey;
    return getOpenFilePath(dialogParent(), memory, QString(), tr("Choose a file to open"),
                           tr("%1 (*.%2)").arg(tr("DMX recordings"), kExtension));
}

QString QuorvelAppEngine::askForSavePath(const QString& suggestedName)
{
    FileDialogMemory memory;
    memory.settingsKey = kLastRecordingKey;
    // An absolute proposal puts the chooser in a folder that exists.
    const QString proposal = QDir(saveFolder(defaultFolder(memory, true))).filePath(suggestedName);
    return getSaveFilePath(dialogParent(), tr("Choose a location to save the file"), tr("DMX recordings"),
                           kExtension, proposal, memory, AskBeforeOverwrite | RemoveExistingFirst)
        .path;
}

bool QuorvelAppEngine::editDescription(QString& description, bool forSaving)
{
    RecordingMetadata metadata = m_project ? m_project->metadata() : RecordingMetadata();
    metadata.description = description;
    MetaDataWidget editor(forSaving ? MetaDataWidget::Mode::Saving : MetaDataWidget::Mode::Editing, metadata,
                          dialogParent());
    if (editor.exec() != QDialog::Accepted)
        return false;
    description = editor.description();
    return true;
}

void QuorvelAppEngine::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, dialogParent());
    box.exec();
}

bool QuorvelAppEngine::openHelpUrl(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

ProgressTask::Outcome QuorvelAppEngine::runFileWork(const QString& label, qint64 totalUnits,
                                                    const std::function<bool(ProgressReporter*)>& work)
{
    ProgressTask task(label, totalUnits);
    return task.run(dialogParent(), [&task, &work] { return work(&task); });
}
