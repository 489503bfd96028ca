// E1.31 datagram validation and decoding.
#include "fuzzsupport.h"
#include "sacnpacket.h"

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
    const int length = static_cast<int>(std::min<size_t>(size, Sacn::kReceiveBufferSize));
    const std::vector<quint8> datagram(data, data + length);
    const auto packet = Sacn::decodePacket(datagram.data(), length);
    if (!packet)
        return 0;
    FUZZ_CHECK(packet->priority <= Sacn::kMaxPriority);
    if (packet->terminated)
        return 0;
    FUZZ_CHECK(packet->count <= Sacn::kMaxValues);
    // Every value the count claims is in the datagram.
    const int claimed = (datagram[123] << 8) | datagram[124];
    FUZZ_CHECK(packet->count == quint32(std::min(claimed - 1, Sacn::kMaxValues)));
    FUZZ_CHECK(Fuzz::within(packet->values, packet->count, datagram.data(), datagram.size()));
    unsigned sum = 0;
    for (quint32 i = 0; i < packet->count; ++i)
        sum += packet->values[i];
    (void)sum;
    return 0;
}
