#pragma once

#include "networkstatistics.h"

#include <QJsonObject>

// What a capture's network statistics look like in a recording's metadata, under the key
// "network": the figures per universe, its senders and events, and the drops by reason.
// Times are milliseconds since the recording started. Pure functions.
namespace NetworkReport {

enum class Use
{
    File, // what is kept: no figures that only mean something live
    Live, // adds each universe's current rate
};

QJsonObject fromStatistics(const NetworkStatistics::Snapshot& statistics, Use use = Use::File);

// Set in the copy a trimmed save writes: the figures describe the whole recording it was
// cut from, not the trimmed part.
constexpr const char* kUntrimmedKey = "untrimmed";

} // namespace NetworkReport
