/*
 * Implements the recover command, which handles recordings a recorder left unsaved on disk.
 * runRecover scans for candidates once, then either lists them (as text or as JSON) or matches one
 * by ID, checks the protocol and the output file, rebuilds it in a QuorvelProject and saves it. A
 * failed save keeps the folder on disk, so it can be recovered again. parseRecoverArguments
 * decides which options may go with --list and requires an ID and --output otherwise.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"
#include "commonoptions.h"
#include "dmxtypes.h"
#include "quorvelproject.h"
#include "recoverablerecording.h"
#include "timetextconversion.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace std::chrono;

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

using namespace CommonOptions;

// The long names here are looked up by string in parseRecoverArguments.
QVector<CommandOption> recoverOptions()
{
    return {{{QStringLiteral("l"), QStringLiteral("list")},
             QString(),
             QT_TRANSLATE_NOOP("QuorvelCli", "List what can be recovered.")},
            {{QStringLiteral("j"), QStringLiteral("json")},
             QString(),
             QT_TRANSLATE_NOOP("QuorvelCli",
                               "With --list: as JSON (keys: id, folder, start, duration_ms, protocol, "
                               "source, description; protocol and source are null when the "
                               "protocol is unknown).")},
            output(QStringLiteral("FILE"), QT_TRANSLATE_NOOP("QuorvelCli", "The file to write.")),
            force(QT_TRANSLATE_NOOP("QuorvelCli", "Replace FILE when it exists.")),
            protocol(Protocols::Network,
                     QT_TRANSLATE_NOOP("QuorvelCli",
                                       "The protocol it was recorded with, which gives the universe "
                                       "numbers their meaning; needed when it is unknown."))};
}

// Drops the first character and keeps at most the next eight; a shorter id gives what is left,
// possibly nothing.
QString shortId(const QString& id)
{
    return id.mid(1, 8);
}

int runRecover(const RecoverOptions& options, const CommandContext& context)
{
    QTextStream& out = context.out;
    QTextStream& err = context.err;
    const QList<RecoverableRecording> found = RecoverableRecording::find();
    // Every listing path returns ExitOk, even when nothing was found.
    if (options.list) {
        if (options.json) {
            QJsonArray list;
            // An invalid start time is written as null, and protocol and source are both null when
            // the protocol is None. duration_ms is the raw metadata duration.
            for (const RecoverableRecording& r : found) {
                QJsonObject o;
                o.insert(QStringLiteral("id"), r.id);
                o.insert(QStringLiteral("folder"), r.folderPath);
                o.insert(QStringLiteral("start"), r.metadata.startTime.isValid()
                                                      ? QJsonValue(r.metadata.startTime.toString(Qt::ISODate))
                                                      : QJsonValue(QJsonValue::Null));
                o.insert(QStringLiteral("duration_ms"), r.metadata.duration);
                const bool known = r.metadata.protocol != DmxProtocol::None;
                o.insert(QStringLiteral("protocol"),
                         known ? QJsonValue(RecordingMetadata::protocolName(r.metadata.protocol))
                               : QJsonValue(QJsonValue::Null));
                o.insert(QStringLiteral("source"),
                         known ? QJsonValue(r.metadata.sourceText()) : QJsonValue(QJsonValue::Null));
                o.insert(QStringLiteral("description"), r.metadata.description);
                list.append(o);
            }
            // With nothing found this prints an empty array and no "Nothing to recover" message,
            // so scripts always get valid JSON.
            out << QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
            out.flush();
            return ExitOk;
        }
        if (found.isEmpty())
            err << Texts::tr("Nothing to recover.") << Qt::endl;
        for (const RecoverableRecording& r : found) {
            const QString start = r.metadata.startTime.isValid()
                                      ? r.metadata.startTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      : Texts::tr("unknown start");
            const QString source =
                r.metadata.sourceText().isEmpty() ? Texts::tr("unknown protocol") : r.metadata.sourceText();
            // The id and the description pass through terminalSafe before printing; the start text
            // is built here from the date format or the translated fallback.
            out << terminalSafe(shortId(r.id)) << "  " << start << "  "
                << formatDuration(milliseconds(r.metadata.duration), 2) << "  " << source;
            if (!r.metadata.description.isEmpty())
                out << "  \"" << terminalSafe(r.metadata.description) << '"';
            out << '\n';
        }
        out.flush();
        return ExitOk;
    }

    // Empty when the id matches no recording or more than one.
    const std::optional<RecoverableRecording> r = RecoverableRecording::match(found, options.id);
    if (!r) {
        printUsageError(
            err, QStringLiteral("recover"),
            Texts::tr("No single recoverable recording is called '%1' (see quorvel-cli recover --list).")
                .arg(options.id));
        return ExitUsage;
    }
    // Saved without it, the universe numbers would read as another protocol's.
    if (r->metadata.protocol == DmxProtocol::None && options.protocol == DmxProtocol::None) {
        printUsageError(err, QStringLiteral("recover"),
                        Texts::tr("The protocol of '%1' is unknown (its metadata was lost); give it with "
                                  "--protocol artnet or --protocol sacn.")
                            .arg(terminalSafe(shortId(r->id))));
        return ExitUsage;
    }
    // Built from the output path before saving; its absolute path is what is printed on success.
    const QFileInfo target(options.output);
    // A refused output is ExitFailure, not ExitUsage; mayWriteOutput is given err to print its
    // reason.
    if (!mayWriteOutput(options.output, options.force, err))
        return ExitFailure;
    QuorvelProject project(false);
    // The --protocol value is passed even when the stored one is known; a failure prints the
    // folder and the project's error.
    if (!project.recover(r->folderPath, options.protocol)) {
        err << terminalSafe(r->folderPath) << ": " << terminalSafe(project.lastError()) << Qt::endl;
        return ExitFailure;
    }
    if (!project.save(options.output)) {
        const QString reason =
            project.lastError().isEmpty() ? Texts::tr("Unable to write the file") : project.lastError();
        err << options.output << ": " << reason << Qt::endl;
        // The folder is the only copy: it stays where it is, to be recovered again.
        project.keepRecording(QString());
        return ExitFailure;
    }
    // Saved: the project removes the folder when it goes.
    out << target.absoluteFilePath() << Qt::endl;
    return ExitOk;
}
} // namespace

ParseOutcome parseRecoverArguments(const QStringList& args, RecoverOptions* out)
{
    ArgumentValues values;
    // The protocol is optional here because only recordings with unknown metadata need it.
    ParseOutcome outcome = values.parse(recoverOptions(), 1, args);
    if (outcome.status == ParseStatus::Ok)
        outcome = readProtocol(values, Protocols::Network, Presence::Optional, &out->protocol);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    out->list = values.isSet(QStringLiteral("list"));
    out->json = values.isSet(QStringLiteral("json"));
    // Empty when no positional argument was given.
    out->id = values.positional().value(0);
    out->output = values.value(QStringLiteral("output"));
    out->force = values.isSet(QStringLiteral("force"));
    // --list takes nothing but --json, so an ID, --output or --protocol given with it is an error
    // rather than ignored.
    if (out->list) {
        if (!out->id.isEmpty() || values.isSet(QStringLiteral("output")) ||
            values.isSet(QStringLiteral("protocol")))
            return parseError(Texts::tr("--list takes no recording, no --output and no --protocol."));
        return {};
    }
    // Reached only without --list.
    if (out->json)
        return parseError(Texts::tr("--json goes with --list."));
    if (out->id.trimmed().isEmpty())
        return parseError(
            Texts::tr("Give --list, or the recording to recover (see quorvel-cli recover --list)."));
    // The ID is checked before --output, so a missing ID gets the more helpful message.
    return readOutput(values, Presence::Required, &out->output);
}

Command recoverCommand()
{
    Command c;
    c.name = QStringLiteral("recover");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "List and save recordings left unsaved by a crash.");
    c.usage = QT_TRANSLATE_NOOP(
        "QuorvelCli", "Usage: quorvel-cli recover --list [--json] | recover ID --output FILE [--force]\n"
                      "                         [--protocol artnet|sacn]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli", "A recorder that crashed, was killed or lost power leaves its recording on disk,\n"
                      "unsaved. --list shows these recordings: ID, start, duration, universes and\n"
                      "description. With an ID (or its first characters) the recording is saved to FILE\n"
                      "and its folder is removed; if the save fails, the folder stays. A recording whose\n"
                      "metadata was lost lists its protocol as unknown and is saved only with --protocol.\n");
    c.options = recoverOptions();
    c.notes = QT_TRANSLATE_NOOP("QuorvelCli", "Example:\n"
                                              "  quorvel-cli recover --list\n"
                                              "  quorvel-cli recover 3f2a -o rescued.tvcap\n");
    c.exec = bindCommand<RecoverOptions>(c.name, parseRecoverArguments, runRecover);
    return c;
}

} // namespace Cli
