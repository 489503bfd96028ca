/*
 * Keeps each setting under a group named for the running version and lets a missing value fall
 * back to older versions' groups. Each constructor hands its store to start(), which lists the
 * older version groups newest first with their inherit flags, applies a pending clear of the
 * running version, and reads the running version's own inherit flag. value() looks in the running
 * group, then walks the older list until a value turns up or a group refuses inheritance, copying
 * a found value forward when writable. setValue and remove only act on ReadWrite stores.
 */
#include "versionedsettings.h"

#include "logging.h"

#include <QCoreApplication>

#include <algorithm>

const QString VersionedSettings::kClearSettingsOnStartupKey = QStringLiteral("ClearSettingsOnStartup");
const QString VersionedSettings::kInheritsOlderVersionsKey = QStringLiteral("InheritsOlderVersions");

namespace {

QString nameOr(const QString& name, const char* fallback)
{
    return name.isEmpty() ? QString::fromLatin1(fallback) : name;
}

} // namespace

VersionedSettings& VersionedSettings::instance()
{
    // Deliberately leaked: values are written as they change, and other objects that
    // outlive static destruction may still read settings.
    static VersionedSettings* const store = new VersionedSettings(VersionNumber::current());
    return *store;
}

VersionedSettings::VersionedSettings(const VersionNumber& version, QObject* parent)
    : QObject(parent),
      // Start-up sets the names; the fallbacks keep a tool that did not from
      // scattering settings under Qt's "Unknown Organization".
      m_store(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                          nameOr(QCoreApplication::organizationName(), "Tavrin"),
                                          nameOr(QCoreApplication::applicationName(), "Quorvel"))),
      m_version(version)
{
    start();
}

VersionedSettings::VersionedSettings(const VersionNumber& version, const QString& fileName,
                                     QSettings::Format format, QObject* parent)
    : QObject(parent), m_store(std::make_unique<QSettings>(fileName, format)), m_version(version)
{
    start();
}

VersionedSettings::VersionedSettings(const VersionNumber& version, std::unique_ptr<QSettings> store,
                                     Access access, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_version(version), m_access(access)
{
    start();
}

VersionedSettings::~VersionedSettings() = default;

void VersionedSettings::start()
{
    // A null version leaves the group empty, so fullKey returns bare keys, and start skips both
    // the older-version scan and the clear.
    m_versionGroup = m_version.isNull() ? QString() : m_version.toString(true);

    m_olderVersions.clear();
    if (!m_version.isNull()) {
        for (const QString& group : m_store->childGroups()) {
            const VersionNumber v = VersionNumber::parse(group);
            // Only top-level groups that parse as a version strictly below the running one are
            // listed: groups such as "File" parse to null, and the running version's own group or
            // newer ones are not below it.
            if (v.isNull() || !(v < m_version))
                continue;
            const QVariant inherits = m_store->value(group % QLatin1Char('/') % kInheritsOlderVersionsKey);
            // A group without its own InheritsOlderVersions value is treated as inheriting.
            const OlderVersion entry{v, group, inherits.isValid() ? inherits.toBool() : true};
            // One entry per version; of "1.0" and "1.0.0" the dotted form wins.
            auto same = std::find_if(m_olderVersions.begin(), m_olderVersions.end(),
                                     [&](const OlderVersion& o) { return o.version == v; });
            // A release prints as three numbers in dotted form, so a "1.0.0" group replaces an
            // earlier "1.0" entry, while "1.0" found after "1.0.0" is ignored.
            if (same == m_olderVersions.end())
                m_olderVersions.append(entry);
            else if (group == v.toString(true))
                *same = entry;
        }
        // The comparator is reversed so the highest older version comes first; value() relies on
        // this to reach the nearest older version before the rest.
        std::sort(m_olderVersions.begin(), m_olderVersions.end(),
                  [](const OlderVersion& a, const OlderVersion& b) { return b.version < a.version; });

        // The clear happens once: after dropping the whole group it stores the clear flag as
        // false, and stores InheritsOlderVersions as false so the emptied group is not refilled
        // from older versions on later reads.
        if (m_access == Access::ReadWrite &&
            m_store->value(fullKey(m_versionGroup, kClearSettingsOnStartupKey)).toBool()) {
            qCInfo(lcSettings) << "Clearing the settings of version" << m_versionGroup;
            m_store->remove(m_versionGroup);
            m_store->setValue(fullKey(m_versionGroup, kClearSettingsOnStartupKey), false);
            m_store->setValue(fullKey(m_versionGroup, kInheritsOlderVersionsKey), false);
        }
        // The running version's own flag decides whether older groups are read at all.
        const QVariant inherits = m_store->value(fullKey(m_versionGroup, kInheritsOlderVersionsKey));
        // Read after a possible clear, so a version cleared just now starts with m_inherits false.
        m_inherits = inherits.isValid() ? inherits.toBool() : true;
    }
    if (m_store->status() != QSettings::NoError)
        qCWarning(lcSettings) << "Settings store" << m_store->fileName() << "could not be read";
}

QString VersionedSettings::fullKey(const QString& group, const QString& key) const
{
    return group.isEmpty() ? key : group % QLatin1Char('/') % key;
}

QVariant VersionedSettings::value(const QString& key, const QVariant& def, bool inherit)
{
    const QString own = fullKey(m_versionGroup, key);
    QVariant v = m_store->value(own);
    // With inherit false, or a running group that refuses inheritance, only the running group is
    // consulted.
    if (!v.isValid() && inherit && m_inherits) {
        for (const OlderVersion& older : qAsConst(m_olderVersions)) {
            const QVariant found = m_store->value(fullKey(older.group, key));
            if (found.isValid()) {
                // Take the value over so this version keeps it even if the old group goes.
                if (m_access == Access::ReadWrite)
                    m_store->setValue(own, found);
                v = found;
                break;
            }
            // The walk still looks in a refusing group before stopping: with 1.2 (inherits false)
            // and 1.1 listed, a key stored only in 1.1 is not found from 1.3.
            if (!older.inherits)
                break;
        }
    }
    // def is returned when no group had a valid value; it is never written to the store.
    return v.isValid() ? v : def;
}

void VersionedSettings::setValue(const QString& key, const QVariant& value)
{
    if (m_access == Access::ReadOnly) {
        qCWarning(lcSettings) << "Not writing" << key << "to the read-only store" << m_store->fileName();
        return;
    }
    m_store->setValue(fullKey(m_versionGroup, key), value);
}

void VersionedSettings::remove(const QString& key, bool alsoOlderVersions)
{
    if (m_access == Access::ReadOnly) {
        qCWarning(lcSettings) << "Not removing" << key << "from the read-only store" << m_store->fileName();
        return;
    }
    m_store->remove(fullKey(m_versionGroup, key));
    // Clearing the key from every listed older group as well keeps a later value() from inheriting
    // it back.
    if (alsoOlderVersions) {
        for (const OlderVersion& older : qAsConst(m_olderVersions))
            m_store->remove(fullKey(older.group, key));
    }
}

bool VersionedSettings::contains(const QString& key) const
{
    // Only the running group is checked, so a key that value() would inherit reports false here.
    return m_store->contains(fullKey(m_versionGroup, key));
}

void VersionedSettings::sync()
{
    m_store->sync();
}

QString VersionedSettings::fileName() const
{
    return m_store->fileName();
}

QSettings::Status VersionedSettings::status() const
{
    return m_store->status();
}
