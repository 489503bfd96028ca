#pragma once

#include "dmxtypes.h"

#include <QRegularExpression>
#include <QString>

// Universe numbers as people type and read them: Art-Net shows the index itself, sACN the
// index + 1. Texts hold single numbers or comma-separated lists of numbers and ranges.
// The expressions are built once; the functions are safe on any thread.
namespace UniverseNumbers {

// Which of a protocol's two expressions.
enum class Form
{
    List,
    Single,
};

// The anchored expression that accepts a protocol's numbers; an invalid expression for a
// protocol that is not typed (the random source, none).
const QRegularExpression& expression(DmxProtocol protocol, Form form);

// The number shown for index; empty for a protocol that is not shown.
QString shownNumber(int index, DmxProtocol protocol);

// All set indexes, ascending, as their shown numbers joined by ", " (no ranges formed).
QString formatList(const bitvector& universes, DmxProtocol protocol);

// Reads a list: each comma-separated part a number or two numbers joined by "-" (either
// order). Reading stops at the first part that does not read; the parts before it count.
// Numbers whose index lies outside the universe range are left out.
bitvector parseList(const QString& text, DmxProtocol protocol);

// One typed universe as its index; 0xFFFF when the text is not a number or its index is
// outside the universe range.
UniverseIndex parseSingle(const QString& text, DmxProtocol protocol);

} // namespace UniverseNumbers
