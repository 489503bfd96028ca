#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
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

// The most hex digits a value line holds: 512 values.
constexpr int kMaxValueDigits = 1024;

// Why a stream cannot be read: a record that no writer makes. Such a stream is refused
// whole, as the records after it cannot be placed in time.
enum class StreamFault
{
    None,
    LongValues,     // a value line of more than kMaxValueDigits
    TimeBackwards,  // a time before the previous record's
    TooManyRecords, // more records than a count can hold
    OutOfMemory,    // the index did not fit in memory
};

struct StreamCheck
{
    StreamFault fault = StreamFault::None;
    qint64 record = 0;     // 1-based number of the faulty record
    qint64 timeNs = 0;     // its time, for TimeBackwards
    qint64 previousNs = 0; // the time of the record before it
    bool ok() const { return fault == StreamFault::None; }
};

// Receives each distinct time of a stream with the position of its first value line, in
// file order; returning false ends the reading there.
using EntrySink = std::function<bool(qint64 timeNs, qint64 valuePos)>;

// Reads a stream file in pieces of any size (feed them in file order, then finish()),
// checks its records and, given an index or a sink, fills it. A time line that does not
// parse ends the stream, as does a last record cut short (the tail of an interrupted
// write); equal times keep their first position and add no entry. Without either it only
// counts.
class IndexBuilder
{
public:
    explicit IndexBuilder(Index* index = nullptr);
    explicit IndexBuilder(EntrySink sink) : m_sink(std::move(sink)) {}
    // Reads on from the value line of an entry (a record whose time differs from the one
    // before it), fed the bytes from that position: the entry is the first one reported.
    IndexBuilder(const IndexEntry& from, EntrySink sink);
    // False once the stream ended or a fault was found: the rest need not be fed.
    bool feed(const char* data, qint64 size);
    void finish();

    qint64 records() const { return m_records; }   // equal times included
    qint64 entries() const { return m_entries; }   // distinct times
    qint64 lastTime() const { return m_lastTime; } // of the last whole record; -1 for none
    const StreamCheck& check() const { return m_check; }

private:
    void line(const char* text, qint64 length, bool ended);
    void fail(StreamFault fault);

    EntrySink m_sink;
    qint64 m_fed = 0;       // bytes fed before the current piece
    QByteArray m_carry;     // a line split between two pieces (at most kMaxValueDigits + 1 bytes)
    qint64 m_lineStart = 0; // file position of the line being read
    bool m_inValues = false;
    bool m_done = false;
    qint64 m_time = 0;      // of the record being read
    qint64 m_valuePos = 0;  // of its value line
    qint64 m_lastTime = -1; // of the last whole record
    qint64 m_records = 0;
    qint64 m_entries = 0;
    StreamCheck m_check;
};

// Builds the time index of a whole stream file in memory (see IndexBuilder). recordCount,
// when given, receives the number of records read, equal times included; check the fault
// that ended the rebuild, if any (the index then holds the records before it).
Index rebuildIndex(const char* data, qint64 size, int* recordCount = nullptr, StreamCheck* check = nullptr);

// Whether bytes (the start of a file, any length) begin like a stream file: empty, or a
// decimal time line of at most 19 digits and a value line of at most kMaxValueDigits, as
// far as the bytes go. Cheap: it reads at most the first record.
bool looksLikeStream(const char* data, qint64 size);

// The length of the leading whole records of data: up to the newline that ends the
// value line of the last complete record.
qint64 wholeRecordsLength(const char* data, qint64 size);

// The entry for time t: the greatest key not after t, or the first entry when t lies
// before it. Null for an empty index.
const IndexEntry* indexLookup(const Index& index, qint64 t);

// The time index the store keeps of each stream: of its entries (distinct times in file
// order) only the first of each block is held, a block ending after kBlockTimes entries
// or kBlockBytes of stream. A lookup reads the block's bytes on from the held entry (see
// block()), so memory grows by about a byte per record of 512 values, not sixteen.
class SparseIndex
{
public:
    static constexpr qint64 kBlockBytes = 16 * 1024;
    static constexpr int kBlockTimes = 128;

    // The next entry: a time after the last one, whose value line starts at valuePos.
    void append(qint64 timeNs, qint64 valuePos);
    void clear();
    // Gives back what growing left unused, once no more entries come.
    void shrink() { m_held.shrink_to_fit(); }
    bool empty() const { return m_size == 0; }
    qint64 size() const { return m_size; } // entries, held or not
    const IndexEntry& front() const { return m_held.front(); }
    const IndexEntry& back() const { return m_last; }
    qint64 memory() const { return qint64(m_held.capacity() * sizeof(IndexEntry)); }

    // Where the entry for time t (see indexLookup) lies: at start or in the stream bytes
    // from start's value line up to endPos (-1: the end of the stream); find it with
    // IndexBuilder(start, ...). Only for a non-empty index.
    struct Block
    {
        IndexEntry start;
        qint64 endPos = -1;
    };
    Block block(qint64 t) const;

private:
    Index m_held;
    IndexEntry m_last{-1, 0};
    qint64 m_size = 0;
    int m_sinceHeld = 0; // entries since the last held one
};

} // namespace StreamFormat
