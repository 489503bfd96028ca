/*
 * Converts between universe indexes and the numbers people type and read for each protocol, and
 * checks lists and maps of them. Single numbers and maps pass the protocol's anchored expression,
 * then readNumber and indexOf. parseList reads numbers directly and drops those out of range.
 * Display goes through shownValue, and sending goes through sentNumber, which sendingNumbers
 * applies to every universe of a recording.
 */
#include "universenumbers.h"

#include "artnetpackets.h"

#include <QCoreApplication>
#include <QStringList>

namespace UniverseNumbers {

namespace {

// Gives tr() the translation context UniverseNumbers for the messages below.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(UniverseNumbers)
};

// What parseSingle returns for text that names no universe.
constexpr UniverseIndex kNoUniverse = 0xFFFF;

// The numbers the new-recording dialog accepts, and the random source's bare indexes.
const QString& numberPattern(DmxProtocol protocol)
{
    // Each pattern spells its range by digit position. Art-Net takes any one to four digits, then
    // five-digit numbers up to 32767, and the random source likewise up to 65534. sACN allows no
    // leading zero and runs 1 to 63999. Art-Net and random accept leading zeros such as "0005",
    // which toUShort reads as 5.
    static const QString artNet =
        QStringLiteral(R"((\d{1,4}|[1-2]\d{4}|3[0-1]\d{3}|32[0-6]\d{2}|327[0-5]\d|3276[0-7]))");
    static const QString sacn = QStringLiteral(R"(([1-9]|[1-9][0-9]{1,3}|[1-5][0-9]{4}|6[0-3][0-9]{3}))");
    static const QString random =
        QStringLiteral(R"((\d{1,4}|[1-5]\d{4}|6[0-4]\d{3}|65[0-4]\d{2}|655[0-2]\d|6553[0-4]))");
    // An empty negative lookahead never matches, so nothing parses for no protocol.
    static const QString none = QStringLiteral("(?!)");
    switch (protocol) {
    case DmxProtocol::ArtNet:
        return artNet;
    case DmxProtocol::Sacn:
        return sacn;
    case DmxProtocol::Random:
        return random;
    case DmxProtocol::None:
        break;
    }
    return none;
}

// One expression per protocol and form, built on first use.
struct Expressions
{
    QRegularExpression list;
    QRegularExpression single;

    explicit Expressions(DmxProtocol protocol)
        : list(QStringLiteral(R"(^%1\s*(-\s*%1)?(,\s*%1\s*(-\s*%1)?)*$)").arg(numberPattern(protocol))),
          single(QStringLiteral("^%1$").arg(numberPattern(protocol)))
    {
    }
};

QString artNetParts(int index)
{
    const ArtNet::PortAddressParts parts = ArtNet::splitPortAddress(quint16(index));
    return QStringLiteral("%1/%2/%3").arg(parts.net).arg(parts.subNet).arg(parts.universe);
}

std::optional<int> readNumber(const QString& text)
{
    bool ok = false;
    // After trimming, only 0 to 65535 reads; other text gives no value.
    const ushort n = text.trimmed().toUShort(&ok);
    if (!ok)
        return std::nullopt;
    return int(n);
}

// The index of a typed number, or no value outside the universe range.
std::optional<int> indexOf(int number, DmxProtocol protocol)
{
    // sACN numbers start at 1, so the number 0 gives index -1 and is refused like any index at or
    // past kUniverseCount.
    const int index = protocol == DmxProtocol::Sacn ? number - 1 : number;
    if (index < 0 || index >= kUniverseCount)
        return std::nullopt;
    return index;
}

} // namespace

const QRegularExpression& expression(DmxProtocol protocol, Form form)
{
    // Function-local statics are built once on first call, thread-safe since C++11, and only read
    // afterwards.
    static const Expressions artNet(DmxProtocol::ArtNet);
    static const Expressions sacn(DmxProtocol::Sacn);
    static const Expressions random(DmxProtocol::Random);
    static const Expressions none(DmxProtocol::None);
    const Expressions& e = protocol == DmxProtocol::ArtNet   ? artNet
                           : protocol == DmxProtocol::Sacn   ? sacn
                           : protocol == DmxProtocol::Random ? random
                                                             : none;
    return form == Form::List ? e.list : e.single;
}

qint64 shownValue(int index, DmxProtocol protocol)
{
    switch (protocol) {
    case DmxProtocol::ArtNet:
    case DmxProtocol::Random:
        return index;
    case DmxProtocol::Sacn:
        return qint64(index) + 1;
    case DmxProtocol::None:
        break;
    }
    return -1;
}

QString shownNumber(int index, DmxProtocol protocol)
{
    const qint64 number = shownValue(index, protocol);
    return number < 0 ? QString() : QString::number(number);
}

std::optional<quint16> sentNumber(int index, DmxProtocol protocol)
{
    constexpr qint64 kLastArtNet = 32767;
    constexpr qint64 kLastSacn = 63999;
    const qint64 number = shownValue(index, protocol);
    // Random and None have no sending range: last stays -1, so every index is refused. In sACN,
    // index 63998 goes out as 63999, while index 63999 would be 64000 and gets no value.
    const qint64 last = protocol == DmxProtocol::ArtNet ? kLastArtNet
                        : protocol == DmxProtocol::Sacn ? kLastSacn
                                                        : -1;
    if (number < 0 || number > last)
        return std::nullopt;
    return quint16(number);
}

QString formatList(const bitvector& universes, DmxProtocol protocol)
{
    QStringList numbers;
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u))
        numbers.append(shownNumber(u, protocol));
    return numbers.join(QStringLiteral(", "));
}

QString universeText(int index, DmxProtocol protocol)
{
    if (protocol != DmxProtocol::ArtNet)
        return shownNumber(index, protocol);
    return QStringLiteral("%1 (%2)").arg(artNetParts(index)).arg(index);
}

QString shortList(const bitvector& universes, DmxProtocol protocol)
{
    QStringList items;
    // Art-Net items never form ranges. For the others, a run of consecutive set bits becomes one
    // item, so the sACN set {0, 1, 2, 6} reads "1-3, 7". A protocol with no shown number returns
    // empty at the first set bit.
    for (int u = universes.findFirst(); u != bitvector::npos;) {
        if (protocol == DmxProtocol::ArtNet) {
            items << artNetParts(u);
            u = universes.findNext(u);
            continue;
        }
        const qint64 first = shownValue(u, protocol);
        if (first < 0)
            return QString();
        int last = u;
        while (universes.test(last + 1))
            ++last;
        items << (last == u ? QString::number(first)
                            : QStringLiteral("%1-%2").arg(first).arg(shownValue(last, protocol)));
        u = universes.findNext(last);
    }
    return items.join(QStringLiteral(", "));
}

QString rangeText(DmxProtocol protocol)
{
    switch (protocol) {
    case DmxProtocol::ArtNet:
        return Texts::tr("Art-Net universe numbers (0 to 32767)");
    case DmxProtocol::Sacn:
        return Texts::tr("sACN universe numbers (1 to 63999)");
    case DmxProtocol::Random:
        return Texts::tr("random source universe numbers (0 to 65534)");
    case DmxProtocol::None:
        break;
    }
    return Texts::tr("universe numbers of a known protocol");
}

std::optional<UniverseIndex> parseNumber(const QString& text, DmxProtocol protocol)
{
    const QString t = text.trimmed();
    // The expression refuses text outside the protocol's range before readNumber runs.
    if (!expression(protocol, Form::Single).match(t).hasMatch())
        return std::nullopt;
    const std::optional<int> n = readNumber(t);
    const std::optional<int> index = n ? indexOf(*n, protocol) : std::nullopt;
    if (!index)
        return std::nullopt;
    return UniverseIndex(*index);
}

UniverseIndex parseSingle(const QString& text, DmxProtocol protocol)
{
    return parseNumber(text, protocol).value_or(kNoUniverse);
}

bitvector parseList(const QString& text, DmxProtocol protocol)
{
    bitvector universes(kUniverseCount);
    // Empty parts from doubled commas are skipped, so "1,,2" reads both numbers.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        int first = 0;
        int last = 0;
        if (!part.contains(QLatin1Char('-'))) {
            const std::optional<int> n = readNumber(part);
            if (!n)
                break;
            first = last = *n;
        } else {
            // Splitting drops empty ends, so "-5", "1-" or "1-2-3" leave other than two ends and
            // stop the reading.
            const QStringList ends = part.split(QLatin1Char('-'), Qt::SkipEmptyParts);
            const std::optional<int> a = ends.size() == 2 ? readNumber(ends.at(0)) : std::nullopt;
            const std::optional<int> b = ends.size() == 2 ? readNumber(ends.at(1)) : std::nullopt;
            if (!a || !b)
                break;
            first = qMin(*a, *b);
            last = qMax(*a, *b);
        }
        // Each number of a range is converted on its own, so out-of-range ones drop while the rest
        // stay: sACN "0-2" sets indexes 0 and 1.
        for (int n = first; n <= last; ++n) {
            if (const std::optional<int> index = indexOf(n, protocol))
                universes.set(*index);
        }
    }
    return universes;
}

std::optional<UniverseMap> parseMap(const QString& text, DmxProtocol recorded, DmxProtocol sent,
                                    QString* error)
{
    UniverseMap map;
    const QStringList pairs = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const QStringList sides = pair.split(QLatin1Char('='));
        // Every part, even one of only spaces, must be exactly one '=' pair. error is written
        // without a null check.
        if (sides.size() != 2) {
            *error = Texts::tr("'%1' is not a pair such as 1=5.").arg(pair.trimmed());
            return std::nullopt;
        }
        const std::optional<UniverseIndex> from = parseNumber(sides[0], recorded);
        if (!from) {
            *error = Texts::tr("'%1': the recorded universe must be one of the %2.")
                         .arg(pair.trimmed(), rangeText(recorded));
            return std::nullopt;
        }
        const std::optional<UniverseIndex> to = parseNumber(sides[1], sent);
        if (!to) {
            *error = Texts::tr("'%1': the universe to send must be one of the %2.")
                         .arg(pair.trimmed(), rangeText(sent));
            return std::nullopt;
        }
        // emplace reports false and leaves the map unchanged for a recorded universe already
        // mapped.
        if (!map.emplace(*from, *to).second) {
            *error = Texts::tr("'%1': universe %2 is mapped twice.").arg(pair.trimmed(), sides[0].trimmed());
            return std::nullopt;
        }
    }
    // Reached with an empty map only for text made of commas, such as ",,"; any other non-empty
    // text fails on a pair above.
    if (map.empty() && !text.trimmed().isEmpty()) {
        *error = Texts::tr("'%1' is not a list of pairs such as \"1=5, 2=6\".").arg(text);
        return std::nullopt;
    }
    return map;
}

std::optional<std::map<UniverseIndex, quint16>> sendingNumbers(const UniverseMap& map,
                                                               const bitvector& universes,
                                                               DmxProtocol recorded, DmxProtocol sent,
                                                               QString* error)
{
    // Every mapped universe must exist in the recording before any number is assigned.
    for (const auto& pair : map) {
        if (!universes.test(pair.first)) {
            *error = Texts::tr("The recording holds no universe %1; it holds %2.")
                         .arg(shownNumber(pair.first, recorded), formatList(universes, recorded));
            return std::nullopt;
        }
    }
    std::map<UniverseIndex, quint16> numbers;
    std::map<quint16, UniverseIndex> senders;
    // Ascending walk: each universe takes its mapped target or its own index, numbered in the
    // sending protocol. senders records which universe claimed each number. In sACN with universes
    // {0, 4} and the map 0→4, both go out as 5.
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const auto mapped = map.find(UniverseIndex(u));
        const std::optional<quint16> number =
            sentNumber(mapped == map.end() ? UniverseIndex(u) : mapped->second, sent);
        if (!number) {
            *error = Texts::tr("Universe %1 of the recording has no number among the %2; map it to one.")
                         .arg(shownNumber(u, recorded), rangeText(sent));
            return std::nullopt;
        }
        const auto [other, added] = senders.emplace(*number, UniverseIndex(u));
        if (!added) {
            *error = Texts::tr("Universes %1 and %2 of the recording would both go out as universe %3.")
                         .arg(shownNumber(other->second, recorded), shownNumber(u, recorded))
                         .arg(*number);
            return std::nullopt;
        }
        numbers.emplace(UniverseIndex(u), *number);
    }
    return numbers;
}

} // namespace UniverseNumbers
