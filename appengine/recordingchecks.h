#pragma once

#include "dmxtypes.h"
#include "recordconditions.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// What a recording's settings must be, as the new-recording dialog and quorvel-cli check
// them. Problems are typed, not worded: each caller says them in its own words. Pure
// functions, safe on any thread.
namespace RecordingChecks {

// What is wrong; the kind also tells which part of a condition is meant.
enum class ProblemKind : quint8
{
    NoProtocol,      // neither Art-Net nor sACN nor the random source
    NotUniverseList, // text: not a list of the protocol's numbers
    UniverseCount,   // text, number: the list names fewer than 1 or more than 16 universes
    NotUniverse,     // text: a condition's universe is not one of the protocol's numbers
    ChannelRange,    // number: a condition's channel is not 1 to 512
    ValueRange,      // number: a condition's value is not 0 to 255
    NeverGreater,    // "greater than 255": no value meets it
    NeverLess,       // "less than 0": no value meets it
    NoDuration,      // the stop time is missing or not a time
    DurationRange,   // number: the stop time is not more than 0 and at most 30 minutes
};

struct Problem
{
    ProblemKind kind = ProblemKind::NoProtocol;
    QString text;      // what was entered, where the kind says so
    qint64 number = 0; // the number at fault, where the kind says so

    bool operator==(const Problem& o) const { return kind == o.kind && text == o.text && number == o.number; }
};

// Which of the settings a problem is in.
enum class Setting : quint8
{
    Protocol,
    Universes,
    StartCondition,
    StopCondition,
};

struct SettingProblem
{
    Setting setting = Setting::Protocol;
    Problem problem;
};

// One channel comparison as entered. The numbers are wide so that an entry out of range
// is refused as such instead of wrapping into one that is not (channel 65537 as 1).
struct ChannelEntry
{
    QString universe;   // one of the protocol's universe numbers
    qint64 channel = 1; // 1 to 512
    ChannelValueOperator op = ChannelValueOperator::EqualTo;
    qint64 value = 0; // 0 to 255
};

// A recording's settings as entered, before they become RecordingSettings (which keep
// neither the typed texts nor a stop time beyond the limit).
struct SettingsEntry
{
    DmxProtocol protocol = DmxProtocol::None;
    QString universes;                                // such as "1-4, 8, 10"
    ConditionType start = ConditionType::Immediately; // or ChannelValue
    ChannelEntry startChannel;
    ConditionType stop = ConditionType::WaitingUserStop; // or AfterTime, ChannelValue
    ChannelEntry stopChannel;
    std::optional<std::chrono::milliseconds> duration; // for AfterTime; none: not a time
};

// Every problem of an entry, in the order of the settings. The parts of a condition kind
// that is not chosen are not checked; without a protocol the universe list is not read.
std::vector<SettingProblem> check(const SettingsEntry& entry);

// The parts of check() for callers that read the settings one at a time.

// A list such as "1-4, 8, 10" (numbers and ranges, a range may run downwards) of the
// protocol's numbers that names 1 to 16 universes: its set, or no value and the problem.
std::optional<bitvector> universeList(const QString& text, DmxProtocol protocol, Problem* problem);
// A channel comparison's problems, universe first, then channel, then the comparison.
std::vector<Problem> channel(const ChannelEntry& entry, DmxProtocol protocol);
// A stop time: more than 0 and at most 30 minutes.
std::optional<Problem> duration(std::optional<std::chrono::milliseconds> time);

} // namespace RecordingChecks
