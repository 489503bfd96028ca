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

void indexInsert(Index& index, qint64 t, qint64 pos)
{
    if (index.empty() || index.back().first < t) {
        index.emplace_back(t, pos);
        return;
    }
    auto it = std::lower_bound(index.begin(), index.end(), t,
                               [](const IndexEntry& e, qint64 key) { return e.first < key; });
    if (it != index.end() && it->first == t)
        return;
    index.insert(it, IndexEntry(t, pos));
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

Index rebuildIndex(const char* data, qint64 size, int* recordCount)
{
    // Collected in file order and sorted once at the end: inserting each out-of-order
    // time in place would take quadratic time on a file written backwards.
    Index index;
    bool ordered = true;
    qint64 p = 0;
    while (p < size) {
        const char* nl = static_cast<const char*>(std::memchr(data + p, '\n', static_cast<size_t>(size - p)));
        const qint64 lineEnd = nl ? nl - data : size;
        qint64 t = 0;
        if (!parseTime(data + p, lineEnd - p, &t))
            break;
        const qint64 valuePos = nl ? lineEnd + 1 : size;
        ordered = ordered && (index.empty() || index.back().first < t);
        index.emplace_back(t, valuePos);
        if (valuePos >= size)
            break;
        const char* nl2 = static_cast<const char*>(
            std::memchr(data + valuePos, '\n', static_cast<size_t>(size - valuePos)));
        if (!nl2)
            break;
        p = (nl2 - data) + 1;
    }
    if (recordCount)
        *recordCount = static_cast<int>(index.size());
    if (!ordered) {
        // Stable, so among equal times the first in the file comes first and is kept.
        std::stable_sort(index.begin(), index.end(),
                         [](const IndexEntry& a, const IndexEntry& b) { return a.first < b.first; });
        index.erase(std::unique(index.begin(), index.end(),
                                [](const IndexEntry& a, const IndexEntry& b) { return a.first == b.first; }),
                    index.end());
    }
    return index;
}

} // namespace StreamFormat
