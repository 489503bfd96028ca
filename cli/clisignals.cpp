/*
 * Turns SIGINT and SIGTERM into a Qt signal through a self-pipe. The handler writes one byte into
 * a non-blocking pipe, a QSocketNotifier on the read end wakes the main thread, and readPipe
 * drains the pipe and emits stopRequested. The pipe and the stage are globals shared by the
 * handler and the watcher, so the constructor resets them before installing handlers, and the
 * destructor restores the default handlers before closing the pipe.
 */
#include "clisignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
// 0: the next signal asks for a stop; 1: stopping or saving, signals only print the notice.
std::atomic<int> g_stage{0};
std::atomic<bool> g_quiet{false};
constexpr char kSavingNotice[] = "Saving the recording; please wait.\n";

static_assert(std::atomic<int>::is_always_lock_free, "signal handler needs lock-free atomics");

// Runs on whichever thread the kernel picks: only async-signal-safe calls.
extern "C" void onStopSignal(int)
{
    const int savedErrno = errno;
    // exchange lets only the first signal since the reset write to the pipe, even when two arrive
    // on different threads at once; every later one, or any after setStopping, only prints the
    // notice.
    if (g_stage.exchange(1) == 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    } else if (!g_quiet.load()) {
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kSavingNotice, sizeof kSavingNotice - 1);
    }
    // write may change errno, and the interrupted code may be about to read it.
    errno = savedErrno;
}
} // namespace

SignalWatcher::SignalWatcher(bool quiet, QObject* parent) : QObject(parent)
{
    g_stage.store(0);
    g_quiet.store(quiet);
    // Non-blocking, so a full pipe cannot block the handler and readPipe's loop ends when the pipe
    // is empty. On failure no handler is installed and isInstalled stays false.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::readPipe);
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    m_installed = ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0;
}

SignalWatcher::~SignalWatcher()
{
    // Defaults go back before the pipe closes, so no handler can write to a closed descriptor.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        if (fd != -1)
            ::close(fd);
        fd = -1;
    }
}

void SignalWatcher::setStopping()
{
    g_stage.store(1);
}

void SignalWatcher::readPipe()
{
    char buffer[16];
    bool any = false;
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0)
        any = true;
    if (any)
        Q_EMIT stopRequested();
}
