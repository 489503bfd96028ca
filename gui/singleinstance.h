#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Keeps a second copy of the program from running for the same user. A per-user lock
// file in the runtime folder, rather than shared memory, because a lock left by a
// crashed process is taken over while a leftover memory segment would refuse every
// later start. GUI thread only.
class SingleInstance
{
public:
    // Takes the lock named after key; the lock is held until destruction.
    explicit SingleInstance(const QString& key);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether this process holds the lock, i.e. is the only instance.
    bool isAttached() const { return m_attached; }

    // The lock file used for key.
    static QString lockPath(const QString& key);

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_attached = false;
};
