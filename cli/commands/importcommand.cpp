/*
 * Implements the import command, which turns a pcap or pcapng capture of Art-Net or sACN into a
 * saved recording file. parseImportArguments fills ImportCommandOptions, using
 * readInterfaceAddress for the optional IPv4 address and prefix. runImport checks that the output
 * may be written, then runs CaptureImport into a fresh QuorvelProject while ImportProgress shows
 * percentages on a StatusLine. It prints the ImportReport, maps the ImportStatus to an exit code,
 * and saves the project with SaveProgress. Reports and progress go to standard error; only the
 * saved file's path goes to standard output.
 */
#include "argumentvalues.h"
#include "captureimport.h"
#include "clicommands.h"
#include "command.h"
#include "commonoptions.h"
#include "progressreporter.h"
#include "quorvelproject.h"
#include "saveprogress.h"
#include "statusline.h"
#include "universenumbers.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

using namespace CommonOptions;

// The parsed command line. The import member is handed to CaptureImport as it stands, and the
// other fields are used by runImport itself.
struct ImportCommandOptions
{
    QString capture;
    QString output;
    QString description;
    // A protocol of None, or a universe set with no bit set, leaves the choice to the import;
    // runImport then expects two passes over the capture.
    ImportOptions import;
    bool force = false;
    bool quiet = false;
};

// Option table for both parsing and help. --universes is accepted here, but parseImportArguments
// refuses it unless --protocol is also given.
QVector<CommandOption> importOptions()
{
    return {
        output(QStringLiteral("FILE"), QT_TRANSLATE_NOOP("QuorvelCli", "The recording file to write.")),
        protocol(Protocols::Network,
                 QT_TRANSLATE_NOOP("QuorvelCli", "The protocol to import. Default: the one with the "
                                                 "most valid data packets in the capture.")),
        {{QStringLiteral("u"), QStringLiteral("universes")},
         QStringLiteral("LIST"),
         QT_TRANSLATE_NOOP(
             "QuorvelCli",
             "1 to 16 universes as numbers and ranges, for example \"1-4, 8\"; needs --protocol. "
             "Default: every universe of the protocol in the capture, when there are at most "
             "16.")},
        {{QStringLiteral("interface-address")},
         QStringLiteral("ADDR[/PREFIX]"),
         QT_TRANSLATE_NOOP("QuorvelCli",
                           "The recorder's IPv4 address on the captured network (prefix length 24 unless "
                           "given): Art-Net from outside its subnet and datagrams sent to other hosts are "
                           "left out, as a recorder there would not have recorded them. Default: every "
                           "sender in the capture.")},
        {{QStringLiteral("d"), QStringLiteral("description")},
         QStringLiteral("TEXT"),
         QT_TRANSLATE_NOOP("QuorvelCli", "The description stored in the file.")},
        force(QT_TRANSLATE_NOOP(
            "QuorvelCli", "Replace FILE when it exists; without it an existing file is never replaced.")),
        quiet(),
    };
}

// The share of the capture read, on the status line; a first reading that chooses the
// protocol or universes is the first of two passes.
class ImportProgress : public ProgressReporter
{
public:
    // The capture's name and size are read once. The size is the denominator of every percentage,
    // so growth of the file while it is read is not followed.
    ImportProgress(StatusLine& status, const QString& capture, int passes)
        : m_status(status), m_name(QFileInfo(capture).fileName()), m_size(QFileInfo(capture).size()),
          m_passes(passes)
    {
    }
    // m_pass starts at 0, so the first step shows as pass 1 and a second step as pass 2.
    void stepBegun() override { ++m_pass; }
    // Only the byte position drives the display; step progress and step ends show nothing.
    void stepAdvanced(int) override {}
    void stepEnded() override {}
    void inputPositionReached(qint64 position) override
    {
        // The result is clamped at 100 in case the position passes the size read at construction.
        // A size of 0, such as for an empty file, always shows 0%. For example, 1,500,000 bytes
        // read of 3,000,000 gives 50.
        const int percent = m_size > 0 ? int(std::min<qint64>(100, position * 100 / m_size)) : 0;
        // The pass numbers appear only when two passes were announced, so a single-pass import
        // shows the shorter text.
        const QString text = m_passes > 1 ? Texts::tr("Reading %1 (pass %2 of %3): %4%")
                                                .arg(m_name)
                                                .arg(m_pass)
                                                .arg(m_passes)
                                                .arg(percent)
                                          : Texts::tr("Reading %1: %2%").arg(m_name).arg(percent);
        m_status.show(text);
    }

private:
    StatusLine& m_status;
    QString m_name;
    qint64 m_size;
    // The total pass count fixed by runImport; it is not changed by the steps that are actually
    // reported.
    int m_passes;
    int m_pass = 0;
};

// std::map keeps its keys in order, so the items come in universe-index order, each as "shown
// number: count", joined by ", ".
QString shownList(const std::map<UniverseIndex, qint64>& counts, DmxProtocol protocol)
{
    QStringList items;
    for (const auto& [universe, count] : counts)
        items << Texts::tr("%1: %2").arg(UniverseNumbers::shownNumber(universe, protocol)).arg(count);
    return items.join(QStringLiteral(", "));
}

// Three lines at most: the totals always, the per-universe counts only when a protocol was chosen
// and counted, and the reasons for leaving data out only when at least one count is above zero.
void printReport(const ImportReport& r, QTextStream& err)
{
    err << Texts::tr("Read %1 frames: %2 UDP datagrams, %3 Art-Net and %4 sACN data packets.")
               .arg(r.frames)
               .arg(r.datagrams)
               .arg(r.artNetDatagrams)
               .arg(r.sacnDatagrams)
        << Qt::endl;
    if (r.protocol != DmxProtocol::None && !r.perUniverse.empty())
        err << Texts::tr("%1 per universe: %2.")
                   .arg(RecordingMetadata::protocolName(r.protocol), shownList(r.perUniverse, r.protocol))
            << Qt::endl;
    QStringList dropped;
    // Walks every ImportDrop value by index up to kImportDropCount; the dropped array and the enum
    // must keep the same order.
    for (int i = 0; i < kImportDropCount; ++i) {
        if (r.dropped[size_t(i)] > 0)
            dropped << Texts::tr("%1 %2").arg(importDropText(ImportDrop(i))).arg(r.dropped[size_t(i)]);
    }
    if (!dropped.isEmpty())
        err << Texts::tr("Left out: %1.").arg(dropped.join(QStringLiteral(", "))) << Qt::endl;
}

// Sums only the plain files directly in the folder, without subfolders; the sum is the total that
// SaveProgress measures saving against.
qint64 folderBytes(const QString& path)
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(path).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

// The output is checked before the capture is read, so an existing file without --force fails at
// once. In quiet mode no progress reporter is given and the report is printed only on failure.
// Each failure status maps to an exit code: 3 for nothing to import, 2 for a choice the user must
// make, and 1 for read, write or cancel errors.
int runImport(const ImportCommandOptions& options, const CommandContext& context)
{
    QTextStream& err = context.err;
    if (!mayWriteOutput(options.output, options.force, err))
        return ExitFailure;
    StatusLine status(err, StatusLine::detect());
    // Two passes are expected when the protocol or the universes are left to the import, as the
    // help text of ImportProgress describes.
    const bool choosing = options.import.protocol == DmxProtocol::None ||
                          options.import.universes.findFirst() == bitvector::npos;
    ImportProgress progress(status, options.capture, choosing ? 2 : 1);
    QuorvelProject project(true);
    CaptureImport import(options.capture, options.import);
    const ImportStatus result = import.run(project, options.quiet ? nullptr : &progress);
    // The status line is cleared before the report, so report lines do not mix with the percentage
    // text.
    status.finish();
    if (!options.quiet || result != ImportStatus::Imported)
        printReport(import.report(), err);
    switch (result) {
    case ImportStatus::Imported:
        break;
    case ImportStatus::NothingStored:
        err << Texts::tr("Nothing was imported: no frame of the chosen universes reached the recording.")
            << Qt::endl;
        return ExitNothingRecorded;
    case ImportStatus::NoDmx:
        err << import.errorString() << Qt::endl;
        return ExitNothingRecorded;
    // Both statuses mean the user must narrow the choice, so they are reported as a usage error
    // with a hint about the 16-universe limit.
    case ImportStatus::TooManyUniverses:
    case ImportStatus::BadChoice:
        printUsageError(err, QStringLiteral("import"),
                        import.errorString() + QLatin1Char(' ') +
                            Texts::tr("Choose at most 16 with --protocol and --universes."));
        return ExitUsage;
    case ImportStatus::CaptureError:
        // Only the capture error text passes through terminalSafe before it is printed; the other
        // statuses print errorString as it stands.
        err << terminalSafe(import.errorString()) << Qt::endl;
        return ExitFailure;
    case ImportStatus::StoreError:
    case ImportStatus::Cancelled:
        err << import.errorString() << Qt::endl;
        return ExitFailure;
    }
    if (!options.quiet)
        err << Texts::tr("Imported %1 frames of %2.")
                   .arg(import.report().framesStored)
                   .arg(project.metadata().sourceText())
            << Qt::endl;
    // The description is set after the import and before saving, so it is stored in the file
    // whatever the capture held.
    project.setDescription(options.description);
    // saving stays null in quiet mode, so save() gets nullptr and shows no progress.
    std::unique_ptr<SaveProgress> saving;
    if (!options.quiet)
        saving = std::make_unique<SaveProgress>(status, options.output,
                                                folderBytes(project.recordingFolderPath()));
    const bool saved = project.save(options.output, saving.get());
    status.finish();
    if (!saved) {
        // Falls back to a generic text when the project gives no error string.
        const QString reason =
            project.lastError().isEmpty() ? Texts::tr("Unable to write the file") : project.lastError();
        err << options.output << ": " << reason << Qt::endl;
        return ExitFailure;
    }
    context.out << QFileInfo(options.output).absoluteFilePath() << Qt::endl;
    return ExitOk;
}

ParseOutcome readInterfaceAddress(const ArgumentValues& values, ImportOptions* out)
{
    if (!values.isSet(QStringLiteral("interface-address")))
        return {};
    const QString text = values.value(QStringLiteral("interface-address")).trimmed();
    const QString address = text.section(QLatin1Char('/'), 0, 0);
    const QString prefix = text.section(QLatin1Char('/'), 1);
    const QStringList parts = address.split(QLatin1Char('.'));
    quint32 value = 0;
    bool ok = parts.size() == 4;
    for (const QString& part : parts) {
        bool partOk = false;
        const int byte = part.toInt(&partOk);
        ok = ok && partOk && byte >= 0 && byte <= 255 && part.size() <= 3;
        // Masking keeps a rejected part from spilling into the neighbouring bytes; such input is
        // refused below in any case.
        value = (value << 8) | quint32(byte & 0xFF);
    }
    bool prefixOk = true;
    const int length = prefix.isEmpty() ? 24 : prefix.toInt(&prefixOk);
    if (!ok || value == 0 || !prefixOk || length < 1 || length > 32)
        return parseError(
            Texts::tr(
                "--interface-address: '%1' is not an IPv4 address with an optional prefix length (1 to 32).")
                .arg(text));
    out->interfaceAddress = value;
    out->prefixLength = length;
    return {};
}

// The first positional argument is the capture. Output, protocol, universes and interface address
// are read in this order, and each runs only while the outcome is still Ok. --universes needs the
// protocol because readUniverses reads the numbers according to it. The description and flags are
// filled even after an error, but the outcome returned still reports the error.
ParseOutcome parseImportArguments(const QStringList& args, ImportCommandOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(importOptions(), 1, args);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    if (values.positional().isEmpty())
        return parseError(Texts::tr("Name the capture file to import (pcap or pcapng)."));
    out->capture = values.positional().constFirst();
    outcome = readOutput(values, Presence::Required, &out->output);
    if (outcome.status == ParseStatus::Ok)
        outcome = readProtocol(values, Protocols::Network, Presence::Optional, &out->import.protocol);
    if (outcome.status == ParseStatus::Ok && values.isSet(QStringLiteral("universes"))) {
        if (out->import.protocol == DmxProtocol::None)
            return parseError(Texts::tr("--universes needs --protocol: the numbers depend on it."));
        outcome = readUniverses(values, out->import.protocol, &out->import.universes);
    }
    if (outcome.status == ParseStatus::Ok)
        outcome = readInterfaceAddress(values, &out->import);
    out->description = values.value(QStringLiteral("description"));
    out->force = values.isSet(QStringLiteral("force"));
    out->quiet = values.isSet(QStringLiteral("quiet"));
    return outcome;
}

} // namespace

// Builds the command entry. The exit codes stated in the notes follow the switch in runImport.
Command importCommand()
{
    Command c;
    c.name = QStringLiteral("import");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "Turn a packet capture of Art-Net or sACN into a recording.");
    c.usage = QT_TRANSLATE_NOOP("QuorvelCli",
                                "Usage: quorvel-cli import CAPTURE --output FILE [--protocol artnet|sacn]\n"
                                "       [--universes LIST] [--interface-address ADDR[/PREFIX]]\n"
                                "       [--description TEXT] [--force] [--quiet]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Reads a pcap or pcapng capture (Ethernet, Linux cooked, raw IP or BSD loopback; IPv4\n"
        "UDP, fragments put back together) and runs every Art-Net or sACN datagram through the\n"
        "receivers of a live recording, with the capture's timestamps as arrival times; the\n"
        "recording starts at the first stored frame. Prints what the capture held (datagrams,\n"
        "per protocol, per universe, what was left out and why) on standard error and the\n"
        "written file's path on standard output.\n");
    c.options = importOptions();
    c.notes = QT_TRANSLATE_NOOP("QuorvelCli",
                                "Exit codes: 0 saved; 1 the capture or the file cannot be read or written;\n"
                                "2 wrong arguments, or more than 16 universes to choose from; 3 nothing to\n"
                                "import.\n"
                                "Example:\n"
                                "  quorvel-cli import show.pcapng -o show.tvcap -p sacn -u 1-4\n");
    // Binds the parser and runImport through the file-local ImportCommandOptions rather than a
    // shared options type.
    c.exec = bindCommand<ImportCommandOptions>(c.name, parseImportArguments, runImport);
    return c;
}

} // namespace Cli
