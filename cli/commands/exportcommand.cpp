/*
 * Implements the export command: parseExportArguments turns the command line into ExportOptions,
 * and runExport writes the recording, or a part of it, as CSV or as show-file text. runExport
 * opens the recording, turns --from and --to into a nanosecond range, and checks that OUT may be
 * written. It then streams the stored records through a RecordingReader into one of the two
 * RecordingExport writers. Writing goes through a QSaveFile, and the absolute path of the written
 * file is printed on standard output. exportCommand bundles the option table, the help texts and
 * the bound parse and run functions into a Command.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"
#include "commonoptions.h"
#include "quorvelproject.h"
#include "recordingexport.h"
#include "recordingreader.h"
#include "recordingstore.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace Cli {

namespace {
// Gives this namespace a tr() in the "QuorvelCli" context, so the texts here share the
// translations of the strings marked with QT_TRANSLATE_NOOP.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

using namespace CommonOptions;

// One table serves both the parser and the help text, so an option added here is parsed and
// documented at once. --format is read by its value, while --wide and --force are only tested with
// isSet.
QVector<CommandOption> exportOptions()
{
    return QVector<CommandOption>{
               {{QStringLiteral("format")},
                QStringLiteral("csv|ola"),
                QT_TRANSLATE_NOOP("QuorvelCli", "The format to write.")},
               output(QStringLiteral("OUT"), QT_TRANSLATE_NOOP("QuorvelCli", "The file to write."))} +
           range(QT_TRANSLATE_NOOP("QuorvelCli", "Start of the part to write; default the start."),
                 QT_TRANSLATE_NOOP("QuorvelCli", "End of the part; default the end of the recording.")) +
           QVector<CommandOption>{
               {{QStringLiteral("wide")},
                QString(),
                QT_TRANSLATE_NOOP("QuorvelCli", "csv: one row of 512 values per stored record.")},
               force(QT_TRANSLATE_NOOP("QuorvelCli", "Replace OUT when it exists."))};
}

// The steps run in order: open, check the stream store, resolve the range, check the output, then
// write. Each check returns before anything is written. A range that recordingRange rejects gives
// ExitUsage rather than ExitFailure.
int runExport(const ExportOptions& options, const CommandContext& context)
{
    QTextStream& err = context.err;
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    // openRecording can succeed while the project has no stream store; without one there is
    // nothing for RecordingReader to read.
    if (!project.store()) {
        err << options.file << ": " << Texts::tr("Unable to read the recording's streams") << Qt::endl;
        return ExitFailure;
    }
    // Both stay zero unless recordingRange fills them; it also receives the duration to resolve an
    // open end.
    qint64 fromNs = 0;
    qint64 toNs = 0;
    if (!recordingRange(options.from, options.to, project.recordingDuration(), QStringLiteral("export"), err,
                        &fromNs, &toNs))
        return ExitUsage;
    // Captured before writing so that its absolute path can be printed once the save is committed.
    const QFileInfo target(options.output);
    if (!mayWriteOutput(options.output, options.force, err))
        return ExitFailure;
    // Both writers label universes through this lambda, so the exported numbers match those the
    // recorder shows for the recording's protocol, not the internal indexes.
    const DmxProtocol protocol = project.metadata().protocol;
    const auto number = [protocol](UniverseIndex u) { return UniverseNumbers::shownValue(u, protocol); };
    RecordingReader reader(*project.store());
    QSaveFile file(options.output);
    // When open fails, ok stays false, neither writer runs, and the error path below reports the
    // QSaveFile's error string.
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && options.format == ExportFormat::Csv)
        ok = RecordingExport::writeCsv(
            reader, fromNs, toNs, number,
            options.wide ? RecordingExport::CsvLayout::Wide : RecordingExport::CsvLayout::Changes, file);
    else if (ok)
        ok = RecordingExport::writeOlaShow(reader, fromNs, toNs, number, file);
    // Committed only when everything was written: a failed export leaves no partial file.
    if (!ok || !file.commit()) {
        // A writer can return false without any device error; then errorString is empty and the
        // generic text is printed instead.
        err << options.output << ": "
            << (file.errorString().isEmpty() ? Texts::tr("Unable to write the file") : file.errorString())
            << Qt::endl;
        return ExitFailure;
    }
    context.out << target.absoluteFilePath() << Qt::endl;
    return ExitOk;
}
} // namespace

// The first positional argument becomes the recording file. --format is trimmed and lowercased, so
// " CSV " is accepted, and a missing or unknown value is an error. The range is optional and
// --wide is checked only after the format is known. On success a default-constructed outcome is
// returned.
ParseOutcome parseExportArguments(const QStringList& args, ExportOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(exportOptions(), 1, args);
    if (outcome.status == ParseStatus::Ok)
        outcome = values.requireFile(&out->file);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    const QString f = values.value(QStringLiteral("format")).trimmed().toLower();
    if (f == QLatin1String("csv"))
        out->format = ExportFormat::Csv;
    else if (f == QLatin1String("ola"))
        out->format = ExportFormat::Ola;
    else
        return parseError(Texts::tr("--format is required: csv or ola."));
    // The output is required, unlike the range, which may be left out at both ends.
    outcome = readOutput(values, Presence::Required, &out->output);
    if (outcome.status == ParseStatus::Ok)
        outcome = readRange(values, Presence::Optional, &out->from, &out->to);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    out->wide = values.isSet(QStringLiteral("wide"));
    // Only the CSV writer has a layout choice, so --wide with --format ola is refused rather than
    // ignored.
    if (out->wide && out->format != ExportFormat::Csv)
        return parseError(Texts::tr("--wide goes with --format csv."));
    out->force = values.isSet(QStringLiteral("force"));
    return {};
}

// Builds the command entry. The options are the same table that parseExportArguments parses, so
// the help and the parser cannot disagree.
Command exportCommand()
{
    Command c;
    c.name = QStringLiteral("export");
    c.summary =
        QT_TRANSLATE_NOOP("QuorvelCli", "Write a recording as CSV or as a show file of Debian's ola.");
    c.usage = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Usage: quorvel-cli export FILE --format csv|ola --output OUT [--from TIME] [--to TIME] [--wide]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Writes the recording, or the part from..to, in another format and prints the written\n"
        "file's path. Each universe starts with its values at --from.\n"
        "  csv  A header line, then one row per channel change: time_ms (the recording's time in\n"
        "       milliseconds), universe, channel (1 to 512), value. A universe's first rows give\n"
        "       all its 512 channels. With --wide: one row per stored record, time_ms, universe\n"
        "       and the values of ch1 to ch512.\n"
        "  ola  The show-file text of Debian's ola recorder, for ola_recorder --playback.\n"
        "Universe numbers are those the recorder shows (Art-Net: the Port-Address; sACN: 1 to\n"
        "63999).\n");
    c.options = exportOptions();
    c.notes = QT_TRANSLATE_NOOP(
        "QuorvelCli", "Examples:\n"
                      "  quorvel-cli export show.tvcap --format csv -o show.csv\n"
                      "  quorvel-cli export show.tvcap --format ola -o show.ola --from 1m --to 2m\n");
    // bindCommand ties the command name to the parser, which fills ExportOptions, and to
    // runExport, which gets the filled options.
    c.exec = bindCommand<ExportOptions>(c.name, parseExportArguments, runExport);
    return c;
}

} // namespace Cli
