// Datagrams from captured frames, fragments reassembled across frames. The input is a link
// type selector byte, then frames, each a 16-bit little-endian length and its bytes.
#include "captureframe.h"
#include "fragmentreassembler.h"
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
    if (size < 1)
        return 0;
    static const int kLinkTypes[] = {1, 113, 276, 12, 0, 108, 228, 105};
    const CaptureLinkType link = captureLinkType(kLinkTypes[data[0] % 8]);
    size_t at = 1;
    FragmentReassembler reassembler;
    qint64 timeNs = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size - at - 2, size_t(data[at] | (data[at + 1] << 8)));
        at += 2;
        // An exact-size copy, so that a read past the captured bytes is seen.
        const std::vector<quint8> frame(data + at, data + at + length);
        at += length;
        timeNs += 1000000;
        CapturedDatagram d;
        const FrameVerdict verdict =
            datagramFromFrame(link, frame.data(), int(frame.size()), timeNs, &reassembler, &d);
        if (verdict == FrameVerdict::Datagram) {
            FUZZ_CHECK(d.length >= 0 && d.length <= 65535);
            unsigned sum = 0;
            for (int i = 0; i < d.length; ++i)
                sum += d.payload[i];
            (void)sum;
        }
        FUZZ_CHECK(reassembler.pendingCount() <= FragmentReassembler::kMaxPending);
    }
    return 0;
}
