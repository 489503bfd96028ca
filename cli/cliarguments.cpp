#include "cliarguments.h"

#include "playbackschedule.h"
#include "recordingchecks.h"
#include "sacnpacket.h"
#include "timetextconversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

using namespace std::chrono;

namespace Cli {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QString());
}

QCommandLineOption valueOption(const QStringList& names)
{
    return QCommandLineOption(names, QString(), QStringLiteral("value"));
}

QCommandLineOption flagOption(const QStringList& names)
{
    return QCommandLineOption(names, QString());
}

// Runs the parser over the command's arguments; Ok when they parsed and help was not asked.
ParseOutcome runParser(QCommandLineParser& parser, const QStringList& args, int maxPositional)
{
    const QCommandLineOption help = helpOption();
    parser.addOption(help);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // The parser expects the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("quorvel-cli")} + args))
        return {ParseStatus::Error, parser.errorText()};
    if (parser.isSet(help))
        return {ParseStatus::Help, QString()};
    const QStringList extra = parser.positionalArguments().mid(maxPositional);
    if (!extra.isEmpty())
        return {ParseStatus::Error, Texts::tr("Unexpected argument '%1'.").arg(extra.constFirst())};
    return {};
}

ParseOutcome error(const QString& text)
{
    return {ParseStatus::Error, text};
}

ParseOutcome requireFile(const QCommandLineParser& parser, QString* file)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.constFirst().isEmpty())
        return error(Texts::tr("No recording file given."));
    *file = positional.constFirst();
    return {};
}

bool readTimeOption(const QCommandLineParser& parser, const QString& name, milliseconds* out,
                    QString* message)
{
    const QString text = parser.value(name);
    const std::optional<milliseconds> ms = parseTime(text);
    if (!ms) {
        *message = Texts::tr("--%1: '%2' is not a time such as 90, 3m30s, 1:30.5 or 13000.").arg(name, text);
        return false;
    }
    *out = *ms;
    return true;
}

} // namespace

std::optional<DmxProtocol> parseProtocol(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("artnet"))
        return DmxProtocol::ArtNet;
    if (t == QLatin1String("sacn"))
        return DmxProtocol::Sacn;
    if (t == QLatin1String("random"))
        return DmxProtocol::Random;
    return std::nullopt;
}

std::optional<bitvector> parseUniverseList(const QString& text, DmxProtocol protocol, QString* error)
{
    return RecordingChecks::universeList(text, protocol, error);
}

std::optional<ChannelCondition> parseChannelCondition(const QString& text, DmxProtocol protocol,
                                                      QString* error)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*([^:\s]*)\s*:\s*(\d+)\s*([=<>])\s*(\d+)\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        *error =
            Texts::tr("'%1' is not a channel condition such as 1:5>100 (universe:channel, then =, > or <, "
                      "then a value).")
                .arg(text);
        return std::nullopt;
    }
    QString reason;
    const auto refuse = [&] {
        *error = Texts::tr("'%1': %2").arg(text, reason);
        return std::nullopt;
    };
    const std::optional<UniverseIndex> universe = RecordingChecks::universe(m.captured(1), protocol, &reason);
    if (!universe)
        return refuse();
    // Digits beyond any number's range read as none.
    bool ok = false;
    const uint channel = m.captured(2).toUInt(&ok);
    if (!RecordingChecks::channel(ok ? qint64(channel) : -1, &reason))
        return refuse();
    const uint value = m.captured(4).toUInt(&ok);
    const QChar opChar = m.captured(3).at(0);
    const ChannelValueOperator op = opChar == QLatin1Char('>')   ? ChannelValueOperator::GreaterThan
                                    : opChar == QLatin1Char('<') ? ChannelValueOperator::LessThan
                                                                 : ChannelValueOperator::EqualTo;
    if (!RecordingChecks::comparison(op, ok ? qint64(value) : -1, &reason))
        return refuse();
    ChannelCondition c;
    c.universe = *universe;
    c.channel = static_cast<quint16>(channel - 1);
    c.op = op;
    c.value = static_cast<quint8>(value);
    return c;
}

bool parseStartCondition(const QString& text, DmxProtocol protocol, StartRecordCondition* out, QString* error)
{
    if (text.trimmed().compare(QLatin1String("immediately"), Qt::CaseInsensitive) == 0) {
        out->setImmediately();
        return true;
    }
    const std::optional<ChannelCondition> c = parseChannelCondition(text, protocol, error);
    if (!c)
        return false;
    out->setChannelValue(c->universe, c->channel, c->value, c->op);
    return true;
}

bool parseStopCondition(const QString& text, DmxProtocol protocol, StopRecordCondition* out, QString* error)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("user"), Qt::CaseInsensitive) == 0) {
        out->setWaitingUserStop();
        return true;
    }
    static const QString after = QStringLiteral("after:");
    if (t.startsWith(after, Qt::CaseInsensitive)) {
        const QString timeText = t.mid(after.size());
        const std::optional<milliseconds> ms = parseTime(timeText);
        if (!ms) {
            *error = Texts::tr("'%1' is not a time such as 90, 3m30s, 1:30.5 or 13000.").arg(timeText);
            return false;
        }
        QString reason;
        if (!RecordingChecks::duration(*ms, &reason)) {
            *error = Texts::tr("'%1': %2").arg(text, reason);
            return false;
        }
        out->setAfterTime(ms->count());
        return true;
    }
    const std::optional<ChannelCondition> c = parseChannelCondition(text, protocol, error);
    if (!c)
        return false;
    // Keeps the 30-minute limit that every recording has.
    out->setWaitingUserStop();
    out->setChannelValue(c->universe, c->channel, c->value, c->op);
    return true;
}

std::optional<milliseconds> parseTime(const QString& text)
{
    const QString t = text.trimmed();
    // The dialog's hour-minute-second form reads the empty text as 0; a command line
    // that names an option gives it a value.
    if (t.isEmpty())
        return std::nullopt;
    return parseDialogDuration(t);
}

std::optional<MacAddress> parseMacAddress(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9a-f]{2})([:-])([0-9a-f]{2})\\2([0-9a-f]{2})"
                                                        "\\2([0-9a-f]{2})\\2([0-9a-f]{2})\\2([0-9a-f]{2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    MacAddress mac;
    const int groups[6] = {1, 3, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i)
        mac.bytes[size_t(i)] = static_cast<quint8>(m.captured(groups[i]).toUInt(nullptr, 16));
    return mac;
}

int findInterface(const QString& text, const QList<NetworkInterfaceInfo>& interfaces)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    bool isNumber = false;
    const int index = t.toInt(&isNumber);
    if (isNumber) {
        for (const NetworkInterfaceInfo& info : interfaces) {
            if (info.index == index)
                return index;
        }
    }
    for (const NetworkInterfaceInfo& info : interfaces) {
        if (info.friendlyName == t)
            return info.index;
    }
    if (const std::optional<MacAddress> mac = parseMacAddress(t)) {
        // Bridges and VLANs share MACs: the lowest index, as the table answers it.
        int best = -1;
        for (const NetworkInterfaceInfo& info : interfaces) {
            if (info.mac == *mac && (best == -1 || info.index < best))
                best = info.index;
        }
        return best;
    }
    return -1;
}

int defaultInterface(const QList<NetworkInterfaceInfo>& interfaces, quint64 preferredMac)
{
    const MacAddress preferred = MacAddress::fromUInt64(preferredMac);
    int best = -1;
    if (!preferred.isNull()) {
        for (const NetworkInterfaceInfo& info : interfaces) {
            if (info.mac == preferred && (best == -1 || info.index < best))
                best = info.index;
        }
    }
    if (best != -1)
        return best;
    for (const NetworkInterfaceInfo& info : interfaces) {
        if (info.connected && (best == -1 || info.index < best))
            best = info.index;
    }
    return best;
}

ParseOutcome parseRecordArguments(const QStringList& args, RecordOptions* out)
{
    QCommandLineParser parser;
    const QCommandLineOption protocol = valueOption({QStringLiteral("p"), QStringLiteral("protocol")});
    const QCommandLineOption universes = valueOption({QStringLiteral("u"), QStringLiteral("universes")});
    const QCommandLineOption iface = valueOption({QStringLiteral("i"), QStringLiteral("interface")});
    const QCommandLineOption start = valueOption({QStringLiteral("start")});
    const QCommandLineOption stop = valueOption({QStringLiteral("stop")});
    const QCommandLineOption description = valueOption({QStringLiteral("d"), QStringLiteral("description")});
    const QCommandLineOption output = valueOption({QStringLiteral("o"), QStringLiteral("output")});
    const QCommandLineOption force = flagOption({QStringLiteral("f"), QStringLiteral("force")});
    const QCommandLineOption quiet = flagOption({QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption takes = flagOption({QStringLiteral("takes")});
    parser.addOptions({protocol, universes, iface, start, stop, description, output, force, quiet, takes});
    ParseOutcome outcome = runParser(parser, args, 0);
    if (outcome.status != ParseStatus::Ok)
        return outcome;

    if (!parser.isSet(protocol))
        return error(Texts::tr("--protocol is required (artnet, sacn or random)."));
    const std::optional<DmxProtocol> p = parseProtocol(parser.value(protocol));
    if (!p)
        return error(
            Texts::tr("--protocol: '%1' is not one of artnet, sacn or random.").arg(parser.value(protocol)));
    out->protocol = *p;

    if (!parser.isSet(universes))
        return error(Texts::tr("--universes is required (for example 1-4, 8, 10)."));
    QString message;
    const std::optional<bitvector> set = parseUniverseList(parser.value(universes), *p, &message);
    if (!set)
        return error(QStringLiteral("--universes: ") + message);
    out->universes = *set;

    out->interfaceText = parser.value(iface);
    if (parser.isSet(iface) && out->interfaceText.trimmed().isEmpty())
        return error(Texts::tr("--interface: give an interface index, name or MAC address."));

    out->start.setImmediately();
    if (parser.isSet(start) && !parseStartCondition(parser.value(start), *p, &out->start, &message))
        return error(QStringLiteral("--start: ") + message);
    out->stop.setWaitingUserStop();
    if (parser.isSet(stop) && !parseStopCondition(parser.value(stop), *p, &out->stop, &message))
        return error(QStringLiteral("--stop: ") + message);

    if (parser.isSet(takes)) {
        if (out->stop.kind() == ConditionType::AfterTime)
            return error(Texts::tr("--takes goes on past the 30-minute limit; --stop after:TIME ends "
                                   "the recording before it."));
        out->takes = TakeMode::Consecutive;
    }

    out->description = parser.value(description);
    out->output = parser.value(output);
    if (parser.isSet(output) && out->output.isEmpty())
        return error(Texts::tr("--output: give a file name."));
    out->force = parser.isSet(force);
    out->quiet = parser.isSet(quiet);
    return {};
}

ParseOutcome parseInfoArguments(const QStringList& args, InfoOptions* out)
{
    QCommandLineParser parser;
    const QCommandLineOption json = flagOption({QStringLiteral("j"), QStringLiteral("json")});
    parser.addOption(json);
    ParseOutcome outcome = runParser(parser, args, 1);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    outcome = requireFile(parser, &out->file);
    out->json = parser.isSet(json);
    return outcome;
}

ParseOutcome parseValuesArguments(const QStringList& args, ValuesOptions* out)
{
    QCommandLineParser parser;
    const QCommandLineOption universe = valueOption({QStringLiteral("u"), QStringLiteral("universe")});
    const QCommandLineOption at = valueOption({QStringLiteral("a"), QStringLiteral("at")});
    parser.addOptions({universe, at});
    ParseOutcome outcome = runParser(parser, args, 1);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    outcome = requireFile(parser, &out->file);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    if (!parser.isSet(universe) || parser.value(universe).trimmed().isEmpty())
        return error(Texts::tr("--universe is required."));
    out->universe = parser.value(universe);
    QString message;
    out->at = milliseconds(0);
    if (parser.isSet(at) && !readTimeOption(parser, QStringLiteral("at"), &out->at, &message))
        return error(message);
    return {};
}

ParseOutcome parseTrimArguments(const QStringList& args, TrimOptions* out)
{
    QCommandLineParser parser;
    const QCommandLineOption from = valueOption({QStringLiteral("from")});
    const QCommandLineOption to = valueOption({QStringLiteral("to")});
    const QCommandLineOption output = valueOption({QStringLiteral("o"), QStringLiteral("output")});
    const QCommandLineOption force = flagOption({QStringLiteral("f"), QStringLiteral("force")});
    parser.addOptions({from, to, output, force});
    ParseOutcome outcome = runParser(parser, args, 1);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    outcome = requireFile(parser, &out->file);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    if (!parser.isSet(from) || !parser.isSet(to))
        return error(Texts::tr("--from and --to are required."));
    QString message;
    if (!readTimeOption(parser, QStringLiteral("from"), &out->from, &message) ||
        !readTimeOption(parser, QStringLiteral("to"), &out->to, &message))
        return error(message);
    if (out->from >= out->to)
        return error(Texts::tr("--from must lie before --to."));
    if (parser.value(output).isEmpty())
        return error(Texts::tr("--output is required."));
    out->output = parser.value(output);
    out->force = parser.isSet(force);
    return {};
}

ParseOutcome parseRecoverArguments(const QStringList& args, RecoverOptions* out)
{
    QCommandLineParser parser;
    const QCommandLineOption list = flagOption({QStringLiteral("l"), QStringLiteral("list")});
    const QCommandLineOption json = flagOption({QStringLiteral("j"), QStringLiteral("json")});
    const QCommandLineOption output = valueOption({QStringLiteral("o"), QStringLiteral("output")});
    const QCommandLineOption force = flagOption({QStringLiteral("f"), QStringLiteral("force")});
    const QCommandLineOption protocol = valueOption({QStringLiteral("p"), QStringLiteral("protocol")});
    parser.addOptions({list, json, output, force, protocol});
    ParseOutcome outcome = runParser(parser, args, 1);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    if (parser.isSet(protocol)) {
        const std::optional<DmxProtocol> p = parseProtocol(parser.value(protocol));
        if (!p || *p == DmxProtocol::Random)
            return error(
                Texts::tr("--protocol: '%1' is not one of artnet or sacn.").arg(parser.value(protocol)));
        out->protocol = *p;
    }
    out->list = parser.isSet(list);
    out->json = parser.isSet(json);
    out->id = parser.positionalArguments().value(0);
    out->output = parser.value(output);
    out->force = parser.isSet(force);
    if (out->list) {
        if (!out->id.isEmpty() || parser.isSet(output) || parser.isSet(protocol))
            return error(Texts::tr("--list takes no recording, no --output and no --protocol."));
        return {};
    }
    if (out->json)
        return error(Texts::tr("--json goes with --list."));
    if (out->id.trimmed().isEmpty())
        return error(Texts::tr("Give --list, or the recording to recover (see quorvel-cli recover --list)."));
    if (out->output.isEmpty())
        return error(Texts::tr("--output is required."));
    return {};
}

ParseOutcome parseInterfacesArguments(const QStringList& args)
{
    QCommandLineParser parser;
    return runParser(parser, args, 0);
}

std::optional<double> parseRate(const QString& text)
{
    QString t = text.trimmed().toLower();
    if (t.endsWith(QLatin1Char('x')) || t.endsWith(QChar(0x00D7)))
        t.chop(1);
    bool ok = false;
    const double rate = t.toDouble(&ok);
    // A little slack so that 0.1 and 10 written by hand are taken.
    if (!ok || rate < PlaybackSchedule::kMinRate - 1e-9 || rate > PlaybackSchedule::kMaxRate + 1e-9)
        return std::nullopt;
    return rate;
}

namespace {

// --from and --to where given; the range must not be empty.
ParseOutcome readRange(const QCommandLineParser& parser, std::optional<milliseconds>* from,
                       std::optional<milliseconds>* to)
{
    QString message;
    for (const auto& option :
         {std::make_pair(QStringLiteral("from"), from), std::make_pair(QStringLiteral("to"), to)}) {
        if (!parser.isSet(option.first))
            continue;
        milliseconds value{0};
        if (!readTimeOption(parser, option.first, &value, &message))
            return error(message);
        *option.second = value;
    }
    if (*from && *to && **from >= **to)
        return error(Texts::tr("--from must lie before --to."));
    return {};
}

} // namespace

ParseOutcome parsePlayArguments(const QStringList& args, PlayOptions* out)
{
    QCommandLineParser parser;
    const QCommandLineOption protocol = valueOption({QStringLiteral("p"), QStringLiteral("protocol")});
    const QCommandLineOption iface = valueOption({QStringLiteral("i"), QStringLiteral("interface")});
    const QCommandLineOption rate = valueOption({QStringLiteral("r"), QStringLiteral("rate")});
    const QCommandLineOption from = valueOption({QStringLiteral("from")});
    const QCommandLineOption to = valueOption({QStringLiteral("to")});
    const QCommandLineOption loop = flagOption({QStringLiteral("l"), QStringLiteral("loop")});
    const QCommandLineOption map = valueOption({QStringLiteral("m"), QStringLiteral("map")});
    const QCommandLineOption priority = valueOption({QStringLiteral("priority")});
    const QCommandLineOption broadcast = flagOption({QStringLiteral("broadcast")});
    const QCommandLineOption quiet = flagOption({QStringLiteral("q"), QStringLiteral("quiet")});
    parser.addOptions({protocol, iface, rate, from, to, loop, map, priority, broadcast, quiet});
    ParseOutcome outcome = runParser(parser, args, 1);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    outcome = requireFile(parser, &out->file);
    if (outcome.status != ParseStatus::Ok)
        return outcome;

    const std::optional<DmxProtocol> p = parseProtocol(parser.value(protocol));
    if (!parser.isSet(protocol))
        return error(Texts::tr("--protocol is required (artnet or sacn)."));
    if (!p || *p == DmxProtocol::Random)
        return error(Texts::tr("--protocol: '%1' is not one of artnet or sacn.").arg(parser.value(protocol)));
    out->protocol = *p;

    out->interfaceText = parser.value(iface);
    if (out->interfaceText.trimmed().isEmpty())
        return error(Texts::tr("--interface is required: an interface index, name or MAC address."));

    if (parser.isSet(rate)) {
        const std::optional<double> r = parseRate(parser.value(rate));
        if (!r)
            return error(Texts::tr("--rate: '%1' is not a rate from 0.1 to 10.").arg(parser.value(rate)));
        out->rate = *r;
    }
    outcome = readRange(parser, &out->from, &out->to);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    out->loop = parser.isSet(loop);
    out->map = parser.value(map);

    if (parser.isSet(priority)) {
        if (*p != DmxProtocol::Sacn)
            return error(Texts::tr("--priority goes with --protocol sacn."));
        bool ok = false;
        out->priority = parser.value(priority).trimmed().toInt(&ok);
        if (!ok || out->priority < 0 || out->priority > Sacn::kMaxPriority)
            return error(
                Texts::tr("--priority: '%1' is not a priority from 0 to 200.").arg(parser.value(priority)));
    }
    out->broadcast = parser.isSet(broadcast);
    if (out->broadcast && *p != DmxProtocol::ArtNet)
        return error(Texts::tr("--broadcast goes with --protocol artnet."));
    out->quiet = parser.isSet(quiet);
    return {};
}

ParseOutcome parseExportArguments(const QStringList& args, ExportOptions* out)
{
    QCommandLineParser parser;
    const QCommandLineOption format = valueOption({QStringLiteral("format")});
    const QCommandLineOption output = valueOption({QStringLiteral("o"), QStringLiteral("output")});
    const QCommandLineOption from = valueOption({QStringLiteral("from")});
    const QCommandLineOption to = valueOption({QStringLiteral("to")});
    const QCommandLineOption wide = flagOption({QStringLiteral("wide")});
    const QCommandLineOption force = flagOption({QStringLiteral("f"), QStringLiteral("force")});
    parser.addOptions({format, output, from, to, wide, force});
    ParseOutcome outcome = runParser(parser, args, 1);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    outcome = requireFile(parser, &out->file);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    const QString f = parser.value(format).trimmed().toLower();
    if (f == QLatin1String("csv"))
        out->format = ExportFormat::Csv;
    else if (f == QLatin1String("ola"))
        out->format = ExportFormat::Ola;
    else
        return error(Texts::tr("--format is required: csv or ola."));
    out->output = parser.value(output);
    if (out->output.isEmpty())
        return error(Texts::tr("--output is required."));
    outcome = readRange(parser, &out->from, &out->to);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    out->wide = parser.isSet(wide);
    if (out->wide && out->format != ExportFormat::Csv)
        return error(Texts::tr("--wide goes with --format csv."));
    out->force = parser.isSet(force);
    return {};
}

} // namespace Cli
