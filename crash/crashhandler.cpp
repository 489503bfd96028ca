/*
 * Installs the process-wide crash signal handlers and fills the static crash state they read: the
 * dump path, the monitor socket, the answer timeout and the CPU count. install() also gives the
 * calling thread an alternate signal stack when it has none and saves each previous disposition,
 * which the destructor and the handler restore; the returned object owns the stack mapping and
 * undoes the installation when destroyed.
 */
#include "crashhandler.h"

#include "crashstate.h"
#include "logging.h"

#include <QThread>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

bool handlerInstalled = false;
constexpr size_t altStackBytes = 256 * 1024;

} // namespace

std::unique_ptr<CrashHandler> CrashHandler::install(const QString& dumpPath, int monitorFd)
{
    if (handlerInstalled) {
        // The socket is the callee's from the moment it is passed, so it is closed even when
        // installation is refused.
        if (monitorFd >= 0)
            ::close(monitorFd);
        return nullptr;
    }
    std::unique_ptr<CrashHandler> handler(new CrashHandler);
    handler->m_dumpPath = dumpPath;
    handler->m_hasMonitor = monitorFd >= 0;

    crashstate::State& state = crashstate::state;
    const QByteArray path = dumpPath.toUtf8();
    std::memset(state.dumpPath, 0, sizeof(state.dumpPath));
    // Copied only when it fits with a terminating zero byte to spare; a longer path leaves the
    // buffer all zeros.
    if (path.size() < crashstate::pathCapacity)
        std::memcpy(state.dumpPath, path.constData(), size_t(path.size()));
    state.monitorFd = monitorFd;
    state.answerTimeoutMs = 3000;
    state.cpuCount = qMax(1, QThread::idealThreadCount());
    // Reset so the first crash after installing can claim the dump.
    crashstate::crashingThread.store(0);
    crashstate::crashHandled.store(0);

    // A stack overflow leaves no room on the thread's own stack for the handler.
    stack_t current;
    // An alternate stack the thread already has is kept; only when none is set is one mapped here,
    // and only that one is recorded for unmapping.
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        void* memory =
            mmap(nullptr, altStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            stack_t stack;
            stack.ss_sp = memory;
            stack.ss_size = altStackBytes;
            stack.ss_flags = 0;
            if (sigaltstack(&stack, nullptr) == 0) {
                handler->m_altStack = memory;
                handler->m_altStackSize = altStackBytes;
            } else {
                munmap(memory, altStackBytes);
            }
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = crashstate::quorvelCrashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // All handled signals are blocked while the handler runs, not just the one being handled.
    for (int signo : crashstate::handledSignals)
        sigaddset(&action.sa_mask, signo);
    for (int i = 0; i < crashstate::signalCount; ++i) {
        if (sigaction(crashstate::handledSignals[i], &action, &state.previous[i]) != 0) {
            qCWarning(lcCrash) << "Cannot install the crash handler for signal"
                               << crashstate::handledSignals[i];
            // Where a handler could not be set, the saved disposition becomes the default action,
            // so restoring it later puts that back.
            sigemptyset(&state.previous[i].sa_mask);
            state.previous[i].sa_handler = SIG_DFL;
            state.previous[i].sa_flags = 0;
        }
    }
    handlerInstalled = true;
    return handler;
}

CrashHandler::~CrashHandler()
{
    crashstate::State& state = crashstate::state;
    for (int i = 0; i < crashstate::signalCount; ++i)
        sigaction(crashstate::handledSignals[i], &state.previous[i], nullptr);
    if (state.monitorFd >= 0) {
        ::close(state.monitorFd);
        state.monitorFd = -1;
    }
    // Disabled before unmapping, so no signal is delivered onto memory that is already gone.
    if (m_altStack) {
        stack_t disable;
        std::memset(&disable, 0, sizeof(disable));
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        munmap(m_altStack, m_altStackSize);
    }
    handlerInstalled = false;
}
