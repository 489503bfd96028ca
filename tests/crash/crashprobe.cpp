// A program that starts the crash services like the recorder does and then crashes on
// request, so tests can inspect the dump and the hand-off to the monitor.
//   quorvel_crashprobe run|segv|abort|thread

#include "quorvelcrashservices.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <thread>

__attribute__((noinline)) void crashProbeSegv()
{
    volatile int* volatile target = nullptr;
    *target = 42;
}

__attribute__((noinline)) void crashProbeAbort()
{
    std::abort();
}

__attribute__((noinline)) void crashProbeOnThread()
{
    volatile int* volatile target = nullptr;
    *target = 7;
}

int main(int argc, char** argv)
{
    // The tests look at our dump, not at the system's core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const char* mode = argc > 1 ? argv[1] : "";

    QuorvelCrashServices services;
    services.locateMonitor(argv, QStringLiteral("nerrit"));
    services.serverKey = QStringLiteral("QuorvelCrashServices");
    services.startCrashServices();

    int result = 0;
    {
        QCoreApplication app(argc, argv);
        QuorvelCrashServices::fillSharedClientInfo();
        for (int i = 0; i < 150; ++i)
            qInfo("probe line %d", i);
        if (std::strcmp(mode, "segv") == 0) {
            crashProbeSegv();
        } else if (std::strcmp(mode, "abort") == 0) {
            crashProbeAbort();
        } else if (std::strcmp(mode, "thread") == 0) {
            std::thread crashing(crashProbeOnThread);
            crashing.join();
        } else if (std::strcmp(mode, "run") != 0) {
            result = 2;
        }
    }
    services.stopCrashServices();
    return result;
}
