#pragma once

#include <QString>

class QTextStream;

// The help of quorvel-cli, made from the command table.
namespace Cli {

// The help of the program ("" for the overview) or of one command; the overview for an
// unknown one.
QString helpText(const QString& command);
// "Usage: quorvel-cli record ..." for a command, or the overview's usage line.
QString usageLine(const QString& command);
// The message, the command's usage line and where its help is; for exit code 2.
void printUsageError(QTextStream& err, const QString& command, const QString& message);

} // namespace Cli
