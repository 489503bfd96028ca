/*
 * Implements the changes command. Parsing collects the file, the raw universe text, the chosen
 * channels, an optional range and the output format. runChanges then opens the recording, checks
 * the universe against its metadata and replays every record from the start up to --to. For each
 * chosen channel it keeps the last value seen, and prints a line or a JSON object whenever a
 * record of that universe changes it at or after --from. The universe text stays unparsed until
 * run time because its numbering depends on the protocol the file records.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"
#include "commonoptions.h"
#include "quorvelproject.h"
#include "recordingreader.h"
#include "recordingstore.h"

#include <QTextStream>

#include <array>

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

using namespace CommonOptions;

struct ChangesOptions
{
    QString file;
    QString universe;          // read once the file tells the protocol
    std::vector<int> channels; // 1..512, ascending, each once
    std::optional<std::chrono::milliseconds> from;
    std::optional<std::chrono::milliseconds> to;
    bool json = false;
};

QVector<CommandOption> changesOptions()
{
    return QVector<CommandOption>{
               {{QStringLiteral("u"), QStringLiteral("universe")},
                QStringLiteral("N"),
                QT_TRANSLATE_NOOP("QuorvelCli",
                                  "The universe number as the recorder shows it (Art-Net 0 to 32767, "
                                  "sACN 1 to 63999, random: the index).")},
               {{QStringLiteral("c"), QStringLiteral("channel")},
                QStringLiteral("C[,C...]"),
                QT_TRANSLATE_NOOP("QuorvelCli", "The channels to follow, 1 to 512, separated by commas.")}} +
           range(QT_TRANSLATE_NOOP("QuorvelCli", "Start of the part to search; default the start."),
                 QT_TRANSLATE_NOOP("QuorvelCli", "End of the part; default the end of the recording.")) +
           QVector<CommandOption>{
               {{QStringLiteral("j"), QStringLiteral("json")},
                QString(),
                QT_TRANSLATE_NOOP("QuorvelCli", "Print one JSON array of objects with the keys \"time_ms\", "
                                                "\"universe\", \"channel\" and \"value\".")}};
}

// "2000.500": milliseconds with three decimals, as export writes them.
QString milliseconds3(qint64 ns)
{
    // Integer division drops anything below a microsecond. Example: 2000500000 ns gives 2000 and
    // 500000 / 1000 = 500, so "2000.500"; 1234567 ns gives "1.234".
    return QString::number(ns / 1000000) + QLatin1Char('.') +
           QString::number((ns % 1000000) / 1000).rightJustified(3, QLatin1Char('0'));
}

int runChanges(const ChangesOptions& options, const CommandContext& context)
{
    QTextStream& err = context.err;
    QTextStream& out = context.out;
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    const RecordingMetadata& m = project.metadata();
    const DmxProtocol protocol = m.protocol;
    // The number is read in the numbering of the file's protocol. An unreadable number, or a
    // universe the file does not hold, is a usage error (exit 2) that lists the universes held.
    const std::optional<UniverseIndex> index = UniverseNumbers::parseNumber(options.universe, protocol);
    if (!index || !m.universes.test(*index)) {
        printUsageError(err, QStringLiteral("changes"),
                        Texts::tr("--universe: the recording holds no universe '%1'; it holds %2.")
                            .arg(options.universe, m.sourceText()));
        return ExitUsage;
    }
    // Reading the records needs the store; without one the command fails with exit 1.
    if (!project.store()) {
        err << options.file << ": " << Texts::tr("Unable to read the recording's streams") << Qt::endl;
        return ExitFailure;
    }
    qint64 fromNs = 0;
    qint64 toNs = 0;
    // Clamps the optional bounds against the recording's length into nanoseconds; on a bad range
    // the helper has already printed to err, and the command exits 2.
    if (!recordingRange(options.from, options.to, project.recordingDuration(), QStringLiteral("changes"), err,
                        &fromNs, &toNs))
        return ExitUsage;
    // The number printed on each line, in the same numbering the user typed.
    const int shown = UniverseNumbers::shownValue(*index, protocol);
    // From the start: a change is told from the value before it, which may lie before --from.
    // The first record is compared with zeros, what the channel reads before it.
    RecordingReader reader(*project.store());
    // Reading from 0 rather than fromNs gives previous each channel's real value at --from, so a
    // value set before --from is not reported as a change at it.
    if (!reader.rewind(0, toNs)) {
        err << options.file << ": " << Texts::tr("Unable to read the recording's streams") << Qt::endl;
        return ExitFailure;
    }
    std::array<quint8, kDmxChannels> previous{};
    StoredRecord r;
    bool first = true;
    if (options.json)
        out << '[';
    while (reader.next(&r)) {
        // Other universes are skipped without touching previous, which tracks only this universe.
        if (r.universe != *index)
            continue;
        for (int channel : options.channels) {
            // parseChannels keeps channels in 1..512, so c always indexes values and previous.
            const auto c = static_cast<size_t>(channel - 1);
            const quint8 value = r.values[c];
            if (value == previous[c])
                continue;
            // previous is updated before the --from test, so changes before the range still set
            // the baseline. Example: channel 47 goes 0 to 255 at 1 s and back to 0 at 3 s; with
            // --from 2s only the 3 s change prints.
            previous[c] = value;
            if (r.timeNs < fromNs)
                continue;
            if (options.json) {
                out << (first ? "\n  " : ",\n  ") << "{\"time_ms\": " << milliseconds3(r.timeNs)
                    << ", \"universe\": " << shown << ", \"channel\": " << channel << ", \"value\": " << value
                    << '}';
            } else {
                out << milliseconds3(r.timeNs) << ' ' << shown << ' ' << channel << ' ' << value << '\n';
            }
            // first chooses the JSON separator, and after the loop it chooses between an empty
            // "[]" and a closing bracket on its own line.
            first = false;
        }
    }
    if (options.json)
        out << (first ? "]\n" : "\n]\n");
    out.flush();
    return ExitOk;
}

ParseOutcome parseChannels(const QString& text, std::vector<int>* out)
{
    // Indexed by channel number, which drops duplicates, and read back in order, so "3,1,3" gives
    // {1, 3}. Any empty or non-numeric part, as in "1,,2", is an error.
    std::vector<bool> chosen(kDmxChannels + 1, false);
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int channel = part.trimmed().toInt(&ok);
        if (!ok || channel < 1 || channel > kDmxChannels)
            return parseError(Texts::tr("--channel: '%1' is no channel; give 1 to 512, separated by commas.")
                                  .arg(part.trimmed()));
        chosen[static_cast<size_t>(channel)] = true;
    }
    for (int c = 1; c <= kDmxChannels; ++c)
        if (chosen[static_cast<size_t>(c)])
            out->push_back(c);
    return {};
}

ParseOutcome parseChangesArguments(const QStringList& args, ChangesOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(changesOptions(), 1, args);
    if (outcome.status == ParseStatus::Ok)
        outcome = values.requireFile(&out->file);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    // Both are required though parsed as options; a value of only spaces counts as missing.
    out->universe = values.value(QStringLiteral("universe"));
    if (out->universe.trimmed().isEmpty())
        return parseError(Texts::tr("--universe is required."));
    const QString channels = values.value(QStringLiteral("channel"));
    if (channels.trimmed().isEmpty())
        return parseError(Texts::tr("--channel is required."));
    outcome = parseChannels(channels, &out->channels);
    if (outcome.status == ParseStatus::Ok)
        outcome = readRange(values, Presence::Optional, &out->from, &out->to);
    out->json = values.isSet(QStringLiteral("json"));
    return outcome;
}
} // namespace

Command changesCommand()
{
    Command c;
    c.name = QStringLiteral("changes");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "List when channels of a universe changed, and to what.");
    c.usage =
        QT_TRANSLATE_NOOP("QuorvelCli", "Usage: quorvel-cli changes FILE --universe N --channel C[,C...] "
                                        "[--from TIME] [--to TIME] [--json]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Prints one line per change of the channels of universe N from --from to --to:\n"
        "\"time_ms universe channel value\", the time in milliseconds with three decimals, as\n"
        "export writes it. A channel reads 0 before the universe's first record, so a first\n"
        "record that is not 0 is a change. No change in the range prints nothing and exits 0.\n");
    c.options = changesOptions();
    c.notes =
        QT_TRANSLATE_NOOP("QuorvelCli", "Examples:\n"
                                        "  quorvel-cli changes show.tvcap --universe 1 --channel 47\n"
                                        "  quorvel-cli changes show.tvcap -u 1 -c 1,2 --from 12:00 --json\n");
    // bindCommand parses into a fresh ChangesOptions and calls runChanges only when the parse
    // returns Ok.
    c.exec = bindCommand<ChangesOptions>(c.name, parseChangesArguments, runChanges);
    return c;
}

} // namespace Cli
