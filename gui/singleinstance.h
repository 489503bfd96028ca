#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Keeps a second copy of the program from running for the same user, and lets a second
// start hand a file to the copy that runs. A per-user lock file in the runtime folder,
// rather than shared memory, because a lock left by a crashed process is taken over while
// a leftover memory segment would refuse every later start. The holder listens on a local
// socket beside the lock that only processes of the same user may use. GUI thread only.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Takes the lock named after key and, when it got it, listens for files handed over;
    // the lock is held until destruction.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Whether this process holds the lock, i.e. is the only instance.
    bool isAttached() const { return m_attached; }

    // The lock file and the socket used for key.
    static QString lockPath(const QString& key);
    static QString socketPath(const QString& key);

    // A second start, on its own thread: hands filePath (made absolute) to the instance
    // holding key. True once that instance confirmed it; false when none answered in time.
    static bool handOver(const QString& key, const QString& filePath, int timeoutMs = 5000);

Q_SIGNALS:
    // Another start of the program handed over this absolute path.
    void fileHandedOver(const QString& path);

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_attached = false;
};
