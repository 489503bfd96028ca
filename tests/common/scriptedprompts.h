#pragma once

#include "progressreporter.h"
#include "userprompts.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <functional>

// Prompts answered from a script instead of dialogs; records what was asked and shown.
// The file work runs at once on the calling thread, and the shares a progress dialog would
// show are kept.
class ScriptedPrompts : public UserPrompts
{
public:
    SaveChangesAnswer saveAnswer = SaveChangesAnswer::Cancel;
    bool stopAndKeepAnswer = false;
    std::optional<RecordingSettings> recordingSettings; // New Recording's answer
    bool restartAnswer = false;
    QString openPath;
    QString savePath;
    QString typedDescription = QStringLiteral("Scripted");
    bool browserShowsHelp = true;
    RecoveryChoice recoveryAnswer;
    // The user presses Cancel as soon as file work starts.
    bool cancelFileWork = false;
    // Whether the window was on screen when a message was shown; none when unset.
    std::function<bool()> windowShown;

    int questions = 0; // unsaved-changes questions
    int stopAndKeepQuestions = 0;
    int settingsRequests = 0;
    int descriptionEdits = 0;
    QStringList proposedNames;
    struct Message
    {
        MessageIcon icon;
        QString title;
        QString text;
        bool windowShown;
    };
    QList<Message> messages;
    QStringList helpOpened;
    QList<RecoverableRecording> recoveryOffered;
    QList<int> shownPercents; // of the last file work

    SaveChangesAnswer askToSaveChanges() override
    {
        ++questions;
        return saveAnswer;
    }
    bool askToStopAndKeep() override
    {
        ++stopAndKeepQuestions;
        return stopAndKeepAnswer;
    }
    std::optional<RecordingSettings> askForRecordingSettings(const RecordingSettings*) override
    {
        ++settingsRequests;
        return recordingSettings;
    }
    bool askToRestart() override { return restartAnswer; }
    QString askForOpenPath() override { return openPath; }
    QString askForSavePath(const QString& suggestedName) override
    {
        proposedNames.append(suggestedName);
        return savePath;
    }
    bool editDescription(QString& description, const RecordingMetadata&, DescriptionUse) override
    {
        ++descriptionEdits;
        description = typedDescription;
        return true;
    }
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override
    {
        messages.append({icon, title, text, windowShown && windowShown()});
    }
    bool openHelpUrl(const QString& path) override
    {
        helpOpened.append(path);
        return browserShowsHelp;
    }
    RecoveryChoice askAboutRecoverable(const QList<RecoverableRecording>& found) override
    {
        recoveryOffered = found;
        return recoveryAnswer;
    }
    FileWorkOutcome runFileWork(const QString&, qint64 totalUnits, const FileWork& work) override
    {
        shownPercents.clear();
        Watcher watcher(totalUnits, cancelFileWork, &shownPercents);
        const bool ok = work(&watcher);
        if (cancelFileWork && !ok)
            return FileWorkOutcome::Cancelled;
        return ok ? FileWorkOutcome::Succeeded : FileWorkOutcome::Failed;
    }

private:
    // The share a progress dialog shows: of the units, or of the input once it is read.
    struct Watcher : ProgressReporter
    {
        Watcher(qint64 total, bool cancelled, QList<int>* seen)
            : m_total(total), m_cancelled(cancelled), m_seen(seen)
        {
        }
        void stepBegun() override {}
        void stepAdvanced(int units) override
        {
            m_done += units;
            record(m_done);
        }
        void stepEnded() override {}
        bool isCancelled() const override { return m_cancelled; }
        void inputPositionReached(qint64 position) override
        {
            m_position = position;
            record(position);
        }
        void record(qint64 done)
        {
            const qint64 shown = m_position > 0 ? m_position : done;
            m_seen->append(m_total <= 0 ? 0 : int(std::min<qint64>(100, shown * 100 / m_total)));
        }
        qint64 m_total;
        bool m_cancelled;
        qint64 m_done = 0;
        qint64 m_position = 0;
        QList<int>* m_seen;
    };
};
