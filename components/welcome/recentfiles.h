#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>

class VersionedSettings;

// Recently used files, most recent first, at most maxCount of them. GUI thread only.
class RecentFiles : public QObject
{
    Q_OBJECT
public:
    explicit RecentFiles(int maxCount = 5, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                         QObject* parent = nullptr);
    ~RecentFiles() override;

    const QStringList& paths() const { return m_paths; }
    int count() const { return m_paths.size(); }
    bool isEmpty() const { return m_paths.isEmpty(); }
    int maxCount() const { return m_maxCount; }
    Qt::CaseSensitivity caseSensitivity() const { return m_caseSensitivity; }

    // The canonical path of an existing file, otherwise the cleaned path.
    static QString normalisedPath(const QString& path);

public slots:
    // Puts the path first (moving it when present); false only for an empty path.
    virtual bool add(const QString& path);
    virtual bool remove(const QString& path);
    virtual void clear();

signals:
    void changed();
    void triggered(const QString& path);

protected:
    int indexOf(const QString& path) const;

    QStringList m_paths;
    int m_maxCount;
    Qt::CaseSensitivity m_caseSensitivity;
};

// Recent files kept in the versioned settings as baseKey + 1 .. baseKey + maxCount.
class PersistentRecentFiles : public RecentFiles
{
    Q_OBJECT
public:
    PersistentRecentFiles(const QString& baseKey, int maxCount, Qt::CaseSensitivity cs,
                          VersionedSettings& settings, QObject* parent = nullptr);
    // Over the process-wide settings store.
    PersistentRecentFiles(const QString& baseKey, int maxCount, Qt::CaseSensitivity cs,
                          QObject* parent = nullptr);

    static const QString kDefaultBaseKey; // "File/RecentFile"

    QString baseKey() const { return m_baseKey; }

    // Reads the stored list; entries that no longer name a file are dropped.
    void load();
    void save();

public slots:
    bool add(const QString& path) override;
    bool remove(const QString& path) override;
    void clear() override;

private:
    QString m_baseKey;
    VersionedSettings* m_settings;
};

// The recent files as a list; an empty list can show one "browse" row instead.
class RecentFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        PathRole = Qt::UserRole + 1,
        AttachedNumberRole = Qt::UserRole + 2, // first row only
    };

    static const QString kBrowseIconPath; // ":/icons/32x32/open_project.png"

    explicit RecentFilesModel(RecentFiles* files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    bool showBrowseEntry() const { return m_showBrowseEntry; }
    void setShowBrowseEntry(bool show);
    bool isBrowseRow(const QModelIndex& index) const;
    uint attachedNumber() const { return m_attachedNumber; }

    // The browse row's decoration (a QIcon); set by the widgets layer, since this
    // model stays free of QtGui.
    void setBrowseIcon(const QVariant& icon) { m_browseIcon = icon; }

private:
    bool browseRowShown() const;

    QPointer<RecentFiles> m_files;
    uint m_attachedNumber = 0;
    bool m_showBrowseEntry = true;
    QVariant m_browseIcon;
};
