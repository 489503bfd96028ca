#include "commandtable.h"

namespace Cli {

// The table of commands, one line each, in the order --help lists them. A new command is
// one file in cli/commands/ that defines `Command NAMECommand()` (name, help, options, parse
// and run; see command.h and commonoptions.h), plus its line here. The man page and the bash
// completion must name it and each of its options: tst_clidocumentation checks both.
#define QUORVEL_CLI_COMMANDS(COMMAND)                                                                        \
    COMMAND(interfaces)                                                                                      \
    COMMAND(record)                                                                                          \
    COMMAND(info)                                                                                            \
    COMMAND(values)                                                                                          \
    COMMAND(changes)                                                                                         \
    COMMAND(trim)                                                                                            \
    COMMAND(recover)                                                                                         \
    COMMAND(play)                                                                                            \
    COMMAND(export)                                                                                          \
    COMMAND(import)                                                                                          \
    COMMAND(diff)

#define QUORVEL_CLI_DECLARE(name) Command name##Command();
QUORVEL_CLI_COMMANDS(QUORVEL_CLI_DECLARE)
#undef QUORVEL_CLI_DECLARE

const QVector<Command>& commandTable()
{
#define QUORVEL_CLI_ENTRY(name) name##Command(),
    static const QVector<Command> table{QUORVEL_CLI_COMMANDS(QUORVEL_CLI_ENTRY)};
#undef QUORVEL_CLI_ENTRY
    return table;
}

const Command* findCommand(const QString& name)
{
    for (const Command& command : commandTable()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace Cli
