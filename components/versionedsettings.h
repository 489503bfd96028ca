#pragma once

#include "versionnumber.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// The one settings store of the process, over the platform's native per-user
// settings. Every key lives in a group named after the running version in dotted
// form ("1.0.2/File/RecentFile1"); with no version a key stands alone. On first read
// a version takes over a value that an older version stored, walking older groups
// newest first until one says it does not inherit ("InheritsOlderVersions" false).
// GUI thread only.
class VersionedSettings : public QObject
{
    Q_OBJECT
public:
    // A store only read never writes: with a file-based format every write rewrites the
    // whole file, losing the values of types the writing program cannot load.
    enum class Access
    {
        ReadWrite,
        ReadOnly,
    };

    struct OlderVersion
    {
        VersionNumber version;
        QString group;
        bool inherits = true;
    };

    // The process-wide store, created on first call with VersionNumber::current()
    // and never destroyed.
    static VersionedSettings& instance();

    // A store for the given version over the native user settings of the
    // application's organisation and application names. The process uses
    // instance(); tests and tools may build their own.
    explicit VersionedSettings(const VersionNumber& version, QObject* parent = nullptr);
    // The same over an explicit settings file.
    VersionedSettings(const VersionNumber& version, const QString& fileName, QSettings::Format format,
                      QObject* parent = nullptr);
    // The same over a given store; a read-only one neither clears a version, nor copies
    // an older version's value, nor takes setValue or remove.
    VersionedSettings(const VersionNumber& version, std::unique_ptr<QSettings> store, Access access,
                      QObject* parent = nullptr);
    ~VersionedSettings() override;

    QVariant value(const QString& key, const QVariant& def = {}, bool inherit = true);
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key, bool alsoOlderVersions = false);
    // Present in the running version's group (no inheritance).
    bool contains(const QString& key) const;

    VersionNumber version() const { return m_version; }
    // Dotted version text; empty when there is no version.
    QString versionGroup() const { return m_versionGroup; }
    // Newest first.
    const QVector<OlderVersion>& olderVersions() const { return m_olderVersions; }
    // False once the running version's group says it does not inherit (after a clear).
    bool inheritsOlderVersions() const { return m_inherits; }

    // Writes pending changes to permanent storage and reloads changes made elsewhere.
    void sync();
    QString fileName() const;
    QSettings::Status status() const;

    static const QString kClearSettingsOnStartupKey; // "ClearSettingsOnStartup"
    static const QString kInheritsOlderVersionsKey;  // "InheritsOlderVersions"

private:
    void start();
    QString fullKey(const QString& group, const QString& key) const;

    std::unique_ptr<QSettings> m_store;
    VersionNumber m_version;
    QString m_versionGroup;
    QVector<OlderVersion> m_olderVersions;
    bool m_inherits = true;
    Access m_access = Access::ReadWrite;
};
