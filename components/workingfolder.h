#pragma once

#include "archiveentrycheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>

class ProgressReporter;
class QIODevice;
class QLockFile;

// The base of a document that lives unpacked in a locked working folder while it is open.
// The folder is named after the document's identity and path, under a root that the
// derived class gives; a lock file keeps other instances off it. A document file is a
// header followed by a gzip-compressed tar archive of the content. All operations run on
// the caller's thread.
class WorkingFolder
{
    Q_DECLARE_TR_FUNCTIONS(WorkingFolder)

public:
    // open() results.
    enum OpenStatus
    {
        Opened = 0,
        OpenFailed = 1,
        LockedByLiveProcess = 2
    };

    // Who may use the folder that open() unpacks into.
    enum class FolderAccess
    {
        // The folder named after the file, locked: one instance edits the document.
        Exclusive,
        // A fresh folder of its own, removed on release: any number of readers of the same
        // file, also while an instance edits it.
        Private
    };

    WorkingFolder(bool keepFolderOnRelease, int maxStaleFolders);
    // Releases: unlocks, then renames the folder to the rename target when one is set, or
    // else removes it unless folders are kept.
    virtual ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // A new path moves the folder to the name for that path when the folder is released.
    virtual void setFilePath(const QString& path);

    // Makes and locks the working folder of a new document.
    bool create(const QUuid& identity, const QString& filePath);
    // Reads the header, then finds or makes and locks the folder and unpacks the archive
    // into it. Returns an OpenStatus. A failed unpack removes the folder with what it
    // unpacked. The folder and what it holds are private to the user.
    int open(const QString& filePath, ProgressReporter* progress = nullptr,
             FolderAccess access = FolderAccess::Exclusive);
    // Writes header and content to a QSaveFile and commits it only when both succeeded, so
    // a failed save leaves an existing file as it was.
    bool save(const QString& filePath, ProgressReporter* progress = nullptr);

    // Removes the folders under root that no live process holds, keeping at most
    // maxStaleFolders - 1 of the dated ones, the newest, and every one that
    // keepStaleFolder() wants kept.
    void prune(const QString& root);

    // Takes over an existing folder that no live process holds (one left by a crash):
    // locks it as this document's, with no file path. False with lastError otherwise.
    bool adopt(const QString& folderPath);
    // Whether a live process holds the folder's lock.
    static bool isHeldByLiveProcess(const QString& folderPath);

    QString lastError() const { return m_lastError; }
    QString folderPath() const { return m_folderPath; }
    QString filePath() const { return m_filePath; }

    // The braced identity, followed for a non-empty path by "-" and the MD5 (lowercase hex)
    // of the path's UTF-8 bytes with "\" written as "/".
    static QString folderName(const QString& filePath, const QUuid& identity);

    static constexpr int lockWaitMs = 5000;

protected:
    virtual QUuid identity() const = 0;
    virtual QString rootFolder() const = 0;
    // Null puts a stale folder among those that pruning always removes.
    virtual QDateTime folderTimestamp(const QString& folderPath) const;
    // Decides about a folder that exists and was locked on open; non-zero is returned by open.
    virtual int reuseExistingFolder(const QString& folderPath, QString& error);
    virtual bool mayBreakLiveLock() const;
    // Whether pruning must leave a stale folder alone (it holds work that was never saved).
    virtual bool keepStaleFolder(const QString& folderPath) const;
    virtual bool writeHeader(QIODevice& device);
    // Returns the header bytes consumed; negative on failure.
    virtual int readHeader(QIODevice& device, QString& error);
    virtual bool afterExtract(const QString& folderPath);
    // sizeOut may receive an estimate of the content size; callers ignore it.
    virtual bool writeContent(QIODevice& device, qint64* sizeOut, ProgressReporter* progress);
    // Whether open unpacks the entry with this relative path. The lock file is never
    // unpacked, whatever this says.
    virtual bool acceptEntry(const QString& entryPath) const;
    // The check of an accepted file entry's bytes while open unpacks it; null for none.
    virtual std::unique_ptr<ArchiveEntryCheck> entryCheck(const QString& entryPath) const;

    void setLastError(const QString& error) { m_lastError = error; }
    // Gives the folder's lock up early, for a document that deletes its own folder.
    void unlockFolder();
    // Removes the folder with everything in it and forgets it: what a failed open unpacked.
    void discardFolder();

private:
    bool createAndLock(const QString& folder);
    void release();

    QString m_lastError;
    int m_maxStaleFolders;
    bool m_keepFolderOnRelease;
    QString m_filePath;
    QString m_folderPath;
    QString m_renameTarget;
    bool m_removeOnRelease = false; // a private reader's folder
    std::unique_ptr<QLockFile> m_lock;
};
