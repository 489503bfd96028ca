#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class CrashHandler;

// Prepares the recorder for its own crash: publishes SharedClientInfo, starts the crash
// monitor and installs the crash handler. Everything here runs on the main thread,
// from before the application object is built until after it is destroyed.
class QuorvelCrashServices
{
public:
    QString monitorFolder;
    QString monitorProgram;
    QString serverKey;
    std::unique_ptr<CrashHandler> handler;

    QuorvelCrashServices();
    ~QuorvelCrashServices();
    QuorvelCrashServices(const QuorvelCrashServices&) = delete;
    QuorvelCrashServices& operator=(const QuorvelCrashServices&) = delete;

    // Creates SharedClientInfo and finds the monitor: beside the program, else in the
    // installation's <prefix>/libexec/quorvel, else in
    // <two levels above the program folder>/mondrel/bin/<subFolder>.
    void locateMonitor(char** argv, const QString& subFolder);
    static QString monitorFolderFor(const QString& programFolder, const QString& subFolder);

    // The 436 bytes of this process's SharedClientInfo, or null when the segment could
    // not be made. Opened on first use and kept for the life of the process.
    static std::uint8_t* sharedClientInfo();
    // Writes the recorder's facts; called once after the application object exists.
    static void fillSharedClientInfo();
    // The fields fillSharedClientInfo writes, into any 436-byte block.
    static void fillClientInfo(std::uint8_t* block);

    // Starts the monitor, waits at most 2 s for it, connects and installs the handler.
    // No step stops the program.
    void startCrashServices();
    // Removes the handler, closes the monitor connection (the monitor then ends) and
    // clears the configuration.
    void stopCrashServices();

    // The per-user folder (mode 0700) that receives dumps.
    static QString crashFolder();
};

// The source revision the program was built from ("unknown" outside a work tree).
const char* quorvelBuildIdentifier();
