#pragma once

#include <QStandardPaths>
#include <QString>

class QWidget;

// Where a file dialog starts and where its last choice is remembered.
struct FileDialogMemory
{
    QString settingsKey; // empty: nothing is remembered
    QStandardPaths::StandardLocation location = QStandardPaths::DocumentsLocation;
    QString subFolder; // below location, created when missing
};

// getSaveFilePath flags.
enum SaveFileFlag
{
    AskBeforeOverwrite = 1,
    // The existing file is never removed ahead of the save: the save commits the new file
    // in one step, so a failed save keeps the old one. Accepted for callers that pass it.
    RemoveExistingFirst = 2,
};

// getSaveFilePath statuses.
enum SaveFileStatus
{
    SavePathChosen = 0,
    SavePathRemoveFailed = 1, // not returned: nothing is removed ahead of the save
    SaveDialogCancelled = 2,
    OverwriteDeclined = 3,
};

struct SaveFilePath
{
    QString path; // empty unless status is SavePathChosen
    int status = SaveDialogCancelled;
};

// The folder a dialog opens in: the remembered path (a folder, or the folder of a file;
// when opening, an existing remembered file itself), else the memory's standard location
// and sub-folder, else the home folder: always a folder that exists. GUI thread only, as
// are all functions here.
QString defaultFolder(const FileDialogMemory& memory, bool forSave);

// Shows an open dialog and remembers the choice. A null string when cancelled.
QString getOpenFilePath(QWidget* parent, const FileDialogMemory& memory, const QString& startPath,
                        const QString& caption, const QString& filter, QString* selectedFilter = nullptr);

// Shows a save dialog, cleans the chosen file name, adds the extension, remembers the
// path and, with AskBeforeOverwrite, asks before an existing file is replaced.
SaveFilePath getSaveFilePath(QWidget* parent, const QString& caption, const QString& description,
                             const QString& extension, const QString& suggestedName,
                             const FileDialogMemory& memory, int flags);

// The chosen path with a cleaned file name and ".<extension>" added unless it ends so.
QString completeSaveFilePath(const QString& chosenPath, const QString& extension);

// Asks whether to overwrite path: 0 Overwrite, 1 Skip (only offered with offerSkip), 2 otherwise.
int askOverwrite(const QString& path, bool offerSkip, QWidget* parent = nullptr);
