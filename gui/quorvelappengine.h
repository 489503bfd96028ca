#pragma once

#include "progresstask.h"
#include "recordingsettings.h"
#include "recoverablerecording.h"
#include "sessionhandler.h"

#include <QMessageBox>
#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class NetworkInterfaceModel;
class PersistentRecentFiles;
class QAction;
class QuorvelGui;
class QuorvelPreferences;
class QuorvelProject;
class RecordingSessionTakes;
class TimeCursor;
class TimelinePlayer;
class TimescaleModel;
class TrimState;
class VersionedSettings;

// The recorder's centre: owns the main window, the preferences, the recent files, the
// playback and trim models and the open recording, implements the commands, and handles
// the session events. GUI thread only: the capture threads reach it only through posted
// events, which the application hands to it as the SessionHandler.
class QuorvelAppEngine : public QObject, public SessionHandler
{
    Q_OBJECT
public:
    enum class Command
    {
        NewRecording,
        RestartRecording,
        OpenRecording,
        SaveRecording,
        Metadata,
        ExitRecording,
        Help,
    };
    static constexpr int kCommandCount = 7;

    enum class Page
    {
        Welcome = 0,
        Recording = 1,
        Timeline = 2,
    };

    explicit QuorvelAppEngine(VersionedSettings& settings, QObject* parent = nullptr);
    // Over the process-wide settings store.
    explicit QuorvelAppEngine(QObject* parent = nullptr);
    ~QuorvelAppEngine() override;

    QAction* action(Command command) const { return m_actions[static_cast<size_t>(command)]; }
    QAction* themeAction() const { return m_themeAction; }
    QuorvelGui* gui() const { return m_gui; }
    QuorvelPreferences* preferences() const { return m_preferences; }
    PersistentRecentFiles* recentFiles() const { return m_recentFiles; }
    NetworkInterfaceModel* interfaces() const { return m_interfaces; }
    QuorvelProject* project() const { return m_project.get(); }
    TimeCursor* timeCursor() const { return m_timeCursor; }
    TimescaleModel* timescale() const { return m_timescale; }
    TrimState* trimState() const { return m_trimState; }
    TimelinePlayer* player() const { return m_player; }
    VersionedSettings& settings() const { return m_settings; }

    // Texts and tooltips of the commands, again on a language change.
    void retranslate();
    // Icons are built from theme files: again after every theme change.
    void updateIcons();

    // The unsaved-changes question: true when the open recording may be discarded.
    bool mayDiscardRecording();
    // Whether a capture runs: waiting for its start, recording or finishing.
    bool isRecording() const;
    // For when the program ends: stops a running capture and keeps what it recorded in its
    // working folder as an unsaved recording, offered for recovery at the next start.
    // Later session events of that capture are ignored. True when one was kept.
    bool keepRunningRecording();
    // For an end that cannot ask (a termination signal): also keeps a finished recording
    // that was never saved.
    void keepUnsavedWork();
    void startRecordingSession(const RecordingSettings& settings);
    // The recording page's Stop.
    void stopRecording();
    // Opens path into a new project, replacing the open one; reports a failure.
    bool openRecording(const QString& path);
    // A file that a later start of the program handed over: the window comes forward, and
    // the file opens once no dialog is open, not while recording, and only when the open
    // recording may be discarded.
    void openHandedFile(const QString& path);

    // After start-up: offers the recordings that a crash left unsaved; the one the user
    // picks opens on the timeline page, the discarded ones are deleted.
    void offerRecovery();
    // Opens a left-behind working folder as an unsaved recording on the timeline page.
    bool recoverRecording(const QString& folder);

    // The command flows, each run by its action.
    void newRecording();
    void restartRecording();
    void openRecordingFromChooser();
    // True only when the file was really written.
    bool saveRecording();
    void editMetadata();
    // The exit-recording flow; false when the user kept the recording.
    bool exitRecording();
    void showHelp();

    // The file name a save proposes: the recording's own, else the first line of its
    // description, else its start time ("2026-12-13 20-15.tvcap").
    QString proposedFileName(const QString& description) const;
    // Where the save chooser starts: the remembered folder while it exists, else the
    // documents folder while that exists, else the home folder.
    static QString saveFolder(const QString& rememberedFolder);

    // "help/Quorvel Help.htm" beside the program, or one folder up; empty when neither exists.
    static QString helpFilePath(const QString& programFolder);
    // The companion application named in the metadata tooltip; empty unless a setting names it.
    QString companionName() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // SessionHandler
    void recordingStarted(const QDateTime& startTime) override;
    void universeDataReceived(const bitvector&) override {}
    void triggerValueReceived(quint32, quint32) override {}
    void recordingStopped(const StoppedRecordingEvent& event) override;
    // The finished take is saved into the documents folder in the background and listed
    // in the recent files; the window goes on showing the running recording.
    void takeFinished(const TakeFinishedEvent& event) override;
    void failedToOpenFile() override;
    void failedToStartProtocol(const QString& reason) override;

protected:
    // The user's side of the flows; tests answer them without dialogs.
    virtual QMessageBox::StandardButton askToSaveChanges();
    // Closing while recording: true to stop and keep the recording, false to go on.
    virtual bool askToStopAndKeep();
    // nullopt when cancelled; initial is the recording to start from (Restart), if any.
    virtual std::optional<RecordingSettings> askForRecordingSettings(const RecordingSettings* initial);
    virtual bool askToRestart();
    virtual QString askForOpenPath();
    virtual QString askForSavePath(const QString& suggestedName);
    // The description editor; false when cancelled. forSaving: the recording has none yet.
    virtual bool editDescription(QString& description, bool forSaving);
    virtual void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);
    // False when no program could show the page.
    virtual bool openHelpUrl(const QString& path);
    struct RecoveryChoice
    {
        QString recover;     // a folder to open, or empty
        QStringList discard; // folders to delete
    };
    virtual RecoveryChoice askAboutRecoverable(const QList<RecoverableRecording>& found);
    // Runs file work with a cancellable progress dialog; work runs on a worker thread.
    virtual ProgressTask::Outcome runFileWork(const QString& label, qint64 totalUnits,
                                              const std::function<bool(ProgressReporter*)>& work);

private:
    void createActions();
    // Makes project the open one, its dirty state shown by the window and Save.
    void adoptProject(std::unique_ptr<QuorvelProject> project);
    void closeProject();
    // Stops the capture, leaves the working folder behind as unsaved work and closes the
    // recording.
    void keepOpenRecording();
    void projectDirtyChanged(bool dirty);
    QWidget* dialogParent() const;

    VersionedSettings& m_settings;
    std::array<QAction*, kCommandCount> m_actions{};
    QAction* m_themeAction = nullptr;
    NetworkInterfaceModel* m_interfaces = nullptr;
    PersistentRecentFiles* m_recentFiles = nullptr;
    QuorvelPreferences* m_preferences = nullptr;
    QuorvelGui* m_gui = nullptr;
    std::unique_ptr<QuorvelProject> m_project;
    // A child: deleted after the project, whose session may write its next take until then.
    RecordingSessionTakes* m_takes = nullptr;
    TimeCursor* m_timeCursor = nullptr;
    TimescaleModel* m_timescale = nullptr;
    TrimState* m_trimState = nullptr;
    TimelinePlayer* m_player = nullptr;
    // Captures kept on the way out whose stop event is still to come.
    int m_keptCaptureStops = 0;
};
