#include "clicommands.h"

#include "cliapplication.h"
#include "clirecorder.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "timetextconversion.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QVector>

#include <algorithm>

using namespace std::chrono;

namespace Cli {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

const char* const kTimeHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "TIME is written as the new-recording dialog's duration field takes it:\n"
                  "  90        90 seconds (a bare number below 100 is seconds)\n"
                  "  3m30s     3 minutes 30 seconds; h, m and s may carry a fraction: 1.5h, .5m\n"
                  "  1:30.5    a clock time: 1 minute 30.5 seconds; 1:02:03 is 1 hour 2 minutes 3 seconds\n"
                  "  13000     a bare number from 100 up is packed hours, minutes and seconds: 1:30:00\n"
                  "            (210 is 2 minutes 10 seconds)\n");

const char* const kMainHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Usage: quorvel-cli COMMAND [options]\n"
                  "\n"
                  "Records Ethernet DMX (Art-Net, sACN) without a display, and reads, checks and trims\n"
                  "recording files (.tvcap) as the recorder writes them.\n"
                  "\n"
                  "Commands:\n"
                  "  interfaces  List the network interfaces a recording can use.\n"
                  "  record      Record 1 to 16 universes into a recording file.\n"
                  "  info        Show what a recording file holds (also as JSON).\n"
                  "  values      Print the 512 channel values of a universe at a time.\n"
                  "  trim        Write a copy of a recording cut to a time range.\n"
                  "  recover     List and save recordings left unsaved by a crash.\n"
                  "  play        Send a recording onto the network (Art-Net or sACN).\n"
                  "  export      Write a recording as CSV or as a show file of Debian's ola.\n"
                  "\n"
                  "Options:\n"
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

const char* const kInterfacesHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Usage: quorvel-cli interfaces\n"
                  "\n"
                  "Lists the Ethernet-type network interfaces: index, name, IPv4 address, MAC address and\n"
                  "whether the interface is connected. record --interface takes the index, the name or\n"
                  "the MAC address.\n"
                  "\n"
                  "Options:\n"
                  "  -h, --help  Show this help.\n"
                  "\n"
                  "Example:\n"
                  "  quorvel-cli interfaces\n");

const char* const kRecordHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli",
    "Usage: quorvel-cli record --protocol artnet|sacn|random --universes LIST [options]\n"
    "\n"
    "Records until the stop condition is met, 30 minutes have passed, or SIGINT (Ctrl+C) or\n"
    "SIGTERM arrives; then saves the recording and prints the written file's path on\n"
    "standard output. State changes and, at most four times a second, the universes\n"
    "delivering data and the trigger value go to standard error. A second signal while\n"
    "saving does not interrupt the save.\n"
    "\n"
    "Options:\n"
    "  -p, --protocol artnet|sacn|random\n"
    "        The protocol to receive. random is a test source of random values that needs\n"
    "        no network.\n"
    "  -u, --universes LIST\n"
    "        1 to 16 universes as numbers and ranges, for example \"1-4, 8, 10\". Numbers\n"
    "        are those the recorder shows: Art-Net 0 to 32767 (the Port-Address), sACN 1 to\n"
    "        63999, random 0 to 65534.\n"
    "  -i, --interface IFACE\n"
    "        The network interface: its index, name or MAC address (see\n"
    "        quorvel-cli interfaces). Default: the interface last chosen in the recorder,\n"
    "        else the first connected one. Not used by the random source.\n"
    "  --start immediately|U:C<op>V\n"
    "        When recording starts. immediately (the default): with the first frame.\n"
    "        U:C<op>V: when channel C (1 to 512) of universe U compares with value V (0 to\n"
    "        255) by =, > or <, for example 1:5>100. Comparisons no value can meet (>255,\n"
    "        <0) are refused.\n"
    "  --stop user|after:TIME|U:C<op>V\n"
    "        When recording stops. user (the default): on SIGINT or SIGTERM.\n"
    "        after:TIME: after TIME, more than 0 and at most 30 minutes (after:3m30s).\n"
    "        U:C<op>V: as for --start. Every recording ends after 30 minutes at most.\n"
    "  -d, --description TEXT\n"
    "        The description stored in the file.\n"
    "  -o, --output FILE\n"
    "        The file to write. Default: recording-YYYYMMDD-HHMMSS.tvcap in the current\n"
    "        folder, named after the start time.\n"
    "  -f, --force\n"
    "        Replace FILE when it exists; without it an existing file is never replaced.\n"
    "  -q, --quiet\n"
    "        Print nothing on standard error but errors.\n"
    "  --takes\n"
    "        Record past the 30-minute limit in consecutive takes: at the limit the take\n"
    "        is saved and the next starts at once from the same capture, no frame lost or\n"
    "        doubled. Take 2, 3... go to FILE-2, FILE-3... (or to names made from their\n"
    "        start times); each path is printed once saved. Not with --stop after:TIME.\n"
    "  -h, --help\n"
    "        Show this help.\n"
    "\n"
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

const char* const kInfoHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Usage: quorvel-cli info FILE [--json]\n"
                  "\n"
                  "Shows the description, start time, duration, protocol and source of a recording, and\n"
                  "for each universe its number, frame rate and count of stored records.\n"
                  "\n"
                  "Options:\n"
                  "  -j, --json  Print one JSON object with the keys \"description\", \"start\" (ISO 8601),\n"
                  "              \"duration_ms\", \"protocol\", \"source\" and \"universes\" (objects with\n"
                  "              \"index\", \"number\", \"frame_rate\" and \"records\").\n"
                  "  -h, --help  Show this help.\n"
                  "\n"
                  "Examples:\n"
                  "  quorvel-cli info show.tvcap\n"
                  "  quorvel-cli info show.tvcap --json\n");

const char* const kValuesHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Usage: quorvel-cli values FILE --universe N [--at TIME]\n"
                  "\n"
                  "Prints the 512 channel values of universe N at TIME as one line of decimal numbers\n"
                  "separated by single spaces, as the recorder's channel grid shows them. Before the\n"
                  "universe's first record every value is 0.\n"
                  "\n"
                  "Options:\n"
                  "  -u, --universe N  The universe number as the recorder shows it (Art-Net 0 to 32767,\n"
                  "                    sACN 1 to 63999, random: the index).\n"
                  "  -a, --at TIME     The time from the start of the recording; default 0. At most the\n"
                  "                    recording's duration.\n"
                  "  -h, --help        Show this help.\n"
                  "\n"
                  "Examples:\n"
                  "  quorvel-cli values show.tvcap --universe 1\n"
                  "  quorvel-cli values show.tvcap -u 1 --at 1:30.5\n");

const char* const kTrimHelp = QT_TRANSLATE_NOOP(
    "QuorvelCli", "Usage: quorvel-cli trim FILE --from TIME --to TIME --output OUT [--force]\n"
                  "\n"
                  "Writes a copy of the recording that holds the range from..to, exactly as a trimmed\n"
                  "save of the recorder writes it: times start again at 0 and values that did not change\n"
                  "inside the range are carried to its start. Prints the written file's path.\n"
                  "\n"
                  "Options:\n"
                  "  --from TIME        Start of the range; before --to.\n"
                  "  --to TIME          End of the range; at most the recording's duration.\n"
                  "  -o, --output OUT   The file to write.\n"
                  "  -f, --force        Replace OUT when it exists.\n"
                  "  -h, --help         Show this help.\n"
                  "\n"
                  "Example:\n"
                  "  quorvel-cli trim show.tvcap --from 1m --to 2m30s -o act1.tvcap\n");

const QStringList& commands()
{
    static const QStringList names{QStringLiteral("interfaces"), QStringLiteral("record"),
                                   QStringLiteral("info"),       QStringLiteral("values"),
                                   QStringLiteral("trim"),       QStringLiteral("recover"),
                                   QStringLiteral("play"),       QStringLiteral("export")};
    return names;
}

QString startText(const QDateTime& start, bool iso)
{
    if (!start.isValid())
        return QString();
    if (!iso)
        return start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // With the offset, so the time means the same anywhere.
    return start.toOffsetFromUtc(start.offsetFromUtc()).toString(Qt::ISODate);
}

QString padRight(const QString& s, int width)
{
    return s.leftJustified(width, QLatin1Char(' '));
}

} // namespace

QString helpText(const QString& command)
{
    QString text;
    if (command.isEmpty())
        text = Texts::tr(kMainHelp) + QLatin1Char('\n') + Texts::tr(kTimeHelp);
    else if (command == QLatin1String("interfaces"))
        text = Texts::tr(kInterfacesHelp);
    else if (command == QLatin1String("record"))
        text = Texts::tr(kRecordHelp) + QLatin1Char('\n') + Texts::tr(kTimeHelp);
    else if (command == QLatin1String("info"))
        text = Texts::tr(kInfoHelp);
    else if (command == QLatin1String("values"))
        text = Texts::tr(kValuesHelp) + QLatin1Char('\n') + Texts::tr(kTimeHelp);
    else if (command == QLatin1String("trim"))
        text = Texts::tr(kTrimHelp) + QLatin1Char('\n') + Texts::tr(kTimeHelp);
    else if (command == QLatin1String("recover"))
        text = recoverHelpText();
    else if (command == QLatin1String("play"))
        text = playHelpText() + QLatin1Char('\n') + Texts::tr(kTimeHelp);
    else if (command == QLatin1String("export"))
        text = exportHelpText() + QLatin1Char('\n') + Texts::tr(kTimeHelp);
    return text;
}

bool mayWriteOutput(const QString& path, bool force, QTextStream& err)
{
    const QFileInfo target(path);
    if (target.isDir()) {
        err << path << ": " << Texts::tr("Is a folder") << Qt::endl;
        return false;
    }
    if (target.exists() && !force) {
        err << path << ": " << Texts::tr("File exists; use --force to replace it.") << Qt::endl;
        return false;
    }
    return true;
}

QString usageLine(const QString& command)
{
    const QString help = helpText(commands().contains(command) ? command : QString());
    return help.left(help.indexOf(QLatin1Char('\n')));
}

void printUsageError(QTextStream& err, const QString& command, const QString& message)
{
    const bool known = commands().contains(command);
    err << message << '\n'
        << usageLine(command) << '\n'
        << Texts::tr("Run \"%1 --help\" for more.")
               .arg(known ? QStringLiteral("quorvel-cli ") + command : QStringLiteral("quorvel-cli"))
        << Qt::endl;
}

QList<NetworkInterfaceInfo> currentInterfaces()
{
    NetworkInterfaceTable& table = NetworkInterfaceTable::instance();
    table.enumerate();
    QList<NetworkInterfaceInfo> list;
    for (int index : table.indexes()) {
        table.isConnected(index); // refreshes address and state
        if (const std::optional<NetworkInterfaceInfo> info = table.info(index))
            list << *info;
    }
    return list;
}

QString interfaceDescription(const NetworkInterfaceInfo& info)
{
    return QStringLiteral("%1 %2, %3, %4")
        .arg(info.index)
        .arg(info.friendlyName, info.address ? ipv4ToString(info.address) : Texts::tr("no IPv4 address"),
             info.mac.toString());
}

QString terminalSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '\\':
            safe += QLatin1String("\\\\");
            continue;
        case '\n':
            safe += QLatin1String("\\n");
            continue;
        case '\r':
            safe += QLatin1String("\\r");
            continue;
        case '\t':
            safe += QLatin1String("\\t");
            continue;
        case 0x1B:
            safe += QLatin1String("\\e");
            continue;
        default:
            break;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            safe += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            safe += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    return safe;
}

bool openRecording(QuorvelProject& project, const QString& path, QTextStream& err,
                   QuorvelProject::OpenPurpose purpose)
{
    if (QFileInfo(path).isDir()) {
        err << terminalSafe(path) << ": " << Texts::tr("Is a folder") << Qt::endl;
        return false;
    }
    if (project.open(path, nullptr, purpose)) {
        for (const QString& warning : project.openWarnings())
            err << terminalSafe(path) << ": " << Texts::tr("warning: %1").arg(warning) << Qt::endl;
        return true;
    }
    // A file shorter than a header carries no message of its own.
    const QString reason =
        project.lastError().isEmpty()
            ? QCoreApplication::translate("QuorvelProjectHeader", "Unrecognised file format")
            : project.lastError();
    err << terminalSafe(path) << ": " << terminalSafe(reason) << Qt::endl;
    return false;
}

int runInterfaces(QTextStream& out, QTextStream& err)
{
    const QList<NetworkInterfaceInfo> interfaces = currentInterfaces();
    if (interfaces.isEmpty()) {
        err << Texts::tr("No network interfaces found.") << Qt::endl;
        return ExitOk;
    }
    QList<QStringList> rows;
    rows << QStringList{Texts::tr("Index"), Texts::tr("Name"), Texts::tr("Address"), Texts::tr("MAC"),
                        Texts::tr("Connected")};
    for (const NetworkInterfaceInfo& info : interfaces)
        rows << QStringList{QString::number(info.index), info.friendlyName,
                            info.address ? ipv4ToString(info.address) : QStringLiteral("-"),
                            info.mac.toString(), info.connected ? Texts::tr("yes") : Texts::tr("no")};
    QVector<int> widths(rows.constFirst().size(), 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], int(row[c].size()));
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? padRight(row[c], widths[c] + 2) : row[c];
        out << line << '\n';
    }
    out.flush();
    return ExitOk;
}

int runRecord(const RecordOptions& options, QTextStream& out, QTextStream& err, CliApplication* app)
{
    if (!app) {
        err << Texts::tr("record needs the program's application object.") << Qt::endl;
        return ExitFailure;
    }
    Recorder recorder(options, out, err);
    app->setSessionHandler(&recorder);
    std::optional<int> code = recorder.start();
    if (!code)
        code = app->exec();
    app->setSessionHandler(nullptr);
    return *code;
}

int runInfo(const InfoOptions& options, QTextStream& out, QTextStream& err)
{
    QuorvelProject project(false);
    // The metadata and the record counts only: nothing of the file is unpacked.
    if (!openRecording(project, options.file, err, QuorvelProject::OpenPurpose::Summary))
        return ExitFailure;
    const RecordingMetadata& m = project.metadata();
    const DmxProtocol protocol = m.dmxProtocol();

    if (options.json) {
        QJsonObject obj;
        obj.insert(QStringLiteral("description"), m.description);
        obj.insert(QStringLiteral("start"), m.startTime.isValid() ? QJsonValue(startText(m.startTime, true))
                                                                  : QJsonValue(QJsonValue::Null));
        obj.insert(QStringLiteral("duration_ms"), m.duration);
        obj.insert(QStringLiteral("protocol"), RecordingMetadata::protocolName(m.protocol));
        obj.insert(QStringLiteral("source"), m.sourceText());
        QJsonArray universes;
        for (int u = m.universes.findFirst(); u != bitvector::npos; u = m.universes.findNext(u)) {
            QJsonObject entry;
            entry.insert(QStringLiteral("index"), u);
            entry.insert(QStringLiteral("number"), shownUniverseNumber(u, protocol));
            entry.insert(QStringLiteral("frame_rate"),
                         m.frameRates.value(static_cast<UniverseIndex>(u), 0.0));
            entry.insert(QStringLiteral("records"), project.recordCount(static_cast<UniverseIndex>(u)));
            universes.append(entry);
        }
        obj.insert(QStringLiteral("universes"), universes);
        out << QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Indented));
        out.flush();
        return ExitOk;
    }

    const auto line = [&out](const QString& label, const QString& value) {
        out << padRight(label + QLatin1Char(':'), 13) << value << '\n';
    };
    line(Texts::tr("File"), terminalSafe(options.file));
    line(Texts::tr("Description"), terminalSafe(m.description));
    line(Texts::tr("Start"), m.startTime.isValid() ? startText(m.startTime, false) : Texts::tr("unknown"));
    const QString duration = formatDuration(milliseconds(m.duration), 2);
    line(Texts::tr("Duration"), (duration.isEmpty() ? QString() : duration + QLatin1Char(' ')) +
                                    Texts::tr("(%1 ms)").arg(m.duration));
    line(Texts::tr("Protocol"), RecordingMetadata::protocolName(m.protocol));
    line(Texts::tr("Source"), m.sourceText());
    line(Texts::tr("Universes"), QString::number(m.universes.count()));
    if (m.universes.any()) {
        const QString header[3] = {Texts::tr("Number"), Texts::tr("Frame rate"), Texts::tr("Records")};
        out << "  " << header[0].rightJustified(8) << header[1].rightJustified(12)
            << header[2].rightJustified(10) << '\n';
        for (int u = m.universes.findFirst(); u != bitvector::npos; u = m.universes.findNext(u)) {
            const auto index = static_cast<UniverseIndex>(u);
            out << "  " << QString::number(shownUniverseNumber(u, protocol)).rightJustified(8)
                << QString::number(m.frameRates.value(index, 0.0), 'f', 2).rightJustified(12)
                << QString::number(project.recordCount(index)).rightJustified(10) << '\n';
        }
    }
    out.flush();
    return ExitOk;
}

int runValues(const ValuesOptions& options, QTextStream& out, QTextStream& err)
{
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    const RecordingMetadata& m = project.metadata();
    const DmxProtocol protocol = m.dmxProtocol();
    const std::optional<UniverseIndex> index = parseUniverseNumber(options.universe, protocol);
    if (!index || !m.universes.test(*index)) {
        printUsageError(err, QStringLiteral("values"),
                        Texts::tr("--universe: the recording holds no universe '%1'; it holds %2.")
                            .arg(options.universe, m.sourceText()));
        return ExitUsage;
    }
    if (options.at.count() > m.duration) {
        printUsageError(err, QStringLiteral("values"),
                        Texts::tr("--at: %1 ms lies after the end of the recording (%2 ms).")
                            .arg(options.at.count())
                            .arg(m.duration));
        return ExitUsage;
    }
    // Zeros would read as a blackout that was recorded.
    if (!project.store() || project.store()->recordCount(*index) == 0) {
        err << options.file << ": "
            << Texts::tr("No data was received on universe %1.").arg(options.universe.trimmed()) << Qt::endl;
        return ExitFailure;
    }
    quint8 values[kDmxChannels] = {};
    // No record yet at that time: the grid shows zeros.
    if (!project.store() || !project.store()->readFrame(*index, options.at.count(), values))
        std::fill(std::begin(values), std::end(values), quint8(0));
    QString line;
    line.reserve(kDmxChannels * 4);
    for (int c = 0; c < kDmxChannels; ++c) {
        if (c)
            line += QLatin1Char(' ');
        line += QString::number(values[c]);
    }
    out << line << Qt::endl;
    return ExitOk;
}

int runTrim(const TrimOptions& options, QTextStream& out, QTextStream& err)
{
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    const qint64 duration = project.recordingDuration();
    if (options.to.count() > duration) {
        printUsageError(err, QStringLiteral("trim"),
                        Texts::tr("--to: %1 ms lies after the end of the recording (%2 ms).")
                            .arg(options.to.count())
                            .arg(duration));
        return ExitUsage;
    }
    const QFileInfo target(options.output);
    if (!mayWriteOutput(options.output, options.force, err))
        return ExitFailure;
    // The recorder's trimmed save, of the range as the trim region would hold it.
    project.trimChanged(options.to - options.from);
    if (!project.save(options.output, RecordingRange{options.from.count(), options.to.count()})) {
        const QString reason =
            project.lastError().isEmpty() ? Texts::tr("Unable to write the file") : project.lastError();
        err << options.output << ": " << reason << Qt::endl;
        return ExitFailure;
    }
    out << target.absoluteFilePath() << Qt::endl;
    return ExitOk;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err, CliApplication* app)
{
    if (args.isEmpty()) {
        printUsageError(err, QString(), Texts::tr("No command given."));
        return ExitUsage;
    }
    const QString command = args.constFirst();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("-h") || command == QLatin1String("--help") ||
        command == QLatin1String("help")) {
        const QString topic = rest.value(0);
        out << helpText(commands().contains(topic) ? topic : QString());
        out.flush();
        return ExitOk;
    }
    if (command == QLatin1String("-v") || command == QLatin1String("--version")) {
        out << "quorvel-cli " << QUORVEL_VERSION << Qt::endl;
        return ExitOk;
    }
    if (!commands().contains(command)) {
        printUsageError(err, QString(), Texts::tr("Unknown command '%1'.").arg(command));
        return ExitUsage;
    }

    ParseOutcome outcome;
    RecordOptions record;
    InfoOptions info;
    ValuesOptions values;
    TrimOptions trim;
    RecoverOptions recover;
    PlayOptions play;
    ExportOptions exportOptions;
    if (command == QLatin1String("interfaces"))
        outcome = parseInterfacesArguments(rest);
    else if (command == QLatin1String("record"))
        outcome = parseRecordArguments(rest, &record);
    else if (command == QLatin1String("info"))
        outcome = parseInfoArguments(rest, &info);
    else if (command == QLatin1String("values"))
        outcome = parseValuesArguments(rest, &values);
    else if (command == QLatin1String("recover"))
        outcome = parseRecoverArguments(rest, &recover);
    else if (command == QLatin1String("play"))
        outcome = parsePlayArguments(rest, &play);
    else if (command == QLatin1String("export"))
        outcome = parseExportArguments(rest, &exportOptions);
    else
        outcome = parseTrimArguments(rest, &trim);

    if (outcome.status == ParseStatus::Help) {
        out << helpText(command);
        out.flush();
        return ExitOk;
    }
    if (outcome.status == ParseStatus::Error) {
        printUsageError(err, command, outcome.error);
        return ExitUsage;
    }
    if (command == QLatin1String("interfaces"))
        return runInterfaces(out, err);
    if (command == QLatin1String("record"))
        return runRecord(record, out, err, app);
    if (command == QLatin1String("info"))
        return runInfo(info, out, err);
    if (command == QLatin1String("values"))
        return runValues(values, out, err);
    if (command == QLatin1String("recover"))
        return runRecover(recover, out, err);
    if (command == QLatin1String("play"))
        return runPlay(play, out, err, app);
    if (command == QLatin1String("export"))
        return runExport(exportOptions, out, err);
    return runTrim(trim, out, err);
}

} // namespace Cli
