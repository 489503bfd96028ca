/*
 * Implements the values command, which prints the 512 channel values of one universe at one time.
 * parseValuesArguments keeps the universe as text and defaults --at to 0. runValues turns the
 * universe text into an index by the recording's protocol and checks that the recording holds that
 * universe and the time. It then refuses a universe with no records and prints one line of
 * space-separated decimals.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"
#include "quorvelproject.h"
#include "recordingstore.h"

#include <QTextStream>

#include <algorithm>

using namespace std::chrono;

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

QVector<CommandOption> valuesOptions()
{
    return {
        {{QStringLiteral("u"), QStringLiteral("universe")},
         QStringLiteral("N"),
         QT_TRANSLATE_NOOP("QuorvelCli", "The universe number as the recorder shows it (Art-Net 0 to 32767, "
                                         "sACN 1 to 63999, random: the index).")},
        {{QStringLiteral("a"), QStringLiteral("at")},
         QStringLiteral("TIME"),
         QT_TRANSLATE_NOOP("QuorvelCli", "The time from the start of the recording; default 0. At most the "
                                         "recording's duration.")}};
}

int runValues(const ValuesOptions& options, const CommandContext& context)
{
    QTextStream& err = context.err;
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    const RecordingMetadata& m = project.metadata();
    const DmxProtocol protocol = m.protocol;
    // The same text names different universes under different protocols, so it is parsed against
    // the protocol the recording holds. An index that parses but is not in the universes bitset
    // gets the same error.
    const std::optional<UniverseIndex> index = UniverseNumbers::parseNumber(options.universe, protocol);
    if (!index || !m.universes.test(*index)) {
        printUsageError(err, QStringLiteral("values"),
                        Texts::tr("--universe: the recording holds no universe '%1'; it holds %2.")
                            .arg(options.universe, m.sourceText()));
        return ExitUsage;
    }
    // A time equal to the duration is accepted.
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
    // Up to three digits plus a space per channel, so 512 channels need at most 2048 characters.
    line.reserve(kDmxChannels * 4);
    // No trailing space: a space is added only before channels after the first, giving for example
    // "0 255 17 ...".
    for (int c = 0; c < kDmxChannels; ++c) {
        if (c)
            line += QLatin1Char(' ');
        line += QString::number(values[c]);
    }
    context.out << line << Qt::endl;
    return ExitOk;
}
} // namespace

ParseOutcome parseValuesArguments(const QStringList& args, ValuesOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(valuesOptions(), 1, args);
    if (outcome.status == ParseStatus::Ok)
        outcome = values.requireFile(&out->file);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    // Kept as text because its meaning depends on the recording's protocol, known only once
    // runValues opens the file.
    out->universe = values.value(QStringLiteral("universe"));
    if (out->universe.trimmed().isEmpty())
        return parseError(Texts::tr("--universe is required."));
    std::optional<milliseconds> at;
    // The outcome of readTime is returned as is; an absent --at gives 0.
    outcome = values.readTime(QStringLiteral("at"), &at);
    out->at = at.value_or(milliseconds(0));
    return outcome;
}

Command valuesCommand()
{
    Command c;
    c.name = QStringLiteral("values");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "Print the 512 channel values of a universe at a time.");
    c.usage = QT_TRANSLATE_NOOP("QuorvelCli", "Usage: quorvel-cli values FILE --universe N [--at TIME]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli", "Prints the 512 channel values of universe N at TIME as one line of decimal numbers\n"
                      "separated by single spaces, as the recorder's channel grid shows them. Before the\n"
                      "universe's first record every value is 0.\n");
    c.options = valuesOptions();
    c.notes = QT_TRANSLATE_NOOP("QuorvelCli", "Examples:\n"
                                              "  quorvel-cli values show.tvcap --universe 1\n"
                                              "  quorvel-cli values show.tvcap -u 1 --at 1:30.5\n");
    c.exec = bindCommand<ValuesOptions>(c.name, parseValuesArguments, runValues);
    return c;
}

} // namespace Cli
