#pragma once

#include <QString>

// File helpers shared by both programs: the recursive delete, a folder's size, the texts of file-device
// error codes, file-name cleaning and the assertion reporter. All run on the caller's
// thread and keep no state of their own.

// Deletes path and, for a folder, everything below it; with keepTop a folder itself stays.
// A symbolic link is removed itself and never followed. A relative path is reported and
// refused. Returns false when the path does not exist or anything could not be removed.
bool deleteRecursively(const QString& path, bool keepTop = false);

// The text for a QFileDevice::FileError code, translated in the context "FileUtils".
QString fileErrorText(int code);
// The text for a write that failed with the C run-time error number error: "The disk is
// full (folder)" for a full disk or an exhausted quota (ENOSPC, EDQUOT), else the
// system's own text for the error. Translated in the context "FileUtils".
QString writeErrorText(int error, const QString& folder);

// The total size of the files directly in folder (not below it): a recording's streams.
qint64 folderBytes(const QString& folder);

// Replaces the characters that a file name cannot hold on either platform by "_" and
// drops one leading "." so the file does not come out hidden.
QString sanitiseFileName(const QString& name);

namespace Assertion {

// Writes "Error <message> at line <line> in file <source>" to standard error, where source
// is sourceFile's path inside the source tree without its extension (__FILE__ will do).
void report(const char* message, int line, const char* sourceFile);
// As report, then ends the program.
[[noreturn]] void reportFatal(const char* message, int line, const char* sourceFile);

} // namespace Assertion

// Guards programming errors only. The check reports and goes on; the assertion stops.
#define QUORVEL_CHECK(cond)                                                                                  \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            Assertion::report("Assert: '" #cond "' is FALSE", __LINE__, __FILE__);                           \
    } while (false)
#define QUORVEL_ASSERT(cond)                                                                                 \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            Assertion::reportFatal("Assert: '" #cond "' is FALSE", __LINE__, __FILE__);                      \
    } while (false)

// Raises this process's soft limit of open file descriptors to its hard limit: a recording
// of many universes opens a stream file for each. Returns the soft limit now in force.
qint64 raiseOpenFileLimit();
