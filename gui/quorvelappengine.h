#pragma once

#include "recordingsettings.h"
#include "sessionhandler.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>

class NetworkInterfaceModel;
class PersistentRecentFiles;
class QAction;
class QuorvelDocument;
class QuorvelGui;
class QuorvelPreferences;
class QuorvelProject;
class TimeCursor;
class TimelinePlayer;
class TimescaleModel;
class TrimState;
class UserPrompts;
class VersionedSettings;

// The recorder's centre: owns the main window, the preferences, the recent files, the
// playback and trim models and the open document, implements the commands over them, and
// handles the session events. The document flows are the document's; the engine shows
// their outcome (pages, commands). GUI thread only: the capture threads reach it only
// through posted events, which the application hands to it as the SessionHandler.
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

    // Asks through dialogs over the window.
    explicit QuorvelAppEngine(VersionedSettings& settings, QObject* parent = nullptr);
    // Over the process-wide settings store.
    explicit QuorvelAppEngine(QObject* parent = nullptr);
    ~QuorvelAppEngine() override;

    QAction* action(Command command) const { return m_actions[static_cast<size_t>(command)]; }
    QAction* themeAction() const { return m_themeAction; }
    QuorvelGui* gui() const { return m_gui; }
    QuorvelDocument* document() const { return m_document; }
    QuorvelPreferences* preferences() const { return m_preferences; }
    PersistentRecentFiles* recentFiles() const { return m_recentFiles; }
    NetworkInterfaceModel* interfaces() const { return m_interfaces; }
    QuorvelProject* project() const;
    TimeCursor* timeCursor() const { return m_timeCursor; }
    TimescaleModel* timescale() const { return m_timescale; }
    TrimState* trimState() const { return m_trimState; }
    TimelinePlayer* player() const { return m_player; }
    VersionedSettings& settings() const { return m_settings; }

    UserPrompts& prompts() const { return *m_prompts; }
    // Tests and benchmarks answer from a script; the window's dialogs are the default.
    void setPrompts(std::unique_ptr<UserPrompts> prompts);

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
    // While a capture runs the recording page tells of it; after, a message does, once for
    // each recording.
    void crashRecoveryWriteFailed(const QString& path, const QString& error) override;

private:
    void createActions();
    void projectDirtyChanged(bool dirty);
    // After the open recording was closed or kept.
    void showWelcome();

    VersionedSettings& m_settings;
    std::array<QAction*, kCommandCount> m_actions{};
    QAction* m_themeAction = nullptr;
    NetworkInterfaceModel* m_interfaces = nullptr;
    PersistentRecentFiles* m_recentFiles = nullptr;
    QuorvelPreferences* m_preferences = nullptr;
    QuorvelGui* m_gui = nullptr;
    std::unique_ptr<UserPrompts> m_prompts;
    QuorvelDocument* m_document = nullptr;
    TimeCursor* m_timeCursor = nullptr;
    TimescaleModel* m_timescale = nullptr;
    TrimState* m_trimState = nullptr;
    TimelinePlayer* m_player = nullptr;
    // The recording whose lost crash recovery a message told of.
    QPointer<QObject> m_recoveryWarned;
};
