#include "cliapplication.h"
#include "clicommands.h"
#include "fileutilities.h"

#include <QLoggingCategory>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <new>

int main(int argc, char** argv)
{
    // A reader that goes away (quorvel-cli info x | head) must not kill a running save.
    std::signal(SIGPIPE, SIG_IGN);
    // A recording of many universes opens a file for each of its streams.
    raiseOpenFileLimit();
    // Diagnostics (the engine's and Qt's own uncategorised warnings) would mix into the
    // program's messages; QT_LOGGING_RULES still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false\ndefault.warning=false"));
    CliApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        return Cli::run(app.arguments().mid(1), out, err, &app);
    } catch (const std::bad_alloc&) {
        // What a file asks for beyond the checks: a message and an exit code, not an abort.
        // The objects of the command are gone by now, their working folders with them.
        std::fputs(qPrintable(QCoreApplication::translate("QuorvelCli", "Out of memory.\n")), stderr);
        return Cli::ExitFailure;
    }
}
