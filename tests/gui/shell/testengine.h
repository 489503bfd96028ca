#pragma once

#include "progressreporter.h"
#include "quorvelappengine.h"
#include "quorvelgui.h"

#include <QStringList>

// The engine with scripted answers in place of its dialogs; records what it showed.
class TestEngine : public QuorvelAppEngine
{
public:
    using QuorvelAppEngine::QuorvelAppEngine;
    using QuorvelAppEngine::RecoveryChoice;

    QMessageBox::StandardButton saveAnswer = QMessageBox::Cancel;
    bool stopAndKeepAnswer = false;
    int stopAndKeepQuestions = 0;
    QString savePath;
    QStringList proposedNames;
    QString typedDescription = QStringLiteral("Scripted");
    int descriptionEdits = 0;
    int questions = 0;
    int settingsRequests = 0;
    struct Message
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        bool windowShown;
    };
    QList<Message> messages;
    QStringList helpOpened;
    bool browserShowsHelp = true;
    RecoveryChoice recoveryAnswer;
    QList<RecoverableRecording> recoveryOffered;
    QList<int> shownPercents; // of the last file work

protected:
    QMessageBox::StandardButton askToSaveChanges() override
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
        return std::nullopt;
    }
    bool askToRestart() override { return false; }
    QString askForOpenPath() override { return QString(); }
    QString askForSavePath(const QString& proposedName) override
    {
        proposedNames.append(proposedName);
        return savePath;
    }
    bool editDescription(QString& description, bool) override
    {
        ++descriptionEdits;
        description = typedDescription;
        return true;
    }
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text) override
    {
        messages.append({icon, title, text, gui()->isVisible()});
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
    // The work runs here, without the dialog; the shares it would show are kept.
    ProgressTask::Outcome runFileWork(const QString& label, qint64 totalUnits,
                                      const std::function<bool(ProgressReporter*)>& work) override
    {
        shownPercents.clear();
        WatchedTask task(label, totalUnits, &shownPercents);
        return work(&task) ? ProgressTask::Outcome::Succeeded : ProgressTask::Outcome::Failed;
    }

private:
    struct WatchedTask : ProgressTask
    {
        WatchedTask(const QString& label, qint64 total, QList<int>* seen)
            : ProgressTask(label, total), m_seen(seen)
        {
        }
        void stepAdvanced(int units) override
        {
            ProgressTask::stepAdvanced(units);
            m_seen->append(percent());
        }
        void inputPositionReached(qint64 position) override
        {
            ProgressTask::inputPositionReached(position);
            m_seen->append(percent());
        }
        QList<int>* m_seen;
    };
};
