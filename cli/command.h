#pragma once

#include "cliarguments.h"
#include "commandoption.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CliApplication;
class QTextStream;

namespace Cli {

// Where a command writes and what it runs on. Main thread only.
struct CommandContext
{
    QTextStream& out;
    QTextStream& err;
    CliApplication* app; // null in tests: commands needing an event loop fail
};

// One row of the command table: what --help says about the command and how it runs.
struct Command
{
    QString name;
    const char* summary{}; // one line in the overview's command list
    const char* usage{};   // "Usage: quorvel-cli NAME ..."; more lines may follow
    const char* about{};   // the paragraphs between the usage and the options
    QVector<CommandOption> options;
    const char* notes{}; // after the options: exit codes, examples; may be null
    // Parses the arguments that follow the name and runs the command: help or a usage
    // error when the arguments ask for it, else the run's exit code.
    std::function<int(const QStringList& args, const CommandContext& context)> exec;
};

// Prints the command's help (Help) or its usage error (Error); the exit code to return.
int reportParseOutcome(const QString& command, const ParseOutcome& outcome, const CommandContext& context);

// Joins a command's parse and run functions into Command::exec.
template <class Options, class Parse, class Run>
std::function<int(const QStringList&, const CommandContext&)> bindCommand(const QString& name, Parse parse,
                                                                          Run run)
{
    return [name, parse, run](const QStringList& args, const CommandContext& context) {
        Options options;
        const ParseOutcome outcome = parse(args, &options);
        if (outcome.status != ParseStatus::Ok)
            return reportParseOutcome(name, outcome, context);
        return run(options, context);
    };
}

} // namespace Cli
