/*
 * Builds the help from the command table. helpText puts together a command's usage, its about
 * text, its options wrapped in a column, its notes and, for commands with a TIME option, the time
 * syntax. For a name with no command it gives the program overview, which lists every command.
 * usageLine takes the first line of that text, and printUsageError and reportParseOutcome use both
 * to answer a parse that asked for help or failed. Texts stay untranslated sources in the table
 * and are translated only when printed.
 */
#include "commandhelp.h"

#include "commandtable.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

namespace Cli {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

// The width the help is wrapped to, the widest option kept beside its text, and the
// indent of texts under their options.
constexpr int kWidth = 88;
constexpr int kWidestOption = 20;
constexpr int kBlockIndent = 8;

// Appended to the overview and to the help of each command that readsTime accepts.
const char* const kTimeHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "TIME is written as the new-recording dialog's duration field takes it:\n"
                  "  90        90 seconds (a bare number below 100 is seconds)\n"
                  "  3m30s     3 minutes 30 seconds; h, m and s may carry a fraction: 1.5h, .5m\n"
                  "  1:30.5    a clock time: 1 minute 30.5 seconds; 1:02:03 is 1 hour 2 minutes 3 seconds\n"
                  "  13000     a bare number from 100 up is packed hours, minutes and seconds: 1:30:00\n"
                  "            (210 is 2 minutes 10 seconds)\n");

const char* const kMainUsage = QT_TRANSLATE_NOOP("QuorvelCli", "Usage: quorvel-cli COMMAND [options]");

const char* const kMainAbout = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Records Ethernet DMX (Art-Net, sACN) without a display, and reads, checks and trims\n"
                  "recording files (.tvcap) as the recorder writes them.\n");

const char* const kMainNotes = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Options:\n"
                  "  -h, --help     Show this help. \"quorvel-cli COMMAND --help\" shows a command's help.\n"
                  "  -v, --version  Show the version.\n"
                  "\n"
                  "Exit codes:\n"
                  "  0  done; for record: the recording was saved\n"
                  "  1  a failure to fix: no socket, interface not connected, file errors\n"
                  "  2  wrong arguments\n"
                  "  3  nothing was recorded (no file is written)\n"
                  "\n"
                  "Diagnostics of the engine are off; QT_LOGGING_RULES=\"quorvel.*=true\" turns them on.\n");

QString tr(const char* text)
{
    return Texts::tr(text);
}

// text broken into lines of at most kWidth characters, the first starting at `column`, the
// others indented by `indent`.
QString wrapped(const QString& text, int column, int indent)
{
    QString result;
    int at = column;
    bool lineEmpty = true;
    // Splits on spaces only, so a newline inside the text stays part of a word and is counted as
    // one character of the line.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A line that has no word yet always takes the next one, so a word longer than the room is
        // written whole past kWidth. Example: at column 80, a 10-letter word needs 80 + 1 + 10 =
        // 91 > 88, so it starts a new line at indent.
        if (!lineEmpty && at + 1 + word.size() > kWidth) {
            result += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            at = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            result += QLatin1Char(' ');
            ++at;
        }
        result += word;
        at += word.size();
        lineEmpty = false;
    }
    return result + QLatin1Char('\n');
}

CommandOption helpOption()
{
    return {{QStringLiteral("h"), QStringLiteral("help")},
            QString(),
            QT_TRANSLATE_NOOP("QuorvelCli", "Show this help.")};
}

// The options in a column beside their texts, one too wide going above its text; with more
// too wide, each text under its option.
QString optionsText(QVector<CommandOption> options)
{
    // Added here, so every command's help lists -h without the command's own table row holding it.
    options << helpOption();
    int widest = 0;
    int tooWide = 0;
    for (const CommandOption& option : options) {
        const int size = int(option.synopsis().size());
        if (size <= kWidestOption)
            widest = std::max(widest, size);
        else
            ++tooWide;
    }
    // Example: a widest fitting synopsis of 18 with at most one too wide gives column 22 (two
    // spaces, 18, two spaces). Two or more too wide drop the column to kBlockIndent, so only
    // synopses of up to 6 characters stay beside their text.
    const int column = tooWide <= 1 ? 2 + widest + 2 : kBlockIndent;
    QString text = Texts::tr("Options:") + QLatin1Char('\n');
    for (const CommandOption& option : options) {
        const QString synopsis = QStringLiteral("  ") + option.synopsis();
        // Keeps at least two spaces before the text; a synopsis that does not fit gets its own
        // line, and its text starts under it at the column.
        if (synopsis.size() + 2 <= column)
            text += synopsis.leftJustified(column);
        else
            text += synopsis + QLatin1Char('\n') + QString(column, QLatin1Char(' '));
        text += wrapped(tr(option.description), column, column);
    }
    return text;
}

bool readsTime(const Command& command)
{
    return std::any_of(command.options.cbegin(), command.options.cend(), [](const CommandOption& option) {
        return option.valueName.contains(QLatin1String("TIME"));
    });
}

QString overview()
{
    // Padding every name to the longest plus two starts all summaries in one column.
    int widest = 0;
    for (const Command& command : commandTable())
        widest = std::max(widest, int(command.name.size()));
    QString list = Texts::tr("Commands:") + QLatin1Char('\n');
    for (const Command& command : commandTable())
        list += QStringLiteral("  ") + command.name.leftJustified(widest + 2) + tr(command.summary) +
                QLatin1Char('\n');
    return tr(kMainUsage) + QStringLiteral("\n\n") + tr(kMainAbout) + QLatin1Char('\n') + list +
           QLatin1Char('\n') + tr(kMainNotes) + QLatin1Char('\n') + tr(kTimeHelp);
}

} // namespace

QString helpText(const QString& command)
{
    // A name findCommand does not know gives the overview, so usageLine and printUsageError fall
    // back to the program's usage line.
    const Command* c = findCommand(command);
    if (!c)
        return overview();
    QString text =
        tr(c->usage) + QStringLiteral("\n\n") + tr(c->about) + QLatin1Char('\n') + optionsText(c->options);
    if (c->notes)
        text += QLatin1Char('\n') + tr(c->notes);
    if (readsTime(*c))
        text += QLatin1Char('\n') + tr(kTimeHelp);
    return text;
}

QString usageLine(const QString& command)
{
    const QString help = helpText(command);
    // The usage is always the first line of the help; for a usage that spans two lines, as diff's
    // does, only the first is kept.
    return help.left(help.indexOf(QLatin1Char('\n')));
}

void printUsageError(QTextStream& err, const QString& command, const QString& message)
{
    // An unknown command is pointed to the program's help, since its own help would be the
    // overview anyway.
    const bool known = findCommand(command) != nullptr;
    err << message << '\n'
        << usageLine(command) << '\n'
        << Texts::tr("Run \"%1 --help\" for more.")
               .arg(known ? QStringLiteral("quorvel-cli ") + command : QStringLiteral("quorvel-cli"))
        << Qt::endl;
}

int reportParseOutcome(const QString& command, const ParseOutcome& outcome, const CommandContext& context)
{
    // Help that was asked for succeeds with exit 0 on standard output; any other non-Ok status is
    // a usage error on err with ExitUsage.
    if (outcome.status == ParseStatus::Help) {
        context.out << helpText(command);
        context.out.flush();
        return ExitOk;
    }
    printUsageError(context.err, command, outcome.error);
    return ExitUsage;
}

} // namespace Cli
