#include "singleinstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& key) : m_lock(std::make_unique<QLockFile>(lockPath(key)))
{
    // Stale time 0: a lock counts as stale only when its process is gone, never by age,
    // so a long-running first instance is not taken over.
    m_lock->setStaleLockTime(0);
    m_attached = m_lock->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath(const QString& key)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QString name = key;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}
