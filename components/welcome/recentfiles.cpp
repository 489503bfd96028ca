/*
 * Holds a most-recent-first list of file paths, optionally stored in the versioned settings, and
 * presents it as a list model. RecentFiles normalises paths, matches them with the chosen case
 * sensitivity and emits changed on edits; PersistentRecentFiles rewrites the numbered settings
 * keys after each add, remove or clear, and load reads them back. RecentFilesModel resets itself
 * on changed and, when enabled, shows one browse row in place of an empty list. Nothing reads the
 * settings on construction; load must be called.
 */
#include "recentfiles.h"

#include "logging.h"
#include "versionedsettings.h"

#include <QDir>
#include <QFileInfo>

RecentFiles::RecentFiles(int maxCount, Qt::CaseSensitivity cs, QObject* parent)
    : QObject(parent), m_maxCount(qMax(1, maxCount)), m_caseSensitivity(cs)
{
}

RecentFiles::~RecentFiles() = default;

QString RecentFiles::normalisedPath(const QString& path)
{
    const QFileInfo info(path);
    // canonicalFilePath resolves links and is empty when it cannot be found; a path that does not
    // exist is only cleaned, so "a/./b/../c" becomes "a/c".
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    return QDir::cleanPath(path);
}

int RecentFiles::indexOf(const QString& path) const
{
    for (int i = 0; i < m_paths.size(); ++i) {
        // Compares whole strings with the chosen case sensitivity and no normalising, so callers
        // pass paths already normalised.
        if (m_paths.at(i).compare(path, m_caseSensitivity) == 0)
            return i;
    }
    return -1;
}

bool RecentFiles::add(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString normalised = normalisedPath(path);
    const int index = indexOf(normalised);
    // Re-adding moves an entry instead of duplicating it; trimming after the prepend drops the
    // oldest: with maxCount 3, [b, c, d] plus a gives [a, b, c].
    if (index >= 0)
        m_paths.removeAt(index);
    m_paths.prepend(normalised);
    while (m_paths.size() > m_maxCount)
        m_paths.removeLast();
    // Emitted even when the path was already first and nothing moved.
    emit changed();
    return true;
}

bool RecentFiles::remove(const QString& path)
{
    int index = indexOf(normalisedPath(path));
    // An entry kept in another spelling (read back from settings, or a file that
    // became a link since) is still removed when named exactly.
    if (index < 0 && !path.isEmpty())
        index = indexOf(path);
    if (index < 0)
        return false;
    m_paths.removeAt(index);
    emit changed();
    return true;
}

void RecentFiles::clear()
{
    // An empty list emits nothing.
    if (m_paths.isEmpty())
        return;
    m_paths.clear();
    emit changed();
}

const QString PersistentRecentFiles::kDefaultBaseKey = QStringLiteral("File/RecentFile");

PersistentRecentFiles::PersistentRecentFiles(const QString& baseKey, int maxCount, Qt::CaseSensitivity cs,
                                             VersionedSettings& settings, QObject* parent)
    : RecentFiles(maxCount, cs, parent), m_baseKey(baseKey), m_settings(&settings)
{
}

PersistentRecentFiles::PersistentRecentFiles(const QString& baseKey, int maxCount, Qt::CaseSensitivity cs,
                                             QObject* parent)
    : PersistentRecentFiles(baseKey, maxCount, cs, VersionedSettings::instance(), parent)
{
}

void PersistentRecentFiles::load()
{
    m_paths.clear();
    // Only keys 1..maxCount are read; a value that is not a string, is empty, no longer names a
    // regular file, or repeats an earlier one is skipped, so gaps close up. Reading through
    // value() may copy an older version's entry into the running version's group.
    for (int n = 1; n <= m_maxCount; ++n) {
        const QVariant v = m_settings->value(m_baseKey + QString::number(n));
        if (v.userType() != QMetaType::QString)
            continue;
        const QString path = v.toString();
        if (path.isEmpty() || !QFileInfo(path).isFile() || indexOf(path) >= 0)
            continue;
        m_paths.append(path);
    }
    emit changed();
}

void PersistentRecentFiles::save()
{
    // Slots are rewritten from 1 in list order; shrinking from 5 entries to 2 leaves keys 3 to 5
    // to the removal below.
    for (int n = 1; n <= m_paths.size(); ++n)
        m_settings->setValue(m_baseKey + QString::number(n), m_paths.at(n - 1));
    // Older versions lose theirs too, or reading would inherit them back.
    for (int n = m_paths.size() + 1; n <= m_maxCount; ++n)
        m_settings->remove(m_baseKey + QString::number(n), true);
}

bool PersistentRecentFiles::add(const QString& path)
{
    if (!RecentFiles::add(path))
        return false;
    save();
    return true;
}

bool PersistentRecentFiles::remove(const QString& path)
{
    if (!RecentFiles::remove(path))
        return false;
    save();
    return true;
}

void PersistentRecentFiles::clear()
{
    // save runs even when the list was already empty and no signal came, so stored keys are still
    // removed.
    RecentFiles::clear();
    save();
}

const QString RecentFilesModel::kBrowseIconPath = QStringLiteral(":/icons/32x32/open_project.png");

RecentFilesModel::RecentFilesModel(RecentFiles* files, QObject* parent)
    : QAbstractListModel(parent), m_files(files)
{
    if (files) {
        // Every change resets the whole model instead of emitting row-level signals.
        connect(files, &RecentFiles::changed, this, [this] {
            beginResetModel();
            endResetModel();
        });
        // The QPointer is null once the list is gone; the reset makes views re-query, and rowCount
        // then treats the list as empty.
        connect(files, &QObject::destroyed, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
}

bool RecentFilesModel::browseRowShown() const
{
    return m_showBrowseEntry && (!m_files || m_files->isEmpty());
}

bool RecentFilesModel::isBrowseRow(const QModelIndex& index) const
{
    return index.isValid() && index.row() == 0 && browseRowShown();
}

int RecentFilesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const int count = m_files ? m_files->count() : 0;
    // The browse row is only shown when count is 0, so this yields exactly one row.
    return browseRowShown() ? qMax(1, count) : count;
}

QVariant RecentFilesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const bool browse = isBrowseRow(index);
    // checkIndex has bounded the row by rowCount, so at() is in range for every row that is not
    // the browse row.
    const QString path = browse ? QString() : m_files->paths().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return browse ? tr("Browse for an existing file...") : QFileInfo(path).fileName();
    case Qt::DecorationRole:
        return browse ? m_browseIcon : QVariant();
    case PathRole:
        return path;
    case AttachedNumberRole:
        // Only row 0 carries the number, and 0 means none.
        if (index.row() == 0 && m_attachedNumber != 0)
            return m_attachedNumber;
        return {};
    default:
        return {};
    }
}

bool RecentFilesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != AttachedNumberRole)
        return QAbstractListModel::setData(index, value, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.row() != 0)
        return false;
    // A value that does not convert gives 0, which clears the number.
    m_attachedNumber = value.toUInt();
    emit dataChanged(index, index, {AttachedNumberRole});
    return true;
}

bool RecentFilesModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || !m_files || row < 0 || count <= 0 || row >= m_files->count() ||
        count > m_files->count() - row)
        return false;
    // The paths are copied first because each removal shifts the rows that follow.
    const QStringList doomed = m_files->paths().mid(row, count);
    // Emptying the list brings the browse row back: that is no plain removal.
    const bool reset = m_showBrowseEntry && count == m_files->count();
    if (reset)
        beginResetModel();
    else
        beginRemoveRows(QModelIndex(), row, row + count - 1);
    {
        // Blocking the list's signals keeps its changed from firing the reset lambda inside
        // beginRemoveRows/endRemoveRows; remove is virtual, so a persistent list still saves after
        // each path.
        const QSignalBlocker blocker(m_files.data());
        for (const QString& path : doomed)
            m_files->remove(path);
    }
    if (reset)
        endResetModel();
    else
        endRemoveRows();
    return true;
}

void RecentFilesModel::setShowBrowseEntry(bool show)
{
    if (show == m_showBrowseEntry)
        return;
    // The row count only changes with the flag when the list is empty; otherwise no reset is
    // needed.
    const bool empty = !m_files || m_files->isEmpty();
    if (empty)
        beginResetModel();
    m_showBrowseEntry = show;
    if (empty)
        endResetModel();
}
