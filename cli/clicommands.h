#pragma once

#include "cliarguments.h"
#include "commandhelp.h"
#include "networkinterfaces.h"
#include "quorvelproject.h"

#include <QList>
#include <QString>
#include <QStringList>

class CliApplication;
class QTextStream;

namespace Cli {

// Runs quorvel-cli with the arguments that follow the program's name and returns the exit
// code. Results go to out, messages to err. The record command needs the application
// object for its event loop; without one it fails with exit code 1. The commands are those
// of the command table (commandtable.h); the helpers below are shared by them.
int run(const QStringList& args, QTextStream& out, QTextStream& err, CliApplication* app);

// Text from a file or the file system made safe to print on a terminal: control characters
// (ESC, CR, NUL, ...), the direction overrides and the backslash come out as C escapes
// (\e, \r, \x00, \u202e, \\).
QString terminalSafe(const QString& text);

// Opens a recording; on failure says "<file>: <reason>". Reading commands take a private
// folder of their own, so that a window or another command with the file open is no
// obstacle.
bool openRecording(QuorvelProject& project, const QString& path, QTextStream& err,
                   QuorvelProject::OpenPurpose purpose = QuorvelProject::OpenPurpose::Reading);
// The range --from..--to of a recording as inclusive ns, --to defaulting to its end; a
// range past the end is a usage error (printed; false).
bool recordingRange(const std::optional<std::chrono::milliseconds>& from,
                    const std::optional<std::chrono::milliseconds>& to, qint64 durationMs,
                    const QString& command, QTextStream& err, qint64* fromNs, qint64* toNs);

// Whether a command may write its output file: not a folder, and not an existing file
// unless force; says why on err when not.
bool mayWriteOutput(const QString& path, bool force, QTextStream& err);

// The interfaces of the calling thread's network namespace, refreshed.
QList<NetworkInterfaceInfo> currentInterfaces();
// "2 eth0, 192.168.1.10, aa:bb:cc:dd:ee:ff"
QString interfaceDescription(const NetworkInterfaceInfo& info);

} // namespace Cli
