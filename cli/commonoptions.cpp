#include "commonoptions.h"

#include <QCoreApplication>

using namespace std::chrono;

namespace Cli::CommonOptions {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};
} // namespace

CommandOption protocol(Protocols protocols, const char* description)
{
    return {{QStringLiteral("p"), QStringLiteral("protocol")},
            protocols == Protocols::Receiving ? QStringLiteral("artnet|sacn|random")
                                              : QStringLiteral("artnet|sacn"),
            description};
}

ParseOutcome readProtocol(const ArgumentValues& values, Protocols protocols, Presence presence,
                          DmxProtocol* out)
{
    const bool receiving = protocols == Protocols::Receiving;
    if (!values.isSet(QStringLiteral("protocol"))) {
        if (presence == Presence::Optional)
            return {};
        return parseError(receiving ? Texts::tr("--protocol is required (artnet, sacn or random).")
                                    : Texts::tr("--protocol is required (artnet or sacn)."));
    }
    const QString text = values.value(QStringLiteral("protocol"));
    const std::optional<DmxProtocol> p = parseProtocol(text);
    if (!p || (!receiving && *p == DmxProtocol::Random))
        return parseError(receiving
                              ? Texts::tr("--protocol: '%1' is not one of artnet, sacn or random.").arg(text)
                              : Texts::tr("--protocol: '%1' is not one of artnet or sacn.").arg(text));
    *out = *p;
    return {};
}

CommandOption universes()
{
    return {{QStringLiteral("u"), QStringLiteral("universes")},
            QStringLiteral("LIST"),
            QT_TRANSLATE_NOOP("QuorvelCli",
                              "1 to 16 universes as numbers and ranges, for example \"1-4, 8, 10\". Numbers "
                              "are those the recorder shows: Art-Net 0 to 32767 (the Port-Address), sACN 1 "
                              "to 63999, random 0 to 65534.")};
}

ParseOutcome readUniverses(const ArgumentValues& values, DmxProtocol protocol, bitvector* out)
{
    if (!values.isSet(QStringLiteral("universes")))
        return parseError(Texts::tr("--universes is required (for example 1-4, 8, 10)."));
    QString message;
    const std::optional<bitvector> set =
        parseUniverseList(values.value(QStringLiteral("universes")), protocol, &message);
    if (!set)
        return parseError(QStringLiteral("--universes: ") + message);
    *out = *set;
    return {};
}

CommandOption networkInterface(const char* description)
{
    return {{QStringLiteral("i"), QStringLiteral("interface")}, QStringLiteral("IFACE"), description};
}

ParseOutcome readInterface(const ArgumentValues& values, Presence presence, QString* out)
{
    *out = values.value(QStringLiteral("interface"));
    if (!out->trimmed().isEmpty())
        return {};
    if (presence == Presence::Required)
        return parseError(Texts::tr("--interface is required: an interface index, name or MAC address."));
    if (values.isSet(QStringLiteral("interface")))
        return parseError(Texts::tr("--interface: give an interface index, name or MAC address."));
    return {};
}

CommandOption output(const QString& valueName, const char* description)
{
    return {{QStringLiteral("o"), QStringLiteral("output")}, valueName, description};
}

ParseOutcome readOutput(const ArgumentValues& values, Presence presence, QString* out)
{
    *out = values.value(QStringLiteral("output"));
    if (!out->isEmpty())
        return {};
    if (presence == Presence::Required)
        return parseError(Texts::tr("--output is required."));
    if (values.isSet(QStringLiteral("output")))
        return parseError(Texts::tr("--output: give a file name."));
    return {};
}

CommandOption force(const char* description)
{
    return {{QStringLiteral("f"), QStringLiteral("force")}, QString(), description};
}

CommandOption quiet()
{
    return {{QStringLiteral("q"), QStringLiteral("quiet")},
            QString(),
            QT_TRANSLATE_NOOP("QuorvelCli", "Print nothing on standard error but errors.")};
}

QVector<CommandOption> range(const char* fromDescription, const char* toDescription)
{
    return {{{QStringLiteral("from")}, QStringLiteral("TIME"), fromDescription},
            {{QStringLiteral("to")}, QStringLiteral("TIME"), toDescription}};
}

ParseOutcome readRange(const ArgumentValues& values, Presence presence, std::optional<milliseconds>* from,
                       std::optional<milliseconds>* to)
{
    if (presence == Presence::Required &&
        (!values.isSet(QStringLiteral("from")) || !values.isSet(QStringLiteral("to"))))
        return parseError(Texts::tr("--from and --to are required."));
    ParseOutcome outcome = values.readTime(QStringLiteral("from"), from);
    if (outcome.status == ParseStatus::Ok)
        outcome = values.readTime(QStringLiteral("to"), to);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    if (*from && *to && **from >= **to)
        return parseError(Texts::tr("--from must lie before --to."));
    return {};
}

} // namespace Cli::CommonOptions
