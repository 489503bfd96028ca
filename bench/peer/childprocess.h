#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <sys/types.h>

// Child processes of the benchmarks, started with fork and exec rather than QProcess:
// a recorder's or player's CPU time comes from wait4. "ip netns exec", setpriv and env
// all exec in place, so the pid is the final program's. Called on the main thread only.
namespace ChildProcess {

// Starts args[0] with standard input from /dev/null; standard output to outPath or, with
// outPipe, to a pipe whose read end is returned there; standard error to errPath. Empty
// paths inherit the benchmark's own. -1 when fork fails.
pid_t spawn(const QStringList& args, const QString& outPath, const QString& errPath, int* outPipe = nullptr);

// Waits for the child; kills it after the timeout. Exit code, or -1 when it did not exit
// normally. usage receives the child's own resource use.
int waitExit(pid_t pid, int timeoutMs, rusage* usage = nullptr);

bool isRunning(pid_t pid);

// Runs a command to its end; its standard output goes to output. The exit code.
int run(const QStringList& args, QByteArray* output = nullptr, int timeoutMs = 30000);

// User plus system time.
double cpuSeconds(const rusage& usage);

bool writeFile(const QString& path, const QByteArray& text);

} // namespace ChildProcess
