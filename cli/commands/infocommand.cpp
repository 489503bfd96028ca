/*
 * Implements the info command, which prints what a recording holds, either as aligned text or as
 * one JSON object on standard output. The text covers the metadata, a table of each universe's
 * number, frame rate and record count, and the timecode segments. runInfo opens the file for a
 * summary only, so it reads the metadata and record counts. printTable lays out any
 * NetworkReportTable. It is used for the timecode segments, and with --stats for the tables that
 * NetworkReportTable::make builds from the stored network object.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"
#include "networkreport.h"
#include "networkreporttable.h"
#include "quorvelproject.h"
#include "timetextconversion.h"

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

// Both flags may be given, but runInfo returns right after the JSON, so --stats adds nothing
// there; the JSON already carries the network object.
QVector<CommandOption> infoOptions()
{
    return {
        {{QStringLiteral("j"), QStringLiteral("json")},
         QString(),
         QT_TRANSLATE_NOOP("QuorvelCli",
                           "Print one JSON object with the keys \"description\", \"start\" (ISO 8601), "
                           "\"duration_ms\", \"protocol\", \"source\", \"universes\" (objects with "
                           "\"index\", \"number\", \"frame_rate\" and \"records\"), \"network\" (what was "
                           "heard on the network while recording; null when the file does not say) and "
                           "\"timecode\" (the timecode segments: objects with \"at_ms\", \"start\", \"type\" "
                           "and \"end_ms\"; empty when no timecode was heard).")},
        {{QStringLiteral("s"), QStringLiteral("stats")},
         QString(),
         QT_TRANSLATE_NOOP("QuorvelCli",
                           "Also print the network statistics as tables: per universe the frames, mean and "
                           "fastest rate and largest gap; every source with its address, priority, packets, "
                           "sequence errors and lost packets; sources joining, leaving and timing out; "
                           "datagrams dropped by reason.")}};
}

// Columns as wide as their widest cell; a column of numbers to the right.
void printTable(QTextStream& out, const NetworkReportTable& table)
{
    // The header sets the column count. row.value(c) turns missing cells into empty strings, and
    // cells beyond the header are never read.
    const int columns = int(table.header.size());
    QVector<int> widths(columns, 0);
    QVector<bool> numeric(columns, true);
    // The header is measured for width but takes no part in the check for numeric columns.
    QVector<QStringList> cells{table.header};
    for (const QStringList& row : table.rows) {
        QStringList safe;
        for (int c = 0; c < columns; ++c) {
            // Cells are passed through terminalSafe before measuring, so the widths match the
            // printed text. Header texts are printed as they are.
            safe << terminalSafe(row.value(c));
            bool number = false;
            safe.back().toDouble(&number);
            // A column is right-aligned only when every non-empty cell parses as a number. Empty
            // cells do not break this, so a table with no rows has every column right-aligned.
            numeric[c] = numeric[c] && (number || safe.back().isEmpty());
        }
        cells.append(safe);
    }
    for (const QStringList& row : cells) {
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], int(row.at(c).size()));
    }
    for (const QStringList& row : cells) {
        QString line;
        for (int c = 0; c < columns; ++c)
            line += QStringLiteral("  ") +
                    (numeric[c] ? row.at(c).rightJustified(widths[c]) : row.at(c).leftJustified(widths[c]));
        // Trailing padding from a left-aligned last column is cut off, so no printed line ends in
        // spaces.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out << line << '\n';
    }
}

// An empty network object gives a single note. The heading tells from the untrimmed flag whether
// the figures cover the recording before trimming, and "duration" is cut to whole milliseconds.
// The universe table is always printed, even when empty, while the other parts are skipped when
// they have no rows and are the only ones with a title.
void printStatistics(QTextStream& out, const RecordingMetadata& m)
{
    out << '\n';
    if (m.network.isEmpty()) {
        out << Texts::tr("Network: no statistics in this file.") << '\n';
        return;
    }
    const qint64 duration = qint64(m.network.value(QStringLiteral("duration")).toDouble());
    out << (m.network.value(QLatin1String(NetworkReport::kUntrimmedKey)).toBool()
                ? Texts::tr("Network, over the whole recording before it was trimmed (%1 ms):").arg(duration)
                : Texts::tr("Network (%1 ms):").arg(duration))
        << '\n';
    using Part = NetworkReportTable::Part;
    const std::pair<Part, QString> parts[] = {{Part::Universes, QString()},
                                              {Part::Sources, Texts::tr("Sources:")},
                                              {Part::Events, Texts::tr("Events:")},
                                              {Part::Dropped, Texts::tr("Dropped:")}};
    for (const auto& part : parts) {
        const NetworkReportTable table = NetworkReportTable::make(m.network, m.protocol, part.first);
        if (table.rows.isEmpty() && part.first != Part::Universes)
            continue;
        if (!part.second.isEmpty())
            out << part.second << '\n';
        printTable(out, table);
    }
}

// One row per segment. The two millisecond columns hold only numbers, so printTable right-aligns
// them.
void printTimecode(QTextStream& out, const std::vector<TimecodeSegment>& segments)
{
    NetworkReportTable table;
    table.header =
        QStringList{Texts::tr("Start"), Texts::tr("Type"), Texts::tr("From (ms)"), Texts::tr("To (ms)")};
    for (const TimecodeSegment& segment : segments)
        table.rows.append(QStringList{TimecodeMath::toText(segment.start),
                                      TimecodeMath::typeName(segment.start.type),
                                      QString::number(segment.atMs), QString::number(segment.endMs)});
    printTable(out, table);
}

// An invalid time gives an empty string. The plain form shows the local wall-clock time without
// any offset.
QString startText(const QDateTime& start, bool iso)
{
    if (!start.isValid())
        return QString();
    if (!iso)
        return start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // With the offset, so the time means the same anywhere.
    return start.toOffsetFromUtc(start.offsetFromUtc()).toString(Qt::ISODate);
}

// Text and JSON show the same data, except that the JSON has no statistics tables and carries the
// raw network object instead. Both paths flush the stream before returning.
int runInfo(const InfoOptions& options, const CommandContext& context)
{
    QTextStream& out = context.out;
    QuorvelProject project(false);
    // The metadata and the record counts only: nothing of the file is unpacked.
    if (!openRecording(project, options.file, context.err, QuorvelProject::OpenPurpose::Summary))
        return ExitFailure;
    const RecordingMetadata& m = project.metadata();
    const DmxProtocol protocol = m.protocol;

    if (options.json) {
        // A missing start time or network object becomes JSON null rather than an empty string or
        // object. A universe with no stored rate reports 0.
        QJsonObject obj;
        obj.insert(QStringLiteral("description"), m.description);
        obj.insert(QStringLiteral("start"), m.startTime.isValid() ? QJsonValue(startText(m.startTime, true))
                                                                  : QJsonValue(QJsonValue::Null));
        obj.insert(QStringLiteral("duration_ms"), m.duration);
        obj.insert(QStringLiteral("protocol"), RecordingMetadata::protocolName(m.protocol));
        obj.insert(QStringLiteral("source"), m.sourceText());
        QJsonArray universes;
        // Visits the set bits of the universe set in ascending order, so the universes are listed
        // by index.
        for (int u = m.universes.findFirst(); u != bitvector::npos; u = m.universes.findNext(u)) {
            QJsonObject entry;
            entry.insert(QStringLiteral("index"), u);
            entry.insert(QStringLiteral("number"), UniverseNumbers::shownValue(u, protocol));
            entry.insert(QStringLiteral("frame_rate"),
                         m.frameRates.value(static_cast<UniverseIndex>(u), 0.0));
            entry.insert(QStringLiteral("records"), project.recordCount(static_cast<UniverseIndex>(u)));
            universes.append(entry);
        }
        obj.insert(QStringLiteral("universes"), universes);
        obj.insert(QStringLiteral("network"),
                   m.network.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m.network));
        obj.insert(QStringLiteral("timecode"), TimecodeSegments::toJson(m.timecode));
        out << QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Indented));
        out.flush();
        return ExitOk;
    }

    // Pads "label:" to 13 characters so the values line up; a longer label pushes its value right.
    const auto line = [&out](const QString& label, const QString& value) {
        out << QString(label + QLatin1Char(':')).leftJustified(13) << value << '\n';
    };
    line(Texts::tr("File"), terminalSafe(options.file));
    line(Texts::tr("Description"), terminalSafe(m.description));
    line(Texts::tr("Start"), m.startTime.isValid() ? startText(m.startTime, false) : Texts::tr("unknown"));
    const QString duration = formatDuration(milliseconds(m.duration), 2);
    // formatDuration may return an empty string; then only the "(N ms)" part is shown.
    line(Texts::tr("Duration"), (duration.isEmpty() ? QString() : duration + QLatin1Char(' ')) +
                                    Texts::tr("(%1 ms)").arg(m.duration));
    line(Texts::tr("Protocol"), RecordingMetadata::protocolName(m.protocol));
    line(Texts::tr("Source"), m.sourceText());
    line(Texts::tr("Universes"), QString::number(m.universes.count()));
    // The universe table uses fixed column widths of 8, 12 and 10 characters and shows rates with
    // two decimals; it appears only when at least one universe is set.
    if (m.universes.any()) {
        const QString header[3] = {Texts::tr("Number"), Texts::tr("Frame rate"), Texts::tr("Records")};
        out << "  " << header[0].rightJustified(8) << header[1].rightJustified(12)
            << header[2].rightJustified(10) << '\n';
        for (int u = m.universes.findFirst(); u != bitvector::npos; u = m.universes.findNext(u)) {
            const auto index = static_cast<UniverseIndex>(u);
            out << "  " << QString::number(UniverseNumbers::shownValue(u, protocol)).rightJustified(8)
                << QString::number(m.frameRates.value(index, 0.0), 'f', 2).rightJustified(12)
                << QString::number(project.recordCount(index)).rightJustified(10) << '\n';
        }
    }
    line(Texts::tr("Timecode"),
         m.timecode.empty() ? Texts::tr("none") : Texts::tr("%1 segments").arg(m.timecode.size()));
    if (!m.timecode.empty())
        printTimecode(out, m.timecode);
    if (options.stats)
        printStatistics(out, m);
    out.flush();
    return ExitOk;
}
} // namespace

// The flags are read whatever requireFile returns, and its outcome is returned as it stands.
ParseOutcome parseInfoArguments(const QStringList& args, InfoOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(infoOptions(), 1, args);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    outcome = values.requireFile(&out->file);
    out->json = values.isSet(QStringLiteral("json"));
    out->stats = values.isSet(QStringLiteral("stats"));
    return outcome;
}

// Builds the command entry; its option table is the same one that parseInfoArguments parses.
Command infoCommand()
{
    Command c;
    c.name = QStringLiteral("info");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "Show what a recording file holds (also as JSON).");
    c.usage = QT_TRANSLATE_NOOP("QuorvelCli", "Usage: quorvel-cli info FILE [--json] [--stats]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli", "Shows the description, start time, duration, protocol and source of a recording,\n"
                      "for each universe its number, frame rate and count of stored records, and the\n"
                      "timecode heard while recording as segments (where it started, its type, and the\n"
                      "recording time it ran from and to). The frame rate is the fastest 4-frame average;\n"
                      "--stats gives the mean rate and what was heard on the network while recording.\n");
    c.options = infoOptions();
    c.notes = QT_TRANSLATE_NOOP("QuorvelCli", "Examples:\n"
                                              "  quorvel-cli info show.tvcap\n"
                                              "  quorvel-cli info show.tvcap --json\n"
                                              "  quorvel-cli info show.tvcap --stats\n");
    c.exec = bindCommand<InfoOptions>(c.name, parseInfoArguments, runInfo);
    return c;
}

} // namespace Cli
