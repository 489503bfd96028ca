#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal on the main thread through a self-pipe. The
// first signal asks for a stop; once stopping has begun (by a signal or by the recording's
// own end) further signals only print that the recording is being saved, so a second
// Ctrl+C cannot cut a save short. One watcher at a time; constructed and destroyed on the
// main thread.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(bool quiet, QObject* parent = nullptr);
    // Restores the default handlers.
    ~SignalWatcher() override;

    bool isInstalled() const { return m_installed; }
    // Main thread: from now on signals only print the saving notice.
    void setStopping();

Q_SIGNALS:
    // The first SIGINT or SIGTERM arrived.
    void stopRequested();

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
