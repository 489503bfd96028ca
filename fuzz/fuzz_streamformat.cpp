// The universe stream file: time lines, value lines and the index rebuilt from a file.
#include "fuzzsupport.h"
#include "streamformat.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy so that any read past the end is reported.
    const std::vector<char> file(data, data + size);
    const char* text = file.data();
    const auto length = static_cast<qint64>(size);

    int records = 0;
    StreamFormat::StreamCheck check;
    const StreamFormat::Index index = StreamFormat::rebuildIndex(text, length, &records, &check);
    FUZZ_CHECK(records >= static_cast<int>(index.size()));
    FUZZ_CHECK(check.ok() || check.record == records + 1);
    if (check.fault == StreamFormat::StreamFault::TimeBackwards)
        FUZZ_CHECK(check.timeNs < check.previousNs);
    // Fed in pieces (the store reads files in pieces), the stream gives the same index.
    if (size > 0) {
        StreamFormat::Index pieces;
        StreamFormat::IndexBuilder builder(&pieces);
        const size_t piece = 1 + data[0] % 13;
        for (size_t at = 0; at < size; at += piece)
            builder.feed(text + at, static_cast<qint64>(std::min(piece, size - at)));
        builder.finish();
        FUZZ_CHECK(pieces == index);
        FUZZ_CHECK(builder.records() == records && builder.check().fault == check.fault);
    }
    // The archive's check of an entry's first bytes accepts every stream that indexes.
    if (check.ok() && !index.empty())
        FUZZ_CHECK(StreamFormat::looksLikeStream(text, length));
    for (size_t i = 0; i < index.size(); ++i) {
        FUZZ_CHECK(index[i].first >= 0);
        FUZZ_CHECK(index[i].second > 0 && index[i].second <= length);
        if (i > 0)
            FUZZ_CHECK(index[i - 1].first < index[i].first);
        // Each indexed value line decodes within the file and the 512 values.
        quint8 values[512];
        const qint64 pos = index[i].second;
        const int n = StreamFormat::decodeHex(text + pos, length - pos, values);
        FUZZ_CHECK(n >= 0 && n <= 512 && 2 * n <= length - pos);
    }
    if (!index.empty()) {
        FUZZ_CHECK(StreamFormat::indexLookup(index, -1) == &index.front());
        FUZZ_CHECK(StreamFormat::indexLookup(index, index.back().first) == &index.back());
    }

    qint64 t = -1;
    if (StreamFormat::parseTime(text, length, &t))
        FUZZ_CHECK(t >= 0);
    quint8 few[7];
    FUZZ_CHECK(StreamFormat::decodeHex(text, length, few, 7) <= 7);
    return 0;
}
