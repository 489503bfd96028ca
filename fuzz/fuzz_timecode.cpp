// ArtTimeCode decoding of whole datagrams.
#include "artnetpackets.h"
#include "arttimecode.h"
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
    // A copy of exactly the received size lets the address sanitizer see any read past it.
    const int length = static_cast<int>(std::min<size_t>(size, ArtNet::kReceiveBufferSize));
    const std::vector<quint8> datagram(data, data + length);
    const ArtNet::DecodedTimeCode decoded = ArtNet::decodeTimeCode(datagram.data(), length);
    if (decoded.fault != TimecodeFault::None)
        return 0;
    // What is accepted is a valid timecode that survives building and counting.
    FUZZ_CHECK(TimecodeMath::check(decoded.timecode) == TimecodeFault::None);
    const QByteArray built = ArtNet::buildTimeCode(decoded.timecode);
    FUZZ_CHECK(built.size() == ArtNet::kTimeCodeLength);
    FUZZ_CHECK(std::equal(built.begin() + 14, built.end(), datagram.begin() + 14));
    const qint64 count = TimecodeMath::frameCount(decoded.timecode);
    FUZZ_CHECK(count >= 0 && count < TimecodeMath::framesPerDay(decoded.timecode.type));
    FUZZ_CHECK(TimecodeMath::fromFrameCount(count, decoded.timecode.type) == decoded.timecode);
    return 0;
}
