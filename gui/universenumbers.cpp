#include "universenumbers.h"

#include <QStringList>

#include <optional>

namespace UniverseNumbers {

namespace {

const QString kArtNetNumber =
    QStringLiteral(R"((\d{1,4}|[1-2]\d{4}|3[0-1]\d{3}|32[0-6]\d{2}|327[0-5]\d|3276[0-7]))");
const QString kSacnNumber = QStringLiteral(R"(([1-9]|[1-9][0-9]{1,3}|[1-5][0-9]{4}|6[0-3][0-9]{3}))");
const QString kListTemplate = QStringLiteral(R"(^%1\s*(-\s*%1)?(,\s*%1\s*(-\s*%1)?)*$)");
const QString kSingleTemplate = QStringLiteral("^%1$");

const QRegularExpression kArtNetList(kListTemplate.arg(kArtNetNumber));
const QRegularExpression kArtNetSingle(kSingleTemplate.arg(kArtNetNumber));
const QRegularExpression kSacnList(kListTemplate.arg(kSacnNumber));
const QRegularExpression kSacnSingle(kSingleTemplate.arg(kSacnNumber));
const QRegularExpression kNone;

std::optional<int> readNumber(const QString& text)
{
    bool ok = false;
    const ushort n = text.trimmed().toUShort(&ok);
    if (!ok)
        return std::nullopt;
    return int(n);
}

// The index of a typed number, or nullopt outside the universe range.
std::optional<int> indexOf(int number, DmxProtocol protocol)
{
    const int index = protocol == DmxProtocol::Sacn ? number - 1 : number;
    if (index < 0 || index >= kUniverseCount)
        return std::nullopt;
    return index;
}

} // namespace

const QRegularExpression& expression(DmxProtocol protocol, Form form)
{
    switch (protocol) {
    case DmxProtocol::ArtNet:
        return form == Form::List ? kArtNetList : kArtNetSingle;
    case DmxProtocol::Sacn:
        return form == Form::List ? kSacnList : kSacnSingle;
    default:
        return kNone;
    }
}

QString shownNumber(int index, DmxProtocol protocol)
{
    switch (protocol) {
    case DmxProtocol::ArtNet:
    case DmxProtocol::Random:
        return QString::number(index);
    case DmxProtocol::Sacn:
        return QString::number(index + 1);
    default:
        return QString();
    }
}

QString formatList(const bitvector& universes, DmxProtocol protocol)
{
    QStringList numbers;
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u))
        numbers.append(shownNumber(u, protocol));
    return numbers.join(QStringLiteral(", "));
}

bitvector parseList(const QString& text, DmxProtocol protocol)
{
    bitvector universes(kUniverseCount);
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
            const QStringList ends = part.split(QLatin1Char('-'), Qt::SkipEmptyParts);
            const std::optional<int> a = ends.size() == 2 ? readNumber(ends.at(0)) : std::nullopt;
            const std::optional<int> b = ends.size() == 2 ? readNumber(ends.at(1)) : std::nullopt;
            if (!a || !b)
                break;
            first = qMin(*a, *b);
            last = qMax(*a, *b);
        }
        for (int n = first; n <= last; ++n) {
            if (const std::optional<int> index = indexOf(n, protocol))
                universes.set(*index);
        }
    }
    return universes;
}

UniverseIndex parseSingle(const QString& text, DmxProtocol protocol)
{
    bool ok = false;
    const uint n = text.toUInt(&ok);
    if (!ok || n > uint(kUniverseCount))
        return 0xFFFF;
    return UniverseIndex(indexOf(int(n), protocol).value_or(0xFFFF));
}

} // namespace UniverseNumbers
