#pragma once

#include "dmxtypes.h"

#include <QRegularExpression>
#include <QString>

#include <map>
#include <optional>

// Universe numbers as people type and read them: Art-Net and the random source show the
// index itself, sACN the index + 1. Texts hold single numbers, comma-separated lists of
// numbers and ranges, or "recorded=sent" pairs. The recorder's dialogs and quorvel-cli
// read them alike. The expressions are built once; the functions are safe on any thread.
namespace UniverseNumbers {

// Which of a protocol's two expressions.
enum class Form
{
    List,
    Single,
};

// The anchored expression that accepts a protocol's numbers: Art-Net 0 to 32767, sACN 1
// to 63999, the random source 0 to 65534; for no protocol one that accepts nothing.
const QRegularExpression& expression(DmxProtocol protocol, Form form);

// The number shown for index; -1 for a protocol that is not shown.
qint64 shownValue(int index, DmxProtocol protocol);
// The same as text; empty for a protocol that is not shown.
QString shownNumber(int index, DmxProtocol protocol);
// The number index goes out as in a sending protocol (Art-Net at most 32767, sACN at most
// 63999); no value when it has none there.
std::optional<quint16> sentNumber(int index, DmxProtocol protocol);

// All set indexes, ascending, as their shown numbers joined by ", " (no ranges formed).
QString formatList(const bitvector& universes, DmxProtocol protocol);

// A universe as its protocol names it for people: Art-Net "net/sub-net/universe (index)",
// sACN the universe number, the random source the index; empty for no protocol.
QString universeText(int index, DmxProtocol protocol);
// The set in short: Art-Net "net/sub-net/universe" items ("0/0/1, 1/2/3"), the others
// their numbers with runs as ranges ("1-3, 7"); empty for no protocol.
QString shortList(const bitvector& universes, DmxProtocol protocol);

// What the universe numbers of a protocol are, for messages ("sACN universe numbers (1 to 63999)").
QString rangeText(DmxProtocol protocol);

// One universe number as the protocol writes it (surrounding spaces allowed); its index,
// or no value.
std::optional<UniverseIndex> parseNumber(const QString& text, DmxProtocol protocol);
// The same for fields whose validator already holds the protocol's expression; 0xFFFF
// when the text is not one of the protocol's numbers.
UniverseIndex parseSingle(const QString& text, DmxProtocol protocol);

// Reads a list leniently, as a field being typed in: each comma-separated part a number
// or two numbers joined by "-" (either order). Reading stops at the first part that does
// not read; the parts before it count. Numbers whose index lies outside the universe range
// are left out. Callers that must refuse a bad list match expression(Form::List) first.
bitvector parseList(const QString& text, DmxProtocol protocol);

// Recorded universe index -> the index it is sent as.
using UniverseMap = std::map<UniverseIndex, UniverseIndex>;

// "1=5, 2=6": recorded universe numbers (in the recording's protocol) to the numbers they
// are sent as (in the sending protocol); each recorded universe at most once. The empty
// text is the empty map. No value, with a message in error, for anything else.
std::optional<UniverseMap> parseMap(const QString& text, DmxProtocol recorded, DmxProtocol sent,
                                    QString* error);

// The number each universe of a recording goes out as in the sending protocol: mapped ones
// as map says, the others as their own index. One rule for every player: no value, with a
// message in error, when map names a universe the recording does not hold, when two
// recorded universes would go out as one (a receiver would get both, interleaved), or when
// one has no number in the sending protocol.
std::optional<std::map<UniverseIndex, quint16>> sendingNumbers(const UniverseMap& map,
                                                               const bitvector& universes,
                                                               DmxProtocol recorded, DmxProtocol sent,
                                                               QString* error);

} // namespace UniverseNumbers
