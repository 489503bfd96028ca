#include "clicommands.h"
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

const char* const kRecoverHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Usage: quorvel-cli recover --list [--json] | recover ID --output FILE [--force]\n"
                  "                         [--protocol artnet|sacn]\n"
                  "\n"
                  "A recorder that crashed, was killed or lost power leaves its recording on disk,\n"
                  "unsaved. --list shows these recordings: ID, start, duration, universes and\n"
                  "description. With an ID (or its first characters) the recording is saved to FILE\n"
                  "and its folder is removed; if the save fails, the folder stays. A recording whose\n"
                  "metadata was lost lists its protocol as unknown and is saved only with --protocol.\n"
                  "\n"
                  "Options:\n"
                  "  -l, --list         List what can be recovered.\n"
                  "  -j, --json         With --list: as JSON (keys: id, folder, start, duration_ms,\n"
                  "                     protocol, source, description; protocol and source are null\n"
                  "                     when the protocol is unknown).\n"
                  "  -o, --output FILE  The file to write.\n"
                  "  -f, --force        Replace FILE when it exists.\n"
                  "  -p, --protocol artnet|sacn\n"
                  "                     The protocol it was recorded with, which gives the universe\n"
                  "                     numbers their meaning; needed when it is unknown.\n"
                  "  -h, --help         Show this help.\n"
                  "\n"
                  "Example:\n"
                  "  quorvel-cli recover --list\n"
                  "  quorvel-cli recover 3f2a -o rescued.tvcap\n");

QString shortId(const QString& id)
{
    return id.mid(1, 8);
}
} // namespace

QString recoverHelpText()
{
    return Texts::tr(kRecoverHelp);
}

int runRecover(const RecoverOptions& options, QTextStream& out, QTextStream& err)
{
    const QList<RecoverableRecording> found = RecoverableRecording::find();
    if (options.list) {
        if (options.json) {
            QJsonArray list;
            for (const RecoverableRecording& r : found) {
                QJsonObject o;
                o.insert(QStringLiteral("id"), r.id);
                o.insert(QStringLiteral("folder"), r.folderPath);
                o.insert(QStringLiteral("start"), r.metadata.startTime.isValid()
                                                      ? QJsonValue(r.metadata.startTime.toString(Qt::ISODate))
                                                      : QJsonValue(QJsonValue::Null));
                o.insert(QStringLiteral("duration_ms"), r.metadata.duration);
                const bool known = r.metadata.dmxProtocol() != DmxProtocol::None;
                o.insert(QStringLiteral("protocol"),
                         known ? QJsonValue(RecordingMetadata::protocolName(r.metadata.protocol))
                               : QJsonValue(QJsonValue::Null));
                o.insert(QStringLiteral("source"),
                         known ? QJsonValue(r.metadata.sourceText()) : QJsonValue(QJsonValue::Null));
                o.insert(QStringLiteral("description"), r.metadata.description);
                list.append(o);
            }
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
            out << terminalSafe(shortId(r.id)) << "  " << start << "  "
                << formatDuration(milliseconds(r.metadata.duration), 2) << "  " << source;
            if (!r.metadata.description.isEmpty())
                out << "  \"" << terminalSafe(r.metadata.description) << '"';
            out << '\n';
        }
        out.flush();
        return ExitOk;
    }

    const std::optional<RecoverableRecording> r = RecoverableRecording::match(found, options.id);
    if (!r) {
        printUsageError(
            err, QStringLiteral("recover"),
            Texts::tr("No single recoverable recording is called '%1' (see quorvel-cli recover --list).")
                .arg(options.id));
        return ExitUsage;
    }
    // Saved without it, the universe numbers would read as another protocol's.
    if (r->metadata.dmxProtocol() == DmxProtocol::None && options.protocol == DmxProtocol::None) {
        printUsageError(err, QStringLiteral("recover"),
                        Texts::tr("The protocol of '%1' is unknown (its metadata was lost); give it with "
                                  "--protocol artnet or --protocol sacn.")
                            .arg(terminalSafe(shortId(r->id))));
        return ExitUsage;
    }
    const QFileInfo target(options.output);
    if (!mayWriteOutput(options.output, options.force, err))
        return ExitFailure;
    QuorvelProject project(false);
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

} // namespace Cli
