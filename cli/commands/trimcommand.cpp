/*
 * Implements the trim command, which writes a copy of a recording cut to a time range.
 * parseTrimArguments requires the file, both --from and --to, and --output. runTrim opens the file
 * and checks --to against the recording's duration, which only the opened file can give. It then
 * checks that the output may be written, tells the project the trimmed length and saves with the
 * range.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"
#include "commonoptions.h"
#include "quorvelproject.h"

#include <QFileInfo>
#include <QTextStream>

using namespace std::chrono;

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

using namespace CommonOptions;

QVector<CommandOption> trimOptions()
{
    return range(QT_TRANSLATE_NOOP("QuorvelCli", "Start of the range; before --to."),
                 QT_TRANSLATE_NOOP("QuorvelCli", "End of the range; at most the recording's duration.")) +
           QVector<CommandOption>{
               output(QStringLiteral("OUT"), QT_TRANSLATE_NOOP("QuorvelCli", "The file to write.")),
               force(QT_TRANSLATE_NOOP("QuorvelCli", "Replace OUT when it exists."))};
}

int runTrim(const TrimOptions& options, const CommandContext& context)
{
    QTextStream& err = context.err;
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    const qint64 duration = project.recordingDuration();
    // Only the upper bound is checked here. With a 90000 ms recording, --to 2m (120000 ms) is
    // refused, while --to equal to the duration is accepted.
    if (options.to.count() > duration) {
        printUsageError(err, QStringLiteral("trim"),
                        Texts::tr("--to: %1 ms lies after the end of the recording (%2 ms).")
                            .arg(options.to.count())
                            .arg(duration));
        return ExitUsage;
    }
    // Captured from the output path so the absolute path can be printed after the save.
    const QFileInfo target(options.output);
    if (!mayWriteOutput(options.output, options.force, err))
        return ExitFailure;
    // The recorder's trimmed save, of the range as the trim region would hold it.
    project.trimChanged(options.to - options.from);
    // For --from 1m --to 2m30s, trimChanged gets 90000 ms and the save gets the range 60000 to
    // 150000 ms.
    if (!project.save(options.output, RecordingRange{options.from.count(), options.to.count()})) {
        const QString reason =
            project.lastError().isEmpty() ? Texts::tr("Unable to write the file") : project.lastError();
        err << options.output << ": " << reason << Qt::endl;
        return ExitFailure;
    }
    context.out << target.absoluteFilePath() << Qt::endl;
    return ExitOk;
}
} // namespace

ParseOutcome parseTrimArguments(const QStringList& args, TrimOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(trimOptions(), 1, args);
    if (outcome.status == ParseStatus::Ok)
        outcome = values.requireFile(&out->file);
    std::optional<milliseconds> from;
    std::optional<milliseconds> to;
    // Both bounds are required, so after a successful read both optionals hold values and may be
    // unwrapped below.
    if (outcome.status == ParseStatus::Ok)
        outcome = readRange(values, Presence::Required, &from, &to);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    out->from = *from;
    out->to = *to;
    // The outcome of readOutput is returned, but force is set whether or not it failed.
    outcome = readOutput(values, Presence::Required, &out->output);
    out->force = values.isSet(QStringLiteral("force"));
    return outcome;
}

Command trimCommand()
{
    Command c;
    c.name = QStringLiteral("trim");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "Write a copy of a recording cut to a time range.");
    c.usage = QT_TRANSLATE_NOOP("QuorvelCli",
                                "Usage: quorvel-cli trim FILE --from TIME --to TIME --output OUT [--force]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Writes a copy of the recording that holds the range from..to, exactly as a trimmed\n"
        "save of the recorder writes it: times start again at 0 and values that did not change\n"
        "inside the range are carried to its start. Prints the written file's path.\n");
    c.options = trimOptions();
    c.notes =
        QT_TRANSLATE_NOOP("QuorvelCli", "Example:\n"
                                        "  quorvel-cli trim show.tvcap --from 1m --to 2m30s -o act1.tvcap\n");
    c.exec = bindCommand<TrimOptions>(c.name, parseTrimArguments, runTrim);
    return c;
}

} // namespace Cli
