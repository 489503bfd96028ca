#pragma once

#include "dmxtypes.h"
#include "recordconditions.h"

#include <QString>

#include <chrono>
#include <optional>

// What a recording's settings must be, as the new-recording dialog and quorvel-cli check
// them, with the reason for each refusal. Reasons are lower-case clauses ("the channel
// must be 1 to 512.") for callers to place after the text they refer to; the list's
// reasons quote the text themselves. Pure functions, safe on any thread.
namespace RecordingChecks {

// A list such as "1-4, 8, 10" (numbers and ranges, a range may run downwards) of the
// protocol's numbers that names 1 to 16 universes: its set, or no value with the reason
// in error ("'1-20' names 20 universes; choose 1 to 16.").
std::optional<bitvector> universeList(const QString& text, DmxProtocol protocol, QString* error);

// One of the protocol's universe numbers: its index, or no value with the reason in error.
std::optional<UniverseIndex> universe(const QString& text, DmxProtocol protocol, QString* error);

// A channel number, 1 to 512.
bool channel(qint64 channel, QString* error);

// A value of 0 to 255 that the comparison can meet (no value is greater than 255 or less
// than 0).
bool comparison(ChannelValueOperator op, qint64 value, QString* error);

// A recording time: more than 0 and at most 30 minutes.
bool duration(std::chrono::milliseconds time, QString* error);

} // namespace RecordingChecks
