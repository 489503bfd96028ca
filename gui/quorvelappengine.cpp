#include "quorvelappengine.h"

#include "fileutilities.h"
#include "guiprompts.h"
#include "networkinterfacemodel.h"
#include "quorveldocument.h"
#include "quorvelgui.h"
#include "quorvelicons.h"
#include "quorvelpreferences.h"
#include "quorvelproject.h"
#include "recentfiles.h"
#include "sessionevents.h"
#include "settingsactions.h"
#include "themeresources.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "timescalemodel.h"
#include "trimregion.h"
#include "trimstate.h"
#include "versionedsettings.h"
#include "welcomepage.h"
#include "workingfolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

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
    m_themeAction = createThemeToggleAction(*m_preferences, this);
    {
        const QSignalBlocker blocker(m_themeAction);
        m_themeAction->setChecked(m_preferences->theme() == ThemeResources::lightTheme());
    }
    m_gui = new QuorvelGui(this);
    m_gui->installEventFilter(this);
    m_prompts = std::make_unique<GuiPrompts>(m_gui, m_preferences, m_interfaces);
    m_document = new QuorvelDocument(*m_prompts, this);
    m_timeCursor = new TimeCursor(this);
    m_timescale = new TimescaleModel(this);
    m_trimState = new TrimState(m_timeCursor, m_timescale, this);
    m_player = new TimelinePlayer(m_timeCursor, m_trimState, this);
    connect(m_trimState, &TrimState::trimStateChanged, this, [this] {
        const TrimRegion* region = m_trimState->region();
        m_document->trimChanged(RecordingRange{region->start().count(), region->end().count()});
    });
    // Playback stops before the recording it plays goes, and pauses for a save's questions.
    connect(m_document, &QuorvelDocument::recordingAboutToClose, m_player, &TimelinePlayer::stop);
    connect(m_document, &QuorvelDocument::aboutToSave, m_player, &TimelinePlayer::pause);
    connect(m_document, &QuorvelDocument::dirtyStateChanged, this, &QuorvelAppEngine::projectDirtyChanged);
    connect(m_document, &QuorvelDocument::filePathChanged, m_gui, &QuorvelGui::updateWindowTitle);
    connect(m_document, &QuorvelDocument::fileUsed, m_recentFiles, &RecentFiles::add);
    retranslate();
}

QuorvelAppEngine::~QuorvelAppEngine()
{
    // However the program ends, a running capture is not thrown away with its folder.
    keepRunningRecording();
    // Closed while the views that obey it are still there.
    m_document->close();
    delete m_document;
    delete m_trimState;
    delete m_timescale;
    delete m_player;
    delete m_timeCursor;
    delete m_recentFiles;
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
    return WelcomePage::companionName(m_settings);
}

QuorvelProject* QuorvelAppEngine::project() const
{
    return m_document->project();
}

void QuorvelAppEngine::setPrompts(std::unique_ptr<UserPrompts> prompts)
{
    m_document->setPrompts(*prompts);
    m_prompts = std::move(prompts);
}

bool QuorvelAppEngine::mayDiscardRecording()
{
    return m_document->mayDiscard();
}

bool QuorvelAppEngine::isRecording() const
{
    return m_document->isRecording();
}

bool QuorvelAppEngine::keepRunningRecording()
{
    if (!m_document->keepRunningRecording())
        return false;
    showWelcome();
    return true;
}

void QuorvelAppEngine::keepUnsavedWork()
{
    if (m_document->keepUnsavedWork())
        showWelcome();
}

void QuorvelAppEngine::showWelcome()
{
    action(Command::ExitRecording)->setEnabled(false);
    m_gui->setPage(int(Page::Welcome));
}

void QuorvelAppEngine::projectDirtyChanged(bool dirty)
{
    m_gui->updateWindowTitle();
    m_gui->setWindowModified(dirty);
    action(Command::SaveRecording)->setEnabled(dirty);
}

void QuorvelAppEngine::startRecordingSession(const RecordingSettings& settings)
{
    action(Command::ExitRecording)->setEnabled(false);
    m_gui->setPage(int(Page::Recording));
    m_document->startRecording(settings);
}

void QuorvelAppEngine::stopRecording()
{
    m_document->stopRecording();
}

void QuorvelAppEngine::newRecording()
{
    if (const auto settings = m_prompts->askForRecordingSettings(nullptr))
        startRecordingSession(*settings);
}

void QuorvelAppEngine::restartRecording()
{
    m_player->pause();
    if (!m_prompts->askToRestart())
        return;
    const QuorvelProject* open = project();
    const RecordingSettings previous = open ? open->recordingSettings() : RecordingSettings();
    const auto settings = m_prompts->askForRecordingSettings(open ? &previous : nullptr);
    if (!settings)
        return;
    m_trimState->reset();
    action(Command::ExitRecording)->setEnabled(false);
    m_gui->setPage(int(Page::Recording));
    m_document->restartRecording(*settings);
}

bool QuorvelAppEngine::openRecording(const QString& path)
{
    switch (m_document->open(path)) {
    case QuorvelDocument::FlowResult::Done:
        action(Command::ExitRecording)->setEnabled(true);
        m_gui->setPage(int(Page::Timeline));
        return true;
    case QuorvelDocument::FlowResult::Failed:
    case QuorvelDocument::FlowResult::Cancelled:
        exitRecording();
        return false;
    case QuorvelDocument::FlowResult::Declined:
        break;
    }
    return false;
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
        m_prompts->showMessage(UserPrompts::MessageIcon::Information, tr("Open Recording"),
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
    const UserPrompts::RecoveryChoice choice = m_prompts->askAboutRecoverable(found);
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
    switch (m_document->recover(folder)) {
    case QuorvelDocument::FlowResult::Done:
        action(Command::ExitRecording)->setEnabled(true);
        m_gui->setPage(int(Page::Timeline));
        return true;
    case QuorvelDocument::FlowResult::Failed:
        m_gui->setPage(int(Page::Welcome));
        return false;
    case QuorvelDocument::FlowResult::Declined:
    case QuorvelDocument::FlowResult::Cancelled:
        break;
    }
    return false;
}

void QuorvelAppEngine::openRecordingFromChooser()
{
    const QString path = m_prompts->askForOpenPath();
    if (!path.isEmpty())
        openRecording(path);
}

bool QuorvelAppEngine::saveRecording()
{
    return m_document->save();
}

void QuorvelAppEngine::editMetadata()
{
    if (!project())
        return;
    m_player->pause();
    m_document->editDescription();
}

bool QuorvelAppEngine::exitRecording()
{
    if (!mayDiscardRecording())
        return false;
    m_document->close();
    showWelcome();
    return true;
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
        m_prompts->showMessage(UserPrompts::MessageIcon::Warning, tr("Help"),
                               tr("The help file was not found. It was looked for in %1, in the folder above "
                                  "it and in the installed data folder.")
                                   .arg(QDir::toNativeSeparators(folder + QStringLiteral("/help"))));
        return;
    }
    if (!m_prompts->openHelpUrl(path))
        m_prompts->showMessage(UserPrompts::MessageIcon::Warning, tr("Help"),
                               tr("No web browser could show the help page. Open %1 in a browser.")
                                   .arg(QDir::toNativeSeparators(path)));
}

bool QuorvelAppEngine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gui && event->type() == QEvent::Close) {
        // A running capture is never discarded by a close: it is stopped and kept. One
        // that ended by itself while the question was open is a finished recording.
        const bool declined = (isRecording() && !m_prompts->askToStopAndKeep()) ||
                              (!keepRunningRecording() && !mayDiscardRecording());
        if (declined) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void QuorvelAppEngine::recordingStarted(const QDateTime& startTime)
{
    m_document->recordingStarted(startTime);
}

void QuorvelAppEngine::takeFinished(const TakeFinishedEvent& event)
{
    m_document->takeFinished(event);
}

void QuorvelAppEngine::recordingStopped(const StoppedRecordingEvent& event)
{
    switch (m_document->recordingStopped()) {
    case QuorvelDocument::StopResult::Ignored:
        return;
    case QuorvelDocument::StopResult::Finished:
        m_gui->setPage(int(Page::Timeline));
        action(Command::SaveRecording)->setEnabled(m_document->isDirty());
        action(Command::ExitRecording)->setEnabled(true);
        if (!event.writeError.isEmpty())
            m_prompts->showMessage(
                UserPrompts::MessageIcon::Warning, tr("Recording stopped"),
                tr("The recording could not be written any further and was cut at %1 s: %2")
                    .arg(double(event.cutAtMs) / 1000.0, 0, 'f', 3)
                    .arg(event.writeError));
        return;
    case QuorvelDocument::StopResult::Empty:
        break;
    }
    m_gui->setPage(int(Page::Welcome));
    if (!event.writeError.isEmpty())
        m_prompts->showMessage(UserPrompts::MessageIcon::Warning, tr("Recording stopped"),
                               tr("Nothing could be recorded: %1").arg(event.writeError));
    // Queued, so that the dialog does not open inside the event's delivery.
    QMetaObject::invokeMethod(this, &QuorvelAppEngine::newRecording, Qt::QueuedConnection);
}

void QuorvelAppEngine::failedToOpenFile()
{
    m_prompts->showMessage(UserPrompts::MessageIcon::Critical, tr("Open File"),
                           tr("Unable to open Quorvel file"));
    exitRecording();
}

void QuorvelAppEngine::failedToStartProtocol(const QString& reason)
{
    QString text = tr("Unable to create a socket to receive data on the selected network. Please check your "
                      "network settings.");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    m_prompts->showMessage(UserPrompts::MessageIcon::Critical, tr("Failed to start the recording"), text);
    exitRecording();
}

void QuorvelAppEngine::crashRecoveryWriteFailed(const QString&, const QString& error)
{
    QuorvelProject* open = project();
    if (isRecording() || !open || m_recoveryWarned.data() == open)
        return;
    m_recoveryWarned = open;
    m_prompts->showMessage(UserPrompts::MessageIcon::Warning, tr("Unsaved recording"),
                           tr("This recording could not be recovered after a crash: its working files cannot "
                              "be written (%1). Save it to keep it.")
                               .arg(error));
}
