#include "recordingchecks.h"

#include "universenumbers.h"

#include <QCoreApplication>

namespace RecordingChecks {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(RecordingChecks)
};

constexpr int kMostUniverses = 16;

} // namespace

std::optional<bitvector> universeList(const QString& text, DmxProtocol protocol, QString* error)
{
    const QString t = text.trimmed();
    if (!UniverseNumbers::expression(protocol, UniverseNumbers::Form::List).match(t).hasMatch()) {
        *error = Texts::tr("'%1' is not a list of %2 such as 1-4, 8, 10.")
                     .arg(text, UniverseNumbers::rangeText(protocol));
        return std::nullopt;
    }
    // The expression has refused what the lenient reader would stop at.
    const bitvector set = UniverseNumbers::parseList(t, protocol);
    const int count = set.count();
    if (count < 1 || count > kMostUniverses) {
        *error = Texts::tr("'%1' names %2 universes; choose 1 to 16.").arg(text).arg(count);
        return std::nullopt;
    }
    return set;
}

std::optional<UniverseIndex> universe(const QString& text, DmxProtocol protocol, QString* error)
{
    const std::optional<UniverseIndex> index = UniverseNumbers::parseNumber(text, protocol);
    if (!index)
        *error = Texts::tr("the universe must be one of the %1.").arg(UniverseNumbers::rangeText(protocol));
    return index;
}

bool channel(qint64 channel, QString* error)
{
    if (channel >= 1 && channel <= kDmxChannels)
        return true;
    *error = Texts::tr("the channel must be 1 to 512.");
    return false;
}

bool comparison(ChannelValueOperator op, qint64 value, QString* error)
{
    if (value < 0 || value > 255) {
        *error = Texts::tr("the value must be 0 to 255.");
        return false;
    }
    if (op == ChannelValueOperator::GreaterThan && value == 255) {
        *error = Texts::tr("no channel value is greater than 255.");
        return false;
    }
    if (op == ChannelValueOperator::LessThan && value == 0) {
        *error = Texts::tr("no channel value is less than 0.");
        return false;
    }
    return true;
}

bool duration(std::chrono::milliseconds time, QString* error)
{
    if (time.count() > 0 && time.count() <= kMaximumRecordingMs)
        return true;
    *error = Texts::tr("the time must be more than 0 and at most 30 minutes.");
    return false;
}

} // namespace RecordingChecks
