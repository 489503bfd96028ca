#pragma once

#include "recordsource.h"

#include <functional>

class QIODevice;

// Writing a recording's records to other formats. Each writer reads the records of the
// range fromNs..toNs from the source (starting with every universe's state at fromNs)
// and writes them to out; false when a write fails. Universes are written with the
// numbers that `number` gives (as the recorder shows them).
namespace RecordingExport {

using UniverseNumber = std::function<qint64(UniverseIndex)>;

enum class CsvLayout
{
    Changes, // "time_ms,universe,channel,value": one row per channel that changed
    Wide,    // "time_ms,universe,ch1,...,ch512": one row per stored record
};

// Times are the recording's own, in milliseconds with three decimals. A universe's first
// row set gives all 512 channels, so the file alone rebuilds every value.
bool writeCsv(RecordSource& source, qint64 fromNs, qint64 toNs, const UniverseNumber& number,
              CsvLayout layout, QIODevice& out);

// The show-file text of the peer's recorder: "OLA Show", then each record as
// "<universe> <v1>,<v2>,..." with a line holding the milliseconds to the next record
// between two records. The waits are differences of whole-millisecond times, so they
// add up to the recording's times without drift.
bool writeOlaShow(RecordSource& source, qint64 fromNs, qint64 toNs, const UniverseNumber& number,
                  QIODevice& out);

} // namespace RecordingExport
