#pragma once

#include "guiprompts.h"
#include "quorvelappengine.h"

#include <QStringList>

#include <memory>

// The window's prompts with the soak's answers in place of its dialogs: every save goes to
// savePath with a fixed description, and what would have been shown as a message is kept.
// File work keeps the window's progress dialog and worker thread.
class SoakPrompts : public GuiPrompts
{
public:
    using GuiPrompts::GuiPrompts;

    QString savePath;
    QStringList messages;

    SaveChangesAnswer askToSaveChanges() override { return SaveChangesAnswer::Discard; }
    bool askToStopAndKeep() override { return true; }
    std::optional<RecordingSettings> askForRecordingSettings(const RecordingSettings*) override
    {
        return std::nullopt;
    }
    bool askToRestart() override { return false; }
    QString askForOpenPath() override { return QString(); }
    QString askForSavePath(const QString&) override { return savePath; }
    bool editDescription(QString& description, const RecordingMetadata&, DescriptionUse) override
    {
        description = QStringLiteral("Soak");
        return true;
    }
    void showMessage(MessageIcon, const QString& title, const QString& text) override
    {
        messages.append(title + QStringLiteral(": ") + text);
    }
    bool openHelpUrl(const QString&) override { return true; }
    RecoveryChoice askAboutRecoverable(const QList<RecoverableRecording>&) override { return {}; }
};

// The recorder's engine answered by SoakPrompts; savePath and messages are the prompts'.
class SoakEngine : public QuorvelAppEngine
{
public:
    explicit SoakEngine(VersionedSettings& settings)
        : QuorvelAppEngine(settings), m_prompts(new SoakPrompts(gui(), preferences(), interfaces())),
          savePath(m_prompts->savePath), messages(m_prompts->messages)
    {
        setPrompts(std::unique_ptr<UserPrompts>(m_prompts));
    }

private:
    SoakPrompts* m_prompts;

public:
    QString& savePath;
    QStringList& messages;
};
