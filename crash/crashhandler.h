#pragma once

#include <QString>

#include <memory>

// The installed crash handler: signal handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT and SIGTRAP on an alternate signal stack. On the first crash it writes a
// minidump to dumpPath, tells the monitor (when connected) and ends the process with
// the same signal. Only one handler exists at a time.
class CrashHandler
{
public:
    // Main thread. monitorFd is a connected socket to the crash monitor, or -1; the
    // handler owns it from here on. Null when a handler is already installed.
    static std::unique_ptr<CrashHandler> install(const QString& dumpPath, int monitorFd);
    // Main thread: puts the previous handlers back and closes the monitor connection.
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    QString dumpPath() const { return m_dumpPath; }
    bool hasMonitor() const { return m_hasMonitor; }

private:
    CrashHandler() = default;

    QString m_dumpPath;
    bool m_hasMonitor = false;
    void* m_altStack = nullptr;
    size_t m_altStackSize = 0;
};
