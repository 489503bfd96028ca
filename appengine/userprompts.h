#pragma once

#include "recordingsettings.h"
#include "recoverablerecording.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ProgressReporter;

// What the recorder asks its user and tells them: the questions of the document flows, the
// messages, the help page and the progress of long file work. The window answers with its
// dialogs; tests and benchmarks answer from a script. GUI thread only.
class UserPrompts
{
public:
    enum class SaveChangesAnswer
    {
        Save,
        Discard,
        Cancel,
    };
    enum class MessageIcon
    {
        Information,
        Warning,
        Critical,
    };
    // What the description is edited for: a save of a recording that has none yet, or the
    // metadata command.
    enum class DescriptionUse
    {
        Saving,
        Editing,
    };
    enum class FileWorkOutcome
    {
        Succeeded,
        Failed,
        // The user cancelled and the work stopped at its next unit, leaving nothing behind.
        Cancelled,
    };
    struct RecoveryChoice
    {
        QString recover;     // a folder to open, or empty
        QStringList discard; // folders to delete
    };
    // Runs on a worker thread; its result decides between Succeeded and Failed.
    using FileWork = std::function<bool(ProgressReporter*)>;

    virtual ~UserPrompts() = default;

    // The unsaved-changes question before the open recording is discarded.
    virtual SaveChangesAnswer askToSaveChanges() = 0;
    // Closing while recording: true to stop and keep the recording, false to go on.
    virtual bool askToStopAndKeep() = 0;
    // nullopt when cancelled; initial is the recording to start from (Restart), if any.
    virtual std::optional<RecordingSettings> askForRecordingSettings(const RecordingSettings* initial) = 0;
    virtual bool askToRestart() = 0;
    // Empty when cancelled.
    virtual QString askForOpenPath() = 0;
    virtual QString askForSavePath(const QString& suggestedName) = 0;
    // The description editor over the recording's metadata; false when cancelled.
    virtual bool editDescription(QString& description, const RecordingMetadata& metadata,
                                 DescriptionUse use) = 0;
    // Returns once the user has seen it.
    virtual void showMessage(MessageIcon icon, const QString& title, const QString& text) = 0;
    // False when no program could show the page.
    virtual bool openHelpUrl(const QString& path) = 0;
    virtual RecoveryChoice askAboutRecoverable(const QList<RecoverableRecording>& found) = 0;
    // Runs work, which reports totalUnits, while the user may follow and cancel it; returns
    // after the work has ended.
    virtual FileWorkOutcome runFileWork(const QString& label, qint64 totalUnits, const FileWork& work) = 0;
};
