/*
 * Keeps an open document unpacked in a folder under a root that the derived class supplies,
 * guarded by a QLockFile whose file sits inside that folder. create() and open() both prune stale
 * folders under the root, then make or take over a folder and lock it; open() then unpacks the
 * header-plus-tar.gz file into it, and save() streams header and content back out through a
 * QSaveFile. The path, folder, rename-target and lock members are shared by these calls and are
 * acted on by release(), run from the destructor, which removes, renames or keeps the folder.
 * Protected virtuals let a derived document choose timestamps, reuse, lock breaking, header and
 * content format and which entries to unpack.
 */
#include "workingfolder.h"

#include "filearchive.h"
#include "fileutilities.h"
#include "logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <utility>
#include <vector>

namespace {

const QString lockFileName = QStringLiteral(".lock");

// Adds a trailing slash so a folder name can be appended directly; an empty root stays empty, and
// the callers below treat that as having no root and give up.
QString withSlash(QString root)
{
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

QString lockPathOf(const QString& folder)
{
    return folder + QLatin1Char('/') + lockFileName;
}

// Turns an errno value into the C library's message text, decoded with the local 8-bit codec, for
// the error messages built below.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

WorkingFolder::WorkingFolder(bool keepFolderOnRelease, int maxStaleFolders)
    : m_maxStaleFolders(maxStaleFolders), m_keepFolderOnRelease(keepFolderOnRelease)
{
}

WorkingFolder::~WorkingFolder()
{
    release();
}

void WorkingFolder::unlockFolder()
{
    m_lock.reset();
}

void WorkingFolder::discardFolder()
{
    // The lock goes first so the lock file inside the folder is no longer held while the folder is
    // deleted.
    m_lock.reset();
    if (!m_folderPath.isEmpty() && QFileInfo::exists(m_folderPath) && !deleteRecursively(m_folderPath))
        qCDebug(lcFiles) << "Could not remove" << m_folderPath;
    // With the paths forgotten, a later release() returns at once, so the destructor neither
    // renames nor deletes anything after a discard.
    m_folderPath.clear();
    m_filePath.clear();
    m_renameTarget.clear();
    m_removeOnRelease = false;
}

void WorkingFolder::release()
{
    m_lock.reset();
    if (m_folderPath.isEmpty())
        return;
    // One outcome only, in this order: a private reader's folder is always removed, a pending
    // rename target wins over the keep flag, and only otherwise does keepFolderOnRelease decide.
    if (m_removeOnRelease) {
        deleteRecursively(m_folderPath);
    } else if (!m_renameTarget.isEmpty()) {
        if (!QDir().rename(m_folderPath, m_renameTarget))
            qCDebug(lcFiles) << "Could not rename" << m_folderPath << "to" << m_renameTarget;
    } else if (!m_keepFolderOnRelease) {
        deleteRecursively(m_folderPath);
    }
}

QString WorkingFolder::folderName(const QString& filePath, const QUuid& identity)
{
    if (filePath.isEmpty())
        return identity.toString();
    QString path = filePath;
    // Backslashes become slashes before hashing, so C:\a\b.rec and C:/a/b.rec give the same digest
    // and therefore the same folder.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex();
    return identity.toString() + QLatin1Char('-') + QString::fromLatin1(digest);
}

void WorkingFolder::setFilePath(const QString& path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    const QString root = withSlash(rootFolder());
    // Only the target name is recorded here; the folder itself is moved when it is released, and
    // with no root no target is set.
    if (!root.isEmpty())
        m_renameTarget = root + folderName(path, identity());
}

bool WorkingFolder::create(const QUuid& identity, const QString& filePath)
{
    m_lastError.clear();
    const QString root = withSlash(rootFolder());
    if (root.isEmpty())
        return false;
    prune(root);
    const QString folder = root + folderName(filePath, identity);
    if (!createAndLock(folder))
        return false;
    // The members change only once the lock is held, so a failed create leaves the object as it
    // was apart from lastError.
    m_filePath = filePath;
    m_folderPath = folder;
    return true;
}

bool WorkingFolder::createAndLock(const QString& folder)
{
    bool created = false;
    // An existing directory is reused as it is; only one made by this call counts as created and
    // may be deleted again below.
    if (!QFileInfo(folder).isDir()) {
        // Cleared so that the errno read after a failed mkpath belongs to that call and not to
        // earlier code.
        errno = 0;
        if (!QDir().mkpath(folder)) {
            const int error = errno;
            m_lastError =
                tr("Unable to create working folder - error %1 (%2)").arg(error).arg(errnoText(error));
            return false;
        }
        created = true;
    }
    // Private to the user: the recording may be nobody else's business.
    if (!QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        qCDebug(lcFiles) << "Could not make" << folder << "private";
    m_lock = std::make_unique<QLockFile>(lockPathOf(folder));
    // Bounded: a live holder would otherwise block the caller for good.
    if (!m_lock->tryLock(lockWaitMs)) {
        m_lastError = tr("Failed to lock the working folder - error %1").arg(int(m_lock->error()));
        // On a lock failure a folder this call just made is deleted, so no empty, unlocked folder
        // is left behind; one that already existed is left untouched.
        m_lock.reset();
        if (created)
            deleteRecursively(folder);
        return false;
    }
    return true;
}

void WorkingFolder::prune(const QString& root)
{
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<std::pair<QDateTime, QString>> dated;
    QStringList undated;
    for (const QFileInfo& info : folders) {
        const QString folder = info.absoluteFilePath();
        // Held and kept folders are skipped entirely, so they neither count toward the limit nor
        // get removed.
        if (isHeldByLiveProcess(folder) || keepStaleFolder(folder))
            continue;
        const QDateTime stamp = folderTimestamp(folder);
        if (stamp.isNull())
            undated.append(folder);
        else
            dated.emplace_back(stamp, folder);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t oldest = 0;
    // Deletes from the oldest while at least maxStaleFolders remain: with a limit of 3 and five
    // dated folders it deletes three and keeps the newest two. A negative limit counts as zero,
    // and a failed deletion still advances the loop.
    while (dated.size() - oldest >= size_t(std::max(m_maxStaleFolders, 0))) {
        if (!deleteRecursively(dated[oldest].second))
            qCDebug(lcFiles) << "Could not prune" << dated[oldest].second;
        ++oldest;
        if (oldest == dated.size())
            break;
    }
    // A folder with no timestamp cannot be ranked, so every undated stale folder is removed
    // whatever the limit.
    for (const QString& folder : std::as_const(undated)) {
        if (!deleteRecursively(folder))
            qCDebug(lcFiles) << "Could not prune" << folder;
    }
}

bool WorkingFolder::isHeldByLiveProcess(const QString& folderPath)
{
    const QString lockPath = lockPathOf(folderPath);
    if (!QFileInfo::exists(lockPath))
        return false;
    // Read, never taken: taking the lock to test it would, for that moment, make its
    // owner's own lock attempt fail (an open of the same file in this very process too).
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QLockFile(lockPath).getLockInfo(&pid, &host, &application))
        return true; // being written, or unreadable: leave it alone
    // A pid written on another host cannot be probed here, so such a lock is treated as held.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    // Signal 0 only checks that the pid exists; EPERM means it exists under another user, which
    // still counts as live. A zero or negative pid counts as not held.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool WorkingFolder::keepStaleFolder(const QString&) const
{
    return false;
}

bool WorkingFolder::adopt(const QString& folderPath)
{
    m_lastError.clear();
    if (!QFileInfo(folderPath).isDir()) {
        m_lastError = tr("File doesn't exist");
        return false;
    }
    auto lock = std::make_unique<QLockFile>(lockPathOf(folderPath));
    // Stale time 0: only a lock whose process is gone may be taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        m_lastError = tr("Failed to lock the working folder - error %1").arg(int(lock->error()));
        return false;
    }
    // The current folder gets its usual remove, rename or keep outcome before the adopted lock
    // replaces it.
    release();
    m_lock = std::move(lock);
    // Kept absolute so that a later rename or deletion does not depend on the current directory.
    m_folderPath = QFileInfo(folderPath).absoluteFilePath();
    m_filePath.clear();
    m_renameTarget.clear();
    return true;
}

int WorkingFolder::open(const QString& filePath, ProgressReporter* progress, FolderAccess access)
{
    m_lastError.clear();
    const QString root = withSlash(rootFolder());
    if (root.isEmpty())
        return OpenFailed;
    if (!QFileInfo::exists(filePath)) {
        m_lastError = tr("File doesn't exist");
        return OpenFailed;
    }
    QFile file(filePath);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        m_lastError = tr("Error %1 (%2)").arg(error).arg(errnoText(error));
        return OpenFailed;
    }
    // The header is read before any folder is touched; its byte count is where the archive begins,
    // so a bad header fails without creating or locking anything.
    const int headerSize = readHeader(file, m_lastError);
    if (headerSize < 0 || !file.seek(headerSize))
        return OpenFailed;

    QString folder;
    if (access == FolderAccess::Private) {
        // A reader's own folder: no other reader or editor of the file is in its way.
        prune(root);
        folder = root + QStringLiteral("reader-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!createAndLock(folder))
            return OpenFailed;
    } else {
        // The same name create() and setFilePath() derive, so reopening a file finds the folder an
        // earlier session left behind.
        folder = root + folderName(filePath, identity());
        if (QFileInfo(folder).isDir()) {
            m_lock = std::make_unique<QLockFile>(lockPathOf(folder));
            // Stale time 0: only a lock whose process is gone counts as stale.
            m_lock->setStaleLockTime(0);
            if (!m_lock->tryLock(0)) {
                // Any lock error other than LockFailedError fails outright; LockFailedError means
                // a live process holds the lock.
                if (m_lock->error() != QLockFile::LockFailedError) {
                    m_lastError =
                        tr("Failed to lock the working folder - error %1").arg(int(m_lock->error()));
                    m_lock.reset();
                    return OpenFailed;
                }
                if (!mayBreakLiveLock()) {
                    m_lock.reset();
                    return LockedByLiveProcess;
                }
                // Breaking means removing the lock file and trying once more at once; another
                // process may still win that race, which ends in OpenFailed.
                m_lock->removeStaleLockFile();
                if (!m_lock->tryLock(0)) {
                    m_lastError = tr("The lock couldn't be broken.");
                    m_lock.reset();
                    return OpenFailed;
                }
            }
            // With the lock held the derived class may refuse the existing folder; its non-zero
            // code becomes the result of open, after unlocking and with no member changed.
            const int reuse = reuseExistingFolder(folder, m_lastError);
            if (reuse != 0) {
                m_lock.reset();
                return reuse;
            }
        } else {
            prune(root);
            if (!createAndLock(folder))
                return OpenFailed;
        }
    }
    m_filePath = filePath;
    m_folderPath = folder;
    m_renameTarget.clear();
    // Only a private reader's folder is removed unconditionally on release.
    m_removeOnRelease = access == FolderAccess::Private;

    FileArchive archive(progress);
    bool ok = archive.open(FileArchive::Read, &file, ArchiveFormat::TarGz, CompressionMode::Default);
    if (ok) {
        // The lock file in the folder is ours; an entry must not replace it.
        const auto accept = [this](const QString& entry) {
            return entry != lockFileName && acceptEntry(entry);
        };
        const auto check = [this](const QString& entry) { return entryCheck(entry); };
        // afterExtract runs only when every entry was unpacked; close() is always called and its
        // failure also fails the open.
        ok = archive.extractAll(folder, accept, check) && afterExtract(folder);
        ok = archive.close() && ok;
    }
    // A message a derived hook already set is kept; the archive's own error text is only the
    // fallback.
    if (!ok && m_lastError.isEmpty())
        m_lastError = tr("Failed to unpack the file: %1").arg(archive.errorString());
    file.close();
    // The folder goes with everything unpacked into it, so release() later has nothing to do.
    if (!ok)
        discardFolder();
    return ok ? Opened : OpenFailed;
}

bool WorkingFolder::save(const QString& filePath, ProgressReporter* progress)
{
    m_lastError.clear();
    QSaveFile file(filePath);
    // A full disk says so, with the folder; QSaveFile keeps only a generic code.
    const QString folder = QFileInfo(filePath).absolutePath();
    const auto diskFull = [](int error) { return error == ENOSPC || error == EDQUOT; };
    // Each errno is cleared before, and read straight after, the call it explains, since later
    // calls may overwrite it.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        m_lastError = diskFull(error) ? writeErrorText(error, folder)
                                      : tr("Error %1 (%2)").arg(error).arg(errnoText(error));
        return false;
    }
    qint64 size = 0;
    errno = 0;
    if (!writeHeader(file) || !writeContent(file, &size, progress)) {
        const int error = errno;
        // A message a derived writer set through setLastError() wins; only a device error with
        // none is turned into text here.
        if (m_lastError.isEmpty() && file.error() != QFileDevice::NoError)
            m_lastError = diskFull(error) ? writeErrorText(error, folder) : fileErrorText(file.error());
        // Discards the temporary file, leaving any existing target as it was.
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        if (file.error() == QFileDevice::RenameError)
            m_lastError = tr("Failed to save file. If it already exists, it might not be writable.");
        else if (diskFull(error))
            m_lastError = writeErrorText(error, folder);
        else
            m_lastError = fileErrorText(file.error());
        return false;
    }
    return true;
}

// With this default every folder that is neither held nor kept lands among the undated ones, so
// prune removes all of them regardless of maxStaleFolders.
QDateTime WorkingFolder::folderTimestamp(const QString&) const
{
    return QDateTime();
}

int WorkingFolder::reuseExistingFolder(const QString&, QString&)
{
    return 0;
}

bool WorkingFolder::mayBreakLiveLock() const
{
    return false;
}

bool WorkingFolder::writeHeader(QIODevice&)
{
    return true;
}

int WorkingFolder::readHeader(QIODevice&, QString&)
{
    return 0;
}

bool WorkingFolder::afterExtract(const QString&)
{
    return true;
}

// With this default save() always fails after discarding its temporary file, and sets a message
// only if the device reported an error.
bool WorkingFolder::writeContent(QIODevice&, qint64*, ProgressReporter*)
{
    return false;
}

bool WorkingFolder::acceptEntry(const QString&) const
{
    return true;
}

std::unique_ptr<ArchiveEntryCheck> WorkingFolder::entryCheck(const QString&) const
{
    return nullptr;
}
