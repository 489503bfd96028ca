/*
 * Implements the record command: parseRecordArguments fills RecordOptions from the command line,
 * and runRecord hands them to a Recorder driven by the application's event loop. Start and stop
 * conditions are parsed against the chosen protocol, with defaults set first. The --takes option
 * is refused together with a timed stop. runRecord registers the recorder as the application's
 * session handler only for the time it runs.
 */
#include "argumentvalues.h"
#include "cliapplication.h"
#include "clirecorder.h"
#include "command.h"
#include "commonoptions.h"

#include <QTextStream>

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

using namespace CommonOptions;

// No positional file is taken (parse is called with 0); the output file comes from the output
// option. The long names here must match the strings parseRecordArguments looks up.
QVector<CommandOption> recordOptions()
{
    return {
        protocol(Protocols::Receiving,
                 QT_TRANSLATE_NOOP("QuorvelCli", "The protocol to receive. random is a test source of random "
                                                 "values that needs no network.")),
        universes(),
        networkInterface(QT_TRANSLATE_NOOP(
            "QuorvelCli", "The network interface: its index, name or MAC address (see quorvel-cli "
                          "interfaces). Default: the interface last chosen in the recorder, else the first "
                          "connected one. Not used by the random source.")),
        {{QStringLiteral("start")},
         QStringLiteral("immediately|U:C<op>V"),
         QT_TRANSLATE_NOOP(
             "QuorvelCli",
             "When recording starts. immediately (the default): with the first frame. U:C<op>V: "
             "when channel C (1 to 512) of universe U compares with value V (0 to 255) by =, > "
             "or <, for example 1:5>100. Comparisons no value can meet (>255, <0) are refused.")},
        {{QStringLiteral("stop")},
         QStringLiteral("user|after:TIME|U:C<op>V"),
         QT_TRANSLATE_NOOP(
             "QuorvelCli",
             "When recording stops. user (the default): on SIGINT or SIGTERM. after:TIME: after "
             "TIME, more than 0 and at most 30 minutes (after:3m30s). U:C<op>V: as for --start. "
             "Every recording ends after 30 minutes at most.")},
        {{QStringLiteral("d"), QStringLiteral("description")},
         QStringLiteral("TEXT"),
         QT_TRANSLATE_NOOP("QuorvelCli", "The description stored in the file.")},
        output(QStringLiteral("FILE"),
               QT_TRANSLATE_NOOP("QuorvelCli",
                                 "The file to write. Default: recording-YYYYMMDD-HHMMSS.tvcap in "
                                 "the current folder, named after the start time.")),
        force(QT_TRANSLATE_NOOP(
            "QuorvelCli", "Replace FILE when it exists; without it an existing file is never replaced.")),
        quiet(),
        {{QStringLiteral("takes")},
         QString(),
         QT_TRANSLATE_NOOP(
             "QuorvelCli",
             "Record past the 30-minute limit in consecutive takes: at the limit the take is "
             "saved and the next starts at once from the same capture, no frame lost or doubled. "
             "Take 2, 3... go to FILE-2, FILE-3... (or to names made from their start times); "
             "each path is printed once saved. Not with --stop after:TIME.")},
    };
}

// Refuses to run without an application object, because the recording is driven by its event loop.
int runRecord(const RecordOptions& options, const CommandContext& context)
{
    if (!context.app) {
        context.err << Texts::tr("record needs the program's application object.") << Qt::endl;
        return ExitFailure;
    }
    Recorder recorder(options, context.out, context.err);
    // The handler is set before start() and cleared before the recorder goes out of scope, so the
    // application never holds a pointer to a destroyed Recorder.
    context.app->setSessionHandler(&recorder);
    // A value from start() is used as the exit code directly. An empty result means the recording
    // is under way, and the event loop's exit code becomes the result.
    std::optional<int> code = recorder.start();
    if (!code)
        code = context.app->exec();
    context.app->setSessionHandler(nullptr);
    return *code;
}

} // namespace

ParseOutcome parseRecordArguments(const QStringList& args, RecordOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(recordOptions(), 0, args);
    // The protocol is read first because the universe list is read against it; the interface is
    // optional here, unlike in play.
    if (outcome.status == ParseStatus::Ok)
        outcome = readProtocol(values, Protocols::Receiving, Presence::Required, &out->protocol);
    if (outcome.status == ParseStatus::Ok)
        outcome = readUniverses(values, out->protocol, &out->universes);
    if (outcome.status == ParseStatus::Ok)
        outcome = readInterface(values, Presence::Optional, &out->interfaceText);
    if (outcome.status != ParseStatus::Ok)
        return outcome;

    QString message;
    // The defaults are set before the options are parsed, so an absent --start records immediately
    // and an absent --stop waits for a user stop.
    out->start.setImmediately();
    // The condition parsers get the protocol because the U in U:C<op>V is a universe number in
    // that protocol's numbering.
    if (values.isSet(QStringLiteral("start")) &&
        !parseStartCondition(values.value(QStringLiteral("start")), out->protocol, &out->start, &message))
        return parseError(QStringLiteral("--start: ") + message);
    out->stop.setWaitingUserStop();
    if (values.isSet(QStringLiteral("stop")) &&
        !parseStopCondition(values.value(QStringLiteral("stop")), out->protocol, &out->stop, &message))
        return parseError(QStringLiteral("--stop: ") + message);

    // This comes after --stop is parsed so its kind is known; a timed stop is refused with
    // --takes.
    if (values.isSet(QStringLiteral("takes"))) {
        if (out->stop.kind() == ConditionType::AfterTime)
            return parseError(Texts::tr("--takes goes on past the 30-minute limit; --stop after:TIME ends "
                                        "the recording before it."));
        out->takes = TakeMode::Consecutive;
    }

    out->description = values.value(QStringLiteral("description"));
    // The outcome of readOutput is what gets returned, but --force, --quiet and the description
    // are set whether or not it failed.
    outcome = readOutput(values, Presence::Optional, &out->output);
    out->force = values.isSet(QStringLiteral("force"));
    out->quiet = values.isSet(QStringLiteral("quiet"));
    return outcome;
}

Command recordCommand()
{
    Command c;
    c.name = QStringLiteral("record");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "Record 1 to 16 universes into a recording file.");
    c.usage = QT_TRANSLATE_NOOP(
        "QuorvelCli", "Usage: quorvel-cli record --protocol artnet|sacn|random --universes LIST [options]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Records until the stop condition is met, 30 minutes have passed, or SIGINT (Ctrl+C) or\n"
        "SIGTERM arrives; then saves the recording and prints the written file's path on\n"
        "standard output. State changes and, at most four times a second, the universes\n"
        "delivering data and the trigger value go to standard error. A second signal while\n"
        "saving does not interrupt the save.\n");
    c.options = recordOptions();
    c.notes = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "From 5 minutes before the limit the status line shows the time left.\n"
        "Quote conditions in the shell: > and < would redirect otherwise.\n"
        "\n"
        "Exit codes: 0 saved; 1 no socket, interface not connected or a file error (a\n"
        "recording that cannot be saved to FILE is saved in the program's data folder and\n"
        "its path printed); 2 wrong arguments; 3 nothing was recorded.\n"
        "\n"
        "Examples:\n"
        "  quorvel-cli record --protocol sacn --universes \"1-4, 8\" --stop after:10m -o show.tvcap\n"
        "  quorvel-cli record -p artnet -u 0-3 -i eth0 --start \"0:1>0\" --stop \"0:1=0\"\n"
        "  quorvel-cli record -p random -u 0-2 --stop after:2s --quiet\n"
        "  quorvel-cli record -p sacn -u 1-4 --takes -o show.tvcap\n");
    c.exec = bindCommand<RecordOptions>(c.name, parseRecordArguments, runRecord);
    return c;
}

} // namespace Cli
