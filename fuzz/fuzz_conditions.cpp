// Start and stop conditions read from their stored JSON, then evaluated on frames.
#include "fuzzsupport.h"
#include "recordconditions.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    return 0;
}

namespace {
template <typename Condition> void exercise(const QByteArray& json)
{
    Condition c;
    c.fromJson(json);
    // Frames of every length up to a full universe, the trigger channel included or not.
    for (quint32 count : {0u, 1u, 24u, 511u, 512u}) {
        const std::vector<quint8> values(count, 0x80);
        (void)c.evaluate(c.triggerUniverse(), values.data(), count);
    }
    Condition back;
    back.fromJson(c.toJson());
    FUZZ_CHECK(back == c);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<int>(size));
    exercise<StartRecordCondition>(json);
    exercise<StopRecordCondition>(json);
    return 0;
}
