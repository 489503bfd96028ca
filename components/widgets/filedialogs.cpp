#include "filedialogs.h"

#include "fileutilities.h"
#include "versionedsettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

QString defaultFolder(const FileDialogMemory& memory, bool forSave)
{
    QString stored;
    if (!memory.settingsKey.isEmpty())
        stored = VersionedSettings::instance().value(memory.settingsKey).toString();
    // A dialog told to start in a folder that does not exist starts in the working
    // folder, which for an installed program is its own and not writable.
    if (!stored.isEmpty()) {
        const QFileInfo info(stored);
        const bool useItself = forSave ? info.isDir() : info.exists();
        if (useItself || QFileInfo(info.absolutePath()).isDir())
            return useItself ? stored : info.absolutePath();
    }
    QString folder = QStandardPaths::writableLocation(memory.location);
    if (!memory.subFolder.isEmpty()) {
        folder += QLatin1Char('/') + memory.subFolder;
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
    }
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

namespace {

// Runs the dialog; the chosen file, or a null string when it was cancelled.
QString runFileDialog(QFileDialog& dialog, QString* selectedFilter)
{
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    // The widget dialog's detail view starts with Size and Date Modified narrower than
    // their texts ("19....MiB"): they take their texts' width, the name gets the rest.
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        dialog.resize(std::max(dialog.width(), dialog.fontMetrics().averageCharWidth() * 110),
                      dialog.height());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString getOpenFilePath(QWidget* parent, const FileDialogMemory& memory, const QString& startPath,
                        const QString& caption, const QString& filter, QString* selectedFilter)
{
    const QString start = startPath.isEmpty() ? defaultFolder(memory, false) : startPath;
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString path = runFileDialog(dialog, selectedFilter);
    if (path.isEmpty())
        return QString();
    if (!memory.settingsKey.isEmpty())
        VersionedSettings::instance().setValue(memory.settingsKey, path);
    return path;
}

QString completeSaveFilePath(const QString& chosenPath, const QString& extension)
{
    const QFileInfo info(chosenPath);
    QString path = info.path() + QLatin1Char('/') + sanitiseFileName(info.fileName());
    if (!extension.isEmpty() && !path.endsWith(QLatin1Char('.') + extension))
        path += QLatin1Char('.') + extension;
    return path;
}

SaveFilePath getSaveFilePath(QWidget* parent, const QString& caption, const QString& description,
                             const QString& extension, const QString& suggestedName,
                             const FileDialogMemory& memory, int flags)
{
    QString start = defaultFolder(memory, true);
    if (!start.isEmpty() && !suggestedName.isEmpty())
        start = QDir(start).filePath(suggestedName);
    const QString filter = description.isEmpty()
                               ? QString()
                               : description + QStringLiteral(" (*.") + extension + QLatin1Char(')');
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString chosen = runFileDialog(dialog, nullptr);
    if (chosen.isEmpty())
        return {QString(), SaveDialogCancelled};

    const QString path = completeSaveFilePath(chosen, extension);
    if (!memory.settingsKey.isEmpty())
        VersionedSettings::instance().setValue(memory.settingsKey, QFileInfo(path).absoluteFilePath());
    if (!(flags & AskBeforeOverwrite) || !QFileInfo::exists(path))
        return {path, SavePathChosen};
    if (askOverwrite(path, false, parent) != 0)
        return {QString(), OverwriteDeclined};
    // RemoveExistingFirst is deliberately not acted on: the caller's save replaces the file.
    return {path, SavePathChosen};
}

int askOverwrite(const QString& path, bool offerSkip, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QObject::tr("Overwrite"));
    box.setText(QObject::tr("%1 already exists.").arg(path));
    box.setInformativeText(QObject::tr("Do you want to overwrite it?"));
    QPushButton* overwrite = box.addButton(QObject::tr("Overwrite"), QMessageBox::YesRole);
    QPushButton* skip = offerSkip ? box.addButton(QObject::tr("Skip"), QMessageBox::NoRole) : nullptr;
    box.addButton(QMessageBox::Cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == overwrite)
        return 0;
    if (skip && clicked == skip)
        return 1;
    return 2;
}
