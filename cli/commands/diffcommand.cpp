/*
 * Implements the diff command. Parsing takes exactly two recording paths plus the universe,
 * tolerance, alignment and format options. runDiff opens both files, reads the universe list in
 * A's protocol, and hands both stores and durations to RecordingDiff::compare. The result is
 * printed as plain text or as one JSON document, with universes numbered as A shows them. The exit
 * code carries the verdict: 0 identical, 1 different, 2 for wrong arguments or a file that cannot
 * be read.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"
#include "quorvelproject.h"
#include "recordingdiff.h"
#include "recordingstore.h"
#include "timetextconversion.h"
#include "universenumbers.h"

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

struct DiffCommandOptions
{
    QString a;
    QString b;
    QString universes; // read once A's protocol is known
    // Converted to nanoseconds only in runDiff, where DiffOptions takes it.
    milliseconds tolerance{0};
    DiffAlign align = DiffAlign::Start;
    bool json = false;
};

QVector<CommandOption> diffOptions()
{
    return {
        {{QStringLiteral("u"), QStringLiteral("universes")},
         QStringLiteral("LIST"),
         QT_TRANSLATE_NOOP("QuorvelCli",
                           "The universes to compare, numbered as in A. Default: every universe "
                           "of either recording.")},
        {{QStringLiteral("tolerance")},
         QStringLiteral("TIME"),
         QT_TRANSLATE_NOOP("QuorvelCli", "How much earlier or later a change may come in B than in A (for "
                                         "example .002 for 2 ms). Default: 0.")},
        {{QStringLiteral("align")},
         QStringLiteral("start|first-change"),
         QT_TRANSLATE_NOOP("QuorvelCli",
                           "start (the default): both from their own start. first-change: B moved "
                           "so that its first change falls on A's.")},
        {{QStringLiteral("json")}, QString(), QT_TRANSLATE_NOOP("QuorvelCli", "Print the result as JSON.")},
    };
}

// A time in A's recording as the recorder's clock shows it.
QString timeText(qint64 ns)
{
    // formatClock gets whole milliseconds of the magnitude; a negative time gets its minus sign in
    // front. Sub-millisecond parts are dropped.
    return ns < 0 ? QStringLiteral("-") + formatClock(milliseconds(-ns / 1000000), 3, false, true)
                  : formatClock(milliseconds(ns / 1000000), 3, false, true);
}

QString valueText(int value)
{
    // A negative value means the channel has no data at that moment: "no data" in text, null in
    // JSON.
    return value < 0 ? Texts::tr("no data") : QString::number(value);
}

QJsonValue jsonValue(int value)
{
    return value < 0 ? QJsonValue() : QJsonValue(value);
}

// A length as seconds with milliseconds: a difference of 1 ms is worth showing.
QString secondsText(qint64 ns)
{
    // Example: 2500000000 ns prints "2.500 s".
    return Texts::tr("%1 s").arg(double(ns) / 1e9, 0, 'f', 3);
}

void printText(const DiffResult& r, const QString& a, const QString& b, DmxProtocol protocol,
               QTextStream& out)
{
    for (const MissingUniverse& m : r.missing) {
        const QString number = UniverseNumbers::shownNumber(m.universe, protocol);
        // A universe found in one file names that file; one with neither flag set gets its own
        // wording.
        if (m.inA || m.inB)
            out << Texts::tr("universe %1: only in %2").arg(number, terminalSafe(m.inA ? a : b)) << Qt::endl;
        else
            out << Texts::tr("universe %1: in neither recording").arg(number) << Qt::endl;
    }
    for (const ChannelDifference& d : r.channels) {
        // Separate strings for one and many, so translations can inflect each form.
        const QString spans = d.spans == 1 ? Texts::tr("1 span") : Texts::tr("%1 spans").arg(d.spans);
        out << Texts::tr("universe %1 channel %2: first difference at %3 (%4 in A, %5 in B), %6, %7")
                   .arg(UniverseNumbers::shownNumber(d.universe, protocol))
                   .arg(d.channel)
                   .arg(timeText(d.firstNs), valueText(d.valueA), valueText(d.valueB), spans,
                        secondsText(d.differingNs))
            << Qt::endl;
    }
    const int channels = int(r.channels.size());
    // The summary line is always printed after the details, ending with the missing count only
    // when some universe is missing.
    out << (channels == 1 ? Texts::tr("1 channel differs") : Texts::tr("%1 channels differ").arg(channels))
        << Texts::tr(", for %1 in all").arg(secondsText(r.differingNs));
    if (!r.missing.empty())
        out << (r.missing.size() == 1 ? Texts::tr("; 1 universe missing")
                                      : Texts::tr("; %1 universes missing").arg(r.missing.size()));
    out << Qt::endl;
}

void printJson(const DiffResult& r, const DiffCommandOptions& options, DmxProtocol protocol, QTextStream& out)
{
    QJsonObject o;
    o.insert(QStringLiteral("identical"), r.identical());
    // Times go out as milliseconds in doubles, so nanoseconds keep their fraction: 1500000 ns
    // becomes 1.5.
    o.insert(QStringLiteral("tolerance_ms"), double(options.tolerance.count()));
    o.insert(QStringLiteral("align"),
             options.align == DiffAlign::Start ? QStringLiteral("start") : QStringLiteral("first-change"));
    o.insert(QStringLiteral("offset_ms"), double(r.offsetNs) / 1e6);
    QJsonArray missing;
    for (const MissingUniverse& m : r.missing) {
        missing.append(QJsonObject{
            {QStringLiteral("universe"), double(UniverseNumbers::shownValue(m.universe, protocol))},
            {QStringLiteral("in"), m.inA   ? QStringLiteral("a")
                                   : m.inB ? QStringLiteral("b")
                                           : QStringLiteral("none")}});
    }
    o.insert(QStringLiteral("missing"), missing);
    QJsonArray channels;
    for (const ChannelDifference& d : r.channels) {
        channels.append(QJsonObject{
            {QStringLiteral("universe"), double(UniverseNumbers::shownValue(d.universe, protocol))},
            {QStringLiteral("channel"), d.channel},
            {QStringLiteral("first_ms"), double(d.firstNs) / 1e6},
            {QStringLiteral("a"), jsonValue(d.valueA)},
            {QStringLiteral("b"), jsonValue(d.valueB)},
            {QStringLiteral("spans"), d.spans},
            {QStringLiteral("differing_ms"), double(d.differingNs) / 1e6}});
    }
    o.insert(QStringLiteral("channels"), channels);
    o.insert(QStringLiteral("summary"),
             QJsonObject{{QStringLiteral("channels"), int(r.channels.size())},
                         {QStringLiteral("missing_universes"), int(r.missing.size())},
                         {QStringLiteral("differing_ms"), double(r.differingNs) / 1e6}});
    out << QJsonDocument(o).toJson(QJsonDocument::Indented);
}

int runDiff(const DiffCommandOptions& options, const CommandContext& context)
{
    QTextStream& err = context.err;
    QuorvelProject a(false);
    QuorvelProject b(false);
    // 1 says "different", so a file that cannot be read is trouble, as for diff(1).
    if (!openRecording(a, options.a, err) || !openRecording(b, options.b, err))
        return ExitUsage;
    // A's protocol alone decides how --universes is read and how universes are printed; B is
    // compared by universe index even when its protocol differs, with a warning.
    const DmxProtocol protocol = a.metadata().protocol;
    DiffOptions diff;
    // Example: --tolerance .002 reads as 2 ms, which becomes 2000000 ns.
    diff.toleranceNs = options.tolerance.count() * 1000000;
    diff.align = options.align;
    // An empty --universes leaves DiffOptions' own universe set in place.
    if (!options.universes.isEmpty()) {
        QString message;
        const std::optional<bitvector> set = parseUniverseList(options.universes, protocol, &message);
        // A bad list gets the parser's message after the option name, as a usage error with exit
        // 2.
        if (!set) {
            printUsageError(err, QStringLiteral("diff"), QStringLiteral("--universes: ") + message);
            return ExitUsage;
        }
        diff.universes = *set;
    }
    if (b.metadata().protocol != protocol)
        err << Texts::tr("warning: the recordings' protocols differ; universes are compared by index.")
            << Qt::endl;
    const DiffResult result =
        RecordingDiff::compare(*a.store(), a.recordingDuration(), *b.store(), b.recordingDuration(), diff);
    if (options.json)
        printJson(result, options, protocol, context.out);
    else if (result.identical())
        context.out << Texts::tr("identical") << Qt::endl;
    else
        printText(result, options.a, options.b, protocol, context.out);
    // The verdict, not the format, sets the code, so a difference shown as JSON still exits 1.
    return result.identical() ? ExitOk : ExitFailure;
}

ParseOutcome parseDiffArguments(const QStringList& args, DiffCommandOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(diffOptions(), 2, args);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    // Exactly two file names are needed; fewer or more is a usage error.
    if (values.positional().size() != 2)
        return parseError(Texts::tr("Name the two recordings to compare."));
    out->a = values.positional().at(0);
    out->b = values.positional().at(1);
    out->universes = values.value(QStringLiteral("universes"));
    out->json = values.isSet(QStringLiteral("json"));
    std::optional<milliseconds> tolerance;
    outcome = values.readTime(QStringLiteral("tolerance"), &tolerance);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    // No tolerance given means 0, so changes must fall at the same moment in both.
    out->tolerance = tolerance.value_or(milliseconds(0));
    // Only the exact spellings "start" and "first-change" are accepted; without --align the
    // struct's Start stays.
    if (values.isSet(QStringLiteral("align"))) {
        const QString align = values.value(QStringLiteral("align"));
        if (align == QLatin1String("start"))
            out->align = DiffAlign::Start;
        else if (align == QLatin1String("first-change"))
            out->align = DiffAlign::FirstChange;
        else
            return parseError(Texts::tr("--align: '%1' is not one of start or first-change.").arg(align));
    }
    return {};
}

} // namespace

Command diffCommand()
{
    Command c;
    c.name = QStringLiteral("diff");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "Compare what two recordings output over time.");
    c.usage =
        QT_TRANSLATE_NOOP("QuorvelCli", "Usage: quorvel-cli diff A B [--universes LIST] [--tolerance TIME]\n"
                                        "       [--align start|first-change] [--json]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Two recordings match when every channel of every compared universe has the same value\n"
        "at every moment, each change allowed to come up to the tolerance earlier or later in B.\n"
        "A recording that ended holds its last look. Prints \"identical\", or per universe and\n"
        "channel the first difference and the number of differing spans, then how many channels\n"
        "differ and for how long in all.\n");
    c.options = diffOptions();
    c.notes = QT_TRANSLATE_NOOP("QuorvelCli",
                                "Exit codes: 0 identical; 1 different; 2 wrong arguments, or a file that\n"
                                "cannot be read.\n"
                                "Example:\n"
                                "  quorvel-cli diff before.tvcap after.tvcap --tolerance .002\n");
    // parseDiffArguments fills a fresh DiffCommandOptions, and runDiff runs only when that parse
    // returns Ok.
    c.exec = bindCommand<DiffCommandOptions>(c.name, parseDiffArguments, runDiff);
    return c;
}

} // namespace Cli
