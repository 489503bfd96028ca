// The universe stream file: time lines, value lines and the index rebuilt from a file.
#include "fuzzsupport.h"
#include "streamformat.h"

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

    const StreamFormat::Index index = StreamFormat::rebuildIndex(text, length);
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
