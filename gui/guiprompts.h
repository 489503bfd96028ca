#pragma once

#include "userprompts.h"

#include <QCoreApplication>

class NetworkInterfaceModel;
class QWidget;
class QuorvelPreferences;

// The recorder's prompts as dialogs over the active window (else the main window): message
// boxes, the New Recording and Restart dialogs, the file choosers, the description editor,
// the recovery dialog and a cancellable progress dialog. GUI thread only.
class GuiPrompts : public UserPrompts
{
    Q_DECLARE_TR_FUNCTIONS(GuiPrompts)
public:
    // None is owned; all must outlive the prompts.
    GuiPrompts(QWidget* window, QuorvelPreferences* preferences, NetworkInterfaceModel* interfaces);

    SaveChangesAnswer askToSaveChanges() override;
    bool askToStopAndKeep() override;
    std::optional<RecordingSettings> askForRecordingSettings(const RecordingSettings* initial) override;
    bool askToRestart() override;
    QString askForOpenPath() override;
    QString askForSavePath(const QString& suggestedName) override;
    bool editDescription(QString& description, const RecordingMetadata& metadata,
                         DescriptionUse use) override;
    void showMessage(MessageIcon icon, const QString& title, const QString& text) override;
    bool openHelpUrl(const QString& path) override;
    RecoveryChoice askAboutRecoverable(const QList<RecoverableRecording>& found) override;
    // The work runs on a worker thread while a modal progress dialog shows its share.
    FileWorkOutcome runFileWork(const QString& label, qint64 totalUnits, const FileWork& work) override;

    // Where the save chooser starts: the remembered folder while it exists, else the
    // documents folder while that exists, else the home folder.
    static QString saveFolder(const QString& rememberedFolder);

protected:
    QWidget* dialogParent() const;

private:
    QWidget* m_window;
    QuorvelPreferences* m_preferences;
    NetworkInterfaceModel* m_interfaces;
};
