/*
 * Checks a recording's settings as entered and reports typed problems, each tagged with the
 * setting it belongs to. check walks the settings in order (protocol, universe list, start
 * condition, stop condition) through universeList, channel and duration, the same functions
 * offered to callers that check one setting at a time. Nothing is thrown; an empty result means
 * the entry passes.
 */
#include "recordingchecks.h"

#include "universenumbers.h"

namespace RecordingChecks {

namespace {

constexpr int kMostUniverses = 16;
constexpr qint64 kLargestValue = 255;

// Tags each problem of one condition with its setting, keeping their order.
void add(std::vector<SettingProblem>& problems, Setting setting, const std::vector<Problem>& found)
{
    for (const Problem& p : found)
        problems.push_back({setting, p});
}

} // namespace

// problem must point to a Problem; it is written only on failure, and it keeps the untrimmed text
// as entered.
std::optional<bitvector> universeList(const QString& text, DmxProtocol protocol, Problem* problem)
{
    const QString t = text.trimmed();
    if (!UniverseNumbers::expression(protocol, UniverseNumbers::Form::List).match(t).hasMatch()) {
        *problem = {ProblemKind::NotUniverseList, text, 0};
        return std::nullopt;
    }
    // The expression has refused what the lenient reader would stop at.
    const bitvector set = UniverseNumbers::parseList(t, protocol);
    // For example "1-4, 8, 10" names 6 universes and passes, while "1-20" names 20 and fails with
    // number 20.
    const int count = set.count();
    if (count < 1 || count > kMostUniverses) {
        *problem = {ProblemKind::UniverseCount, text, count};
        return std::nullopt;
    }
    return set;
}

std::vector<Problem> channel(const ChannelEntry& entry, DmxProtocol protocol)
{
    // The checks are independent, so one entry can report universe, channel and value problems
    // together; channel here is 1-based. The comparison checks run only when the value is in
    // range.
    std::vector<Problem> problems;
    if (!UniverseNumbers::parseNumber(entry.universe, protocol))
        problems.push_back({ProblemKind::NotUniverse, entry.universe, 0});
    if (entry.channel < 1 || entry.channel > kDmxChannels)
        problems.push_back({ProblemKind::ChannelRange, QString(), entry.channel});
    if (entry.value < 0 || entry.value > kLargestValue)
        problems.push_back({ProblemKind::ValueRange, QString(), entry.value});
    else if (entry.op == ChannelValueOperator::GreaterThan && entry.value == kLargestValue)
        problems.push_back({ProblemKind::NeverGreater, QString(), entry.value});
    else if (entry.op == ChannelValueOperator::LessThan && entry.value == 0)
        problems.push_back({ProblemKind::NeverLess, QString(), entry.value});
    return problems;
}

std::optional<Problem> duration(std::optional<std::chrono::milliseconds> time)
{
    if (!time)
        return Problem{ProblemKind::NoDuration, QString(), 0};
    // The bounds: 1 ms and exactly kMaximumRecordingMs pass, while 0 or less fails.
    if (time->count() <= 0 || time->count() > kMaximumRecordingMs)
        return Problem{ProblemKind::DurationRange, QString(), time->count()};
    return std::nullopt;
}

std::vector<SettingProblem> check(const SettingsEntry& entry)
{
    std::vector<SettingProblem> problems;
    // Any other protocol, such as None, stops the universe list from being read.
    const bool known = entry.protocol == DmxProtocol::ArtNet || entry.protocol == DmxProtocol::Sacn ||
                       entry.protocol == DmxProtocol::Random;
    if (!known) {
        // Without a protocol the numbers cannot be read: that is the one thing to say.
        problems.push_back({Setting::Protocol, {ProblemKind::NoProtocol, QString(), 0}});
    } else {
        Problem problem;
        if (!universeList(entry.universes, entry.protocol, &problem))
            problems.push_back({Setting::Universes, problem});
    }
    // The channel parts are checked only for the kind chosen, so entries left over from another
    // kind are ignored.
    if (entry.start == ConditionType::ChannelValue)
        add(problems, Setting::StartCondition, channel(entry.startChannel, entry.protocol));
    if (entry.stop == ConditionType::AfterTime) {
        if (const std::optional<Problem> problem = duration(entry.duration))
            problems.push_back({Setting::StopCondition, *problem});
    } else if (entry.stop == ConditionType::ChannelValue) {
        add(problems, Setting::StopCondition, channel(entry.stopChannel, entry.protocol));
    }
    return problems;
}

} // namespace RecordingChecks
