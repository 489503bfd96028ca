#include "guiprompts.h"

#include "filedialogs.h"
#include "metadatawidget.h"
#include "progresstask.h"
#include "quorveldocument.h"
#include "recorddialog.h"
#include "recoverydialog.h"
#include "restartdialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

const QString kLastRecordingKey = QStringLiteral("File/LastRecordingFile");

QMessageBox::Icon boxIcon(UserPrompts::MessageIcon icon)
{
    switch (icon) {
    case UserPrompts::MessageIcon::Information:
        return QMessageBox::Information;
    case UserPrompts::MessageIcon::Warning:
        return QMessageBox::Warning;
    case UserPrompts::MessageIcon::Critical:
        break;
    }
    return QMessageBox::Critical;
}

} // namespace

GuiPrompts::GuiPrompts(QWidget* window, QuorvelPreferences* preferences, NetworkInterfaceModel* interfaces)
    : m_window(window), m_preferences(preferences), m_interfaces(interfaces)
{
}

QWidget* GuiPrompts::dialogParent() const
{
    QWidget* active = QApplication::activeWindow();
    return active ? active : m_window;
}

UserPrompts::SaveChangesAnswer GuiPrompts::askToSaveChanges()
{
    QMessageBox box(dialogParent());
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Would you like to save your changes before exiting the recording?"));
    box.setInformativeText(tr("There are unsaved changes to the current recording."));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChangesAnswer::Save;
    case QMessageBox::Discard:
        return SaveChangesAnswer::Discard;
    default:
        return SaveChangesAnswer::Cancel;
    }
}

bool GuiPrompts::askToStopAndKeep()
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

std::optional<RecordingSettings> GuiPrompts::askForRecordingSettings(const RecordingSettings* initial)
{
    std::unique_ptr<RecordDialog> dialog =
        initial ? std::make_unique<RecordDialog>(*initial, m_preferences, m_interfaces, dialogParent())
                : std::make_unique<RecordDialog>(m_preferences, m_interfaces, dialogParent());
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->settings();
}

bool GuiPrompts::askToRestart()
{
    return RestartDialog(dialogParent()).exec() == QDialog::Accepted;
}

QString GuiPrompts::askForOpenPath()
{
    FileDialogMemory memory;
    memory.settingsKey = kLastRecordingKey;
    return getOpenFilePath(dialogParent(), memory, QString(), tr("Choose a file to open"),
                           tr("%1 (*.%2)").arg(tr("DMX recordings"), QuorvelDocument::kFileExtension));
}

QString GuiPrompts::askForSavePath(const QString& suggestedName)
{
    FileDialogMemory memory;
    memory.settingsKey = kLastRecordingKey;
    // An absolute proposal puts the chooser in a folder that exists.
    const QString proposal = QDir(saveFolder(defaultFolder(memory, true))).filePath(suggestedName);
    return getSaveFilePath(dialogParent(), tr("Choose a location to save the file"), tr("DMX recordings"),
                           QuorvelDocument::kFileExtension, proposal, memory,
                           AskBeforeOverwrite | RemoveExistingFirst)
        .path;
}

QString GuiPrompts::saveFolder(const QString& rememberedFolder)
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

bool GuiPrompts::editDescription(QString& description, const RecordingMetadata& metadata, DescriptionUse use)
{
    RecordingMetadata shown = metadata;
    shown.description = description;
    MetaDataWidget editor(use == DescriptionUse::Saving ? MetaDataWidget::Mode::Saving
                                                        : MetaDataWidget::Mode::Editing,
                          shown, dialogParent());
    if (editor.exec() != QDialog::Accepted)
        return false;
    description = editor.description();
    return true;
}

void GuiPrompts::showMessage(MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, dialogParent());
    box.exec();
}

bool GuiPrompts::openHelpUrl(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

UserPrompts::RecoveryChoice GuiPrompts::askAboutRecoverable(const QList<RecoverableRecording>& found)
{
    RecoveryDialog dialog(found, dialogParent());
    dialog.exec();
    return {dialog.recoverFolder(), dialog.discardedFolders()};
}

UserPrompts::FileWorkOutcome GuiPrompts::runFileWork(const QString& label, qint64 totalUnits,
                                                     const FileWork& work)
{
    ProgressTask task(label, totalUnits);
    return task.run(dialogParent(), [&task, &work] { return work(&task); });
}
