#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <utility>
#include <vector>

// The universe stream file: records of two lines, "<ns since start>\n<hex values>\n".
// Pure functions over bytes, shared by the store, the file format and the fuzzers.
namespace StreamFormat {

using IndexEntry = std::pair<qint64, qint64>; // frame time ns -> position of the value line
using Index = std::vector<IndexEntry>;        // ascending by time, unique times

// Writes 2 * count lower-case hex characters ("%02x" per value) to out.
void formatHex(const quint8* values, int count, char* out);

// Writes the time line of a record ("%lld\n") to out (at least 21 bytes); returns its length.
int formatTimeLine(qint64 t, char* out);

// Decodes complete hex pairs of line (up to the first '\n' or len), non-hex digits as 0,
// never more than maxValues. Returns the number of values written to out.
int decodeHex(const char* line, qint64 len, quint8* out, int maxValues = 512);

// Parses a time line: an unsigned decimal without sign or spaces that fits qint64.
bool parseTime(const char* text, qint64 len, qint64* value);

// Builds the time index of a whole stream file. A time line that does not parse
// ends the rebuild; equal times keep their first position. recordCount, when given,
// receives the number of records read, equal times included.
Index rebuildIndex(const char* data, qint64 size, int* recordCount = nullptr);

// The length of the leading whole records of data: up to the newline that ends the
// value line of the last complete record.
qint64 wholeRecordsLength(const char* data, qint64 size);

// Inserts (t, pos) keeping the index ordered; an existing time keeps its position.
void indexInsert(Index& index, qint64 t, qint64 pos);

// The entry for time t: the greatest key not after t, or the first entry when t lies
// before it. Null for an empty index.
const IndexEntry* indexLookup(const Index& index, qint64 t);

} // namespace StreamFormat
