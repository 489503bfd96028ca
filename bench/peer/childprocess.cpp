/*
 * Starts child programs with fork and exec, waits for them, and reads their resource use through
 * wait4. spawn points standard input at /dev/null and standard output and error at files or a
 * pipe. run reads the pipe to end-of-file before waitExit reaps the child. waitExit polls every 20
 * ms and kills the child with SIGKILL once the timeout passes.
 */
#include "childprocess.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ChildProcess {

pid_t spawn(const QStringList& args, const QString& outPath, const QString& errPath, int* outPipe)
{
    // storage keeps the byte arrays alive, so the pointers in argv stay valid through execvp.
    std::vector<QByteArray> storage;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray out = outPath.toLocal8Bit(), err = errPath.toLocal8Bit();
    int fds[2] = {-1, -1};
    // O_CLOEXEC closes both pipe ends in the new program, but the dup2 copy on descriptor 1
    // survives because dup2 does not carry the flag over.
    if (outPipe && ::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        if (outPipe)
            ::dup2(fds[1], 1);
        else if (!out.isEmpty())
            ::dup2(::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        if (!err.isEmpty())
            ::dup2(::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (outPipe) {
        ::close(fds[1]);
        if (pid < 0)
            ::close(fds[0]);
        else
            *outPipe = fds[0];
    }
    return pid;
}

int waitExit(pid_t pid, int timeoutMs, rusage* usage)
{
    rusage ru{};
    int status = 0;
    // waited counts 20 ms sleeps only, so a timeoutMs of 30000 allows about 1500 polls.
    for (int waited = 0;; waited += 20) {
        const pid_t r = ::wait4(pid, &status, WNOHANG, &ru);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        if (waited >= timeoutMs) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &ru);
            std::fprintf(stderr, "process %d did not end in time; killed\n", int(pid));
            break;
        }
        QThread::msleep(20);
    }
    if (usage)
        *usage = ru;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isRunning(pid_t pid)
{
    int status = 0;
    // When the child has ended, this call reaps it.
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

int run(const QStringList& args, QByteArray* output, int timeoutMs)
{
    int fd = -1;
    const pid_t pid = spawn(args, QString(), QStringLiteral("/dev/null"), &fd);
    if (pid < 0)
        return -1;
    QByteArray text;
    char buffer[4096];
    ssize_t n;
    // On EINTR, max sets the append length to 0 before the read is retried.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        text.append(buffer, int(std::max<ssize_t>(n, 0)));
    ::close(fd);
    if (output)
        *output = text;
    return waitExit(pid, timeoutMs);
}

double cpuSeconds(const rusage& usage)
{
    // The microseconds are summed before dividing, so 0.6 s of user time plus 0.5 s of system time
    // gives 1.1, not a value capped below one second.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace ChildProcess
