// ArtDmx and ArtPoll decoding of whole datagrams.
#include "artnetpackets.h"
#include "fuzzsupport.h"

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
    // A datagram never exceeds the receive buffer; a copy of exactly the received size
    // lets the address sanitizer see any read past it.
    const int length = static_cast<int>(std::min<size_t>(size, ArtNet::kReceiveBufferSize));
    const std::vector<quint8> datagram(data, data + length);
    const quint8* p = datagram.data();

    // The node dispatches on the OpCode before it decodes the layout, as done here.
    const auto op = ArtNet::opCode(p, length);
    if (!op)
        return 0;
    if (*op == ArtNet::kOpDmx) {
        if (const auto dmx = ArtNet::decodeDmx(p, length)) {
            FUZZ_CHECK(dmx->count >= 1 && dmx->count <= ArtNet::kMaxDmxValues);
            FUZZ_CHECK(Fuzz::within(dmx->values, dmx->count, p, static_cast<size_t>(length)));
            unsigned sum = 0;
            for (quint32 i = 0; i < dmx->count; ++i)
                sum += dmx->values[i];
            (void)sum;
        }
    } else if (*op == ArtNet::kOpPoll) {
        const ArtNet::PortAddressRange range = ArtNet::decodePollRange(p, length);
        (void)range.contains(0);
    }
    return 0;
}
