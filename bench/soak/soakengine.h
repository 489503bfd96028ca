#pragma once

#include "quorvelappengine.h"

#include <QStringList>

// The recorder's engine with the soak's answers in place of its dialogs: every save goes to
// savePath with a fixed description, and what it would have shown as a message is kept.
// File work keeps the engine's own progress dialog and worker thread.
class SoakEngine : public QuorvelAppEngine
{
public:
    using QuorvelAppEngine::QuorvelAppEngine;

    QString savePath;
    QStringList messages;

protected:
    QMessageBox::StandardButton askToSaveChanges() override { return QMessageBox::Discard; }
    bool askToStopAndKeep() override { return true; }
    std::optional<RecordingSettings> askForRecordingSettings(const RecordingSettings*) override
    {
        return std::nullopt;
    }
    bool askToRestart() override { return false; }
    QString askForOpenPath() override { return QString(); }
    QString askForSavePath(const QString&) override { return savePath; }
    bool editDescription(QString& description, bool) override
    {
        description = QStringLiteral("Soak");
        return true;
    }
    void showMessage(QMessageBox::Icon, const QString& title, const QString& text) override
    {
        messages.append(title + QStringLiteral(": ") + text);
    }
    bool openHelpUrl(const QString&) override { return true; }
    RecoveryChoice askAboutRecoverable(const QList<RecoverableRecording>&) override { return {}; }
};
