// A recording's metadata JSON, and what is derived from it for display and saving.
#include "fuzzsupport.h"
#include "quorvelproject.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingMetadata m;
    if (!m.fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))))
        return 0;
    FUZZ_CHECK(m.universes.size() == kUniverseCount);
    for (auto it = m.frameRates.cbegin(); it != m.frameRates.cend(); ++it)
        FUZZ_CHECK(m.universes.test(it.key()));
    (void)m.sourceText();
    (void)m.maximumFrameRate();
    // What is saved reads back as the same record.
    const QByteArray saved = m.toJson();
    RecordingMetadata back;
    FUZZ_CHECK(back.fromJson(saved));
    FUZZ_CHECK(back.toJson() == saved);
    return 0;
}
