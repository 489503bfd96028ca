#include "streamformat.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace StreamFormat {

namespace {
struct HexTable
{
    char pairs[256][2];
    signed char nibble[256];
    HexTable()
    {
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 256; ++i) {
            pairs[i][0] = digits[i >> 4];
            pairs[i][1] = digits[i & 15];
            nibble[i] = 0;
        }
        for (int c = '0'; c <= '9'; ++c)
            nibble[c] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            nibble[c] = static_cast<signed char>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            nibble[c] = static_cast<signed char>(c - 'A' + 10);
    }
};
const HexTable& table()
{
    static const HexTable t;
    return t;
}
} // namespace

void formatHex(const quint8* values, int count, char* out)
{
    int i = 0;
#if defined(__SSE2__)
    // Sixteen values at a time: every frame of a busy show is formatted in full.
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i letters = _mm_set1_epi8('a' - '0' - 10);
    const auto digits = [&](__m128i n) {
        return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), letters));
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i hi = digits(_mm_and_si128(_mm_srli_epi16(v, 4), low));
        const __m128i lo = digits(_mm_and_si128(v, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(hi, lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(hi, lo));
    }
#endif
    const HexTable& t = table();
    for (; i < count; ++i) {
        out[2 * i] = t.pairs[values[i]][0];
        out[2 * i + 1] = t.pairs[values[i]][1];
    }
}

int formatTimeLine(qint64 t, char* out)
{
    const std::to_chars_result r = std::to_chars(out, out + 20, static_cast<long long>(t));
    *r.ptr = '\n';
    return static_cast<int>(r.ptr - out) + 1;
}

int decodeHex(const char* line, qint64 len, quint8* out, int maxValues)
{
    const HexTable& t = table();
    const char* nl =
        len > 0 ? static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(len))) : nullptr;
    if (nl)
        len = nl - line;
    qint64 pairs = std::min<qint64>(len / 2, maxValues);
    for (qint64 i = 0; i < pairs; ++i) {
        const auto hi = static_cast<unsigned char>(line[2 * i]);
        const auto lo = static_cast<unsigned char>(line[2 * i + 1]);
        out[i] = static_cast<quint8>((t.nibble[hi] << 4) | t.nibble[lo]);
    }
    return static_cast<int>(pairs);
}

bool parseTime(const char* text, qint64 len, qint64* value)
{
    if (len <= 0 || len > 19)
        return false;
    quint64 v = 0;
    for (qint64 i = 0; i < len; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<quint64>(c - '0');
    }
    if (v > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return false;
    *value = static_cast<qint64>(v);
    return true;
}

const IndexEntry* indexLookup(const Index& index, qint64 t)
{
    if (index.empty())
        return nullptr;
    auto it = std::upper_bound(index.begin(), index.end(), t,
                               [](qint64 key, const IndexEntry& e) { return key < e.first; });
    if (it == index.begin())
        return &*it;
    return &*(it - 1);
}

qint64 wholeRecordsLength(const char* data, qint64 size)
{
    qint64 kept = 0;
    int newlines = 0;
    if (!data || size <= 0)
        return 0;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(data + size - p))));
         ++p) {
        if (++newlines % 2 == 0)
            kept = p - data + 1;
    }
    return kept;
}

IndexBuilder::IndexBuilder(Index* index)
{
    if (index)
        m_sink = [index](qint64 t, qint64 pos) {
            index->emplace_back(t, pos);
            return true;
        };
}

IndexBuilder::IndexBuilder(const IndexEntry& from, EntrySink sink)
    : m_sink(std::move(sink)), m_fed(from.second), m_lineStart(from.second), m_inValues(true),
      m_time(from.first), m_valuePos(from.second), m_lastTime(from.first - 1)
{
}

void IndexBuilder::fail(StreamFault fault)
{
    m_check.fault = fault;
    m_check.record = m_records + 1;
    m_check.timeNs = m_time;
    m_check.previousNs = m_lastTime;
    m_done = true;
}

void IndexBuilder::line(const char* text, qint64 length, bool ended)
{
    if (!m_inValues) {
        // A time line cut short by the end of the file is the tail of an interrupted write.
        if (!ended || !parseTime(text, length, &m_time)) {
            m_done = true;
            return;
        }
        m_valuePos = m_lineStart + length + 1;
        m_inValues = true;
        return;
    }
    m_inValues = false;
    // Without its newline an empty value line is a record whose values were never
    // written; with it, a frame that delivered no values.
    if (length == 0 && !ended) {
        m_done = true;
        return;
    }
    if (length > kMaxValueDigits)
        return fail(StreamFault::LongValues);
    if (m_time < m_lastTime)
        return fail(StreamFault::TimeBackwards);
    if (m_records == std::numeric_limits<int>::max())
        return fail(StreamFault::TooManyRecords);
    ++m_records;
    const bool entry = m_time != m_lastTime;
    m_lastTime = m_time;
    if (entry) {
        ++m_entries;
        if (m_sink && !m_sink(m_time, m_valuePos))
            m_done = true;
    }
}

bool IndexBuilder::feed(const char* data, qint64 size)
{
    qint64 p = 0;
    while (!m_done && p < size) {
        if (m_carry.isEmpty())
            m_lineStart = m_fed + p;
        const char* nl = static_cast<const char*>(std::memchr(data + p, '\n', static_cast<size_t>(size - p)));
        if (!nl) {
            // The line goes on in the next piece. Neither kind may grow without bound: a
            // time line past 19 digits cannot parse, a value line past the limit is refused.
            m_carry.append(data + p, static_cast<int>(size - p));
            if (!m_inValues && m_carry.size() > 20)
                m_done = true;
            else if (m_inValues && m_carry.size() > kMaxValueDigits)
                fail(StreamFault::LongValues);
            break;
        }
        const qint64 end = nl - data;
        if (m_carry.isEmpty()) {
            line(data + p, end - p, true);
        } else {
            m_carry.append(data + p, static_cast<int>(end - p));
            line(m_carry.constData(), m_carry.size(), true);
            m_carry.clear();
        }
        p = end + 1;
    }
    m_fed += size;
    return !m_done;
}

void IndexBuilder::finish()
{
    // A last line without its newline: a value line counts as written, a time line not.
    if (!m_done && !m_carry.isEmpty())
        line(m_carry.constData(), m_carry.size(), false);
    m_carry.clear();
    m_done = true;
}

Index rebuildIndex(const char* data, qint64 size, int* recordCount, StreamCheck* check)
{
    Index index;
    IndexBuilder builder(&index);
    builder.feed(data, size);
    builder.finish();
    if (recordCount)
        *recordCount = static_cast<int>(builder.records());
    if (check)
        *check = builder.check();
    return index;
}

bool looksLikeStream(const char* data, qint64 size)
{
    qint64 p = 0;
    while (p < size && p <= 19 && data[p] >= '0' && data[p] <= '9')
        ++p;
    if (p == size)
        return p <= 19; // all digits so far: a time line, unless too long for one
    if (p == 0 || p > 19 || data[p] != '\n')
        return false;
    // Digits that are not hex read as 0, so any byte but a newline may stand in a value line.
    const qint64 values = ++p;
    const qint64 scan = std::min(size - values, qint64(kMaxValueDigits) + 1);
    const void* nl = std::memchr(data + values, '\n', static_cast<size_t>(scan));
    return nl || scan <= kMaxValueDigits;
}

void SparseIndex::append(qint64 timeNs, qint64 valuePos)
{
    if (m_held.empty() || m_sinceHeld >= kBlockTimes || valuePos - m_held.back().second >= kBlockBytes) {
        m_held.emplace_back(timeNs, valuePos);
        m_sinceHeld = 0;
    }
    ++m_sinceHeld;
    ++m_size;
    m_last = IndexEntry(timeNs, valuePos);
}

void SparseIndex::clear()
{
    Index().swap(m_held);
    m_last = IndexEntry(-1, 0);
    m_size = 0;
    m_sinceHeld = 0;
}

SparseIndex::Block SparseIndex::block(qint64 t) const
{
    Block b;
    const IndexEntry* start = indexLookup(m_held, t);
    b.start = *start;
    if (start + 1 != m_held.data() + m_held.size())
        b.endPos = (start + 1)->second;
    return b;
}

} // namespace StreamFormat
