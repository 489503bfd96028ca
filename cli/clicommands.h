#pragma once

#include "cliarguments.h"
#include "networkinterfaces.h"

#include <QList>
#include <QString>
#include <QStringList>

class CliApplication;
class QTextStream;

namespace Cli {

// Runs quorvel-cli with the arguments that follow the program's name and returns the exit
// code. Results go to out, messages to err. The record command needs the application
// object for its event loop; without one it fails with exit code 1.
int run(const QStringList& args, QTextStream& out, QTextStream& err, CliApplication* app);

int runInterfaces(QTextStream& out, QTextStream& err);
int runRecord(const RecordOptions& options, QTextStream& out, QTextStream& err, CliApplication* app);
int runInfo(const InfoOptions& options, QTextStream& out, QTextStream& err);
int runValues(const ValuesOptions& options, QTextStream& out, QTextStream& err);
int runTrim(const TrimOptions& options, QTextStream& out, QTextStream& err);
int runRecover(const RecoverOptions& options, QTextStream& out, QTextStream& err);
// The recover command's help.
QString recoverHelpText();

// The help of the program ("" for the overview) or of one command; empty for an unknown one.
QString helpText(const QString& command);
// "Usage: quorvel-cli record ..." for a command, or the overview's usage line.
QString usageLine(const QString& command);
// The message, the command's usage line and where its help is; for exit code 2.
void printUsageError(QTextStream& err, const QString& command, const QString& message);

// The interfaces of the calling thread's network namespace, refreshed.
QList<NetworkInterfaceInfo> currentInterfaces();
// "2 eth0, 192.168.1.10, aa:bb:cc:dd:ee:ff"
QString interfaceDescription(const NetworkInterfaceInfo& info);

} // namespace Cli
