#pragma once

// State that the crash signal handler reads. Everything here is allocated before a
// crash: the handler allocates nothing, takes no lock and calls only async-signal-safe
// functions. The storage is defined in the handler's own translation unit.

#include <atomic>
#include <csignal>
#include <cstdint>

namespace crashstate {

constexpr int signalCount = 6;
extern const int handledSignals[signalCount];

constexpr int pathCapacity = 4096;
constexpr int ringLines = 100;
constexpr int ringLineBytes = 512;

// The last lines of the program's diagnostic output. Writers (any thread, normal
// context) serialise among themselves; the handler reads without locking and may at
// worst see one torn line.
struct OutputRing
{
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint32_t> lengths[ringLines];
    char lines[ringLines][ringLineBytes];
};

struct State
{
    // Where the dump goes, zero-terminated; created only when a crash happens.
    char dumpPath[pathCapacity];
    // Connected socket to the monitor, or -1.
    int monitorFd;
    // How long the handler waits for the monitor's answer.
    int answerTimeoutMs;
    int cpuCount;
    struct sigaction previous[signalCount];
};

// The message the handler sends the monitor, little-endian:
// magic, total length, signal, 0, crash time (ms since the epoch, 64 bits),
// path length + path bytes, line count, then per line its length + bytes.
constexpr std::uint32_t messageMagic = 0x31524351; // "QCR1"
constexpr std::uint8_t answerByte = 0x06;

extern State state;
extern OutputRing outputRing;
// Set by the first thread that enters the handler.
extern std::atomic<int> crashingThread;
// Set once the first thread has finished and restored the previous handlers.
extern std::atomic<int> crashHandled;

// Runs on whichever thread crashed, usually on the alternate signal stack.
extern "C" void quorvelCrashSignalHandler(int signo, siginfo_t* info, void* context);

} // namespace crashstate
