#include "cliarguments.h"

#include "playbackschedule.h"
#include "recordingchecks.h"
#include "timetextconversion.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace std::chrono;

namespace Cli {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

// The command line's words for what the engine refuses: clauses to follow the text they are about.
QString problemText(const RecordingChecks::Problem& problem, DmxProtocol protocol)
{
    using Kind = RecordingChecks::ProblemKind;
    switch (problem.kind) {
    case Kind::NoProtocol:
        return Texts::tr("--protocol is required (artnet, sacn or random).");
    case Kind::NotUniverseList:
        return Texts::tr("'%1' is not a list of %2 such as 1-4, 8, 10.")
            .arg(problem.text, UniverseNumbers::rangeText(protocol));
    case Kind::UniverseCount:
        return Texts::tr("'%1' names %2 universes; choose 1 to 16.").arg(problem.text).arg(problem.number);
    case Kind::NotUniverse:
        return Texts::tr("the universe must be one of the %1.").arg(UniverseNumbers::rangeText(protocol));
    case Kind::ChannelRange:
        return Texts::tr("the channel must be 1 to 512.");
    case Kind::ValueRange:
        return Texts::tr("the value must be 0 to 255.");
    case Kind::NeverGreater:
        return Texts::tr("no channel value is greater than 255.");
    case Kind::NeverLess:
        return Texts::tr("no channel value is less than 0.");
    case Kind::NoDuration:
    case Kind::DurationRange:
        return Texts::tr("the time must be more than 0 and at most 30 minutes.");
    }
    return QString();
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
    RecordingChecks::Problem problem;
    const std::optional<bitvector> set = RecordingChecks::universeList(text, protocol, &problem);
    if (!set)
        *error = problemText(problem, protocol);
    return set;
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
    // Digits beyond any number's range read as none.
    bool ok = false;
    const uint channel = m.captured(2).toUInt(&ok);
    const qint64 channelEntered = ok ? qint64(channel) : -1;
    const uint value = m.captured(4).toUInt(&ok);
    const QChar opChar = m.captured(3).at(0);
    const ChannelValueOperator op = opChar == QLatin1Char('>')   ? ChannelValueOperator::GreaterThan
                                    : opChar == QLatin1Char('<') ? ChannelValueOperator::LessThan
                                                                 : ChannelValueOperator::EqualTo;
    const std::vector<RecordingChecks::Problem> problems =
        RecordingChecks::channel({m.captured(1), channelEntered, op, ok ? qint64(value) : -1}, protocol);
    if (!problems.empty()) {
        *error = Texts::tr("'%1': %2").arg(text, problemText(problems.front(), protocol));
        return std::nullopt;
    }
    ChannelCondition c;
    c.universe = UniverseNumbers::parseSingle(m.captured(1), protocol);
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
        if (const std::optional<RecordingChecks::Problem> problem = RecordingChecks::duration(*ms)) {
            *error = Texts::tr("'%1': %2").arg(text, problemText(*problem, protocol));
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

} // namespace Cli
