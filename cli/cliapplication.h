#pragma once

#include "dmxtypes.h"

#include <QCoreApplication>
#include <QDateTime>

// Receives the session events that the capture threads post, on the main thread.
class SessionHandler
{
public:
    virtual ~SessionHandler() = default;

    virtual void recordingStarted(const QDateTime& startTime) = 0;
    virtual void universeDataReceived(const bitvector& universes) = 0;
    virtual void triggerValueReceived(quint32 universe, quint32 value) = 0;
    virtual void recordingStopped(bool maxLengthReached) = 0;
    virtual void failedToOpenFile() = 0;
    virtual void failedToStartProtocol() = 0;
};

// The command-line program's application object. The capture threads post the session
// events here, as they do to the recorder's; event() hands them to the handler. Main
// thread only.
class CliApplication : public QCoreApplication
{
    Q_OBJECT
public:
    CliApplication(int& argc, char** argv);

    // Not owned; null drops the session events.
    void setSessionHandler(SessionHandler* handler) { m_handler = handler; }

    bool event(QEvent* event) override;

    // The organisation and application names, shared with the recorder so that both
    // find the same settings and working folders.
    static void setNames();

private:
    SessionHandler* m_handler = nullptr;
};
