#include "clicommands.h"
#include "quorvelproject.h"
#include "recordingexport.h"
#include "recordingreader.h"
#include "recordingstore.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

const char* const kExportHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli",
    "Usage: quorvel-cli export FILE --format csv|ola --output OUT [--from TIME] [--to TIME] [--wide]\n"
    "\n"
    "Writes the recording, or the part from..to, in another format and prints the written\n"
    "file's path. Each universe starts with its values at --from.\n"
    "  csv  A header line, then one row per channel change: time_ms (the recording's time in\n"
    "       milliseconds), universe, channel (1 to 512), value. A universe's first rows give\n"
    "       all its 512 channels. With --wide: one row per stored record, time_ms, universe\n"
    "       and the values of ch1 to ch512.\n"
    "  ola  The show-file text of Debian's ola recorder, for ola_recorder --playback.\n"
    "Universe numbers are those the recorder shows (Art-Net: the Port-Address; sACN: 1 to\n"
    "63999).\n"
    "\n"
    "Options:\n"
    "  --format csv|ola   The format to write.\n"
    "  -o, --output OUT   The file to write.\n"
    "  --from TIME        Start of the part to write; default the start.\n"
    "  --to TIME          End of the part; default the end of the recording.\n"
    "  --wide             csv: one row of 512 values per stored record.\n"
    "  -f, --force        Replace OUT when it exists.\n"
    "  -h, --help         Show this help.\n"
    "\n"
    "Examples:\n"
    "  quorvel-cli export show.tvcap --format csv -o show.csv\n"
    "  quorvel-cli export show.tvcap --format ola -o show.ola --from 1m --to 2m\n");
} // namespace

QString exportHelpText()
{
    return Texts::tr(kExportHelp);
}

int runExport(const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    if (!project.store()) {
        err << options.file << ": " << Texts::tr("Unable to read the recording's streams") << Qt::endl;
        return ExitFailure;
    }
    qint64 fromNs = 0;
    qint64 toNs = 0;
    if (!recordingRange(options.from, options.to, project.recordingDuration(), QStringLiteral("export"), err,
                        &fromNs, &toNs))
        return ExitUsage;
    const QFileInfo target(options.output);
    if (!mayWriteOutput(options.output, options.force, err))
        return ExitFailure;
    const DmxProtocol protocol = project.metadata().dmxProtocol();
    const auto number = [protocol](UniverseIndex u) { return shownUniverseNumber(u, protocol); };
    RecordingReader reader(*project.store());
    QSaveFile file(options.output);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && options.format == ExportFormat::Csv)
        ok = RecordingExport::writeCsv(
            reader, fromNs, toNs, number,
            options.wide ? RecordingExport::CsvLayout::Wide : RecordingExport::CsvLayout::Changes, file);
    else if (ok)
        ok = RecordingExport::writeOlaShow(reader, fromNs, toNs, number, file);
    // Committed only when everything was written: a failed export leaves no partial file.
    if (!ok || !file.commit()) {
        err << options.output << ": "
            << (file.errorString().isEmpty() ? Texts::tr("Unable to write the file") : file.errorString())
            << Qt::endl;
        return ExitFailure;
    }
    out << target.absoluteFilePath() << Qt::endl;
    return ExitOk;
}

} // namespace Cli
