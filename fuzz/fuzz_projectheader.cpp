// The header in front of a recording file's archive, read from a device.
#include "fuzzsupport.h"
#include "quorvelproject.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QuorvelProjectHeader header;
    QString error;
    const int result = header.read(device, error);
    FUZZ_CHECK(result == QuorvelProjectHeader::kSize || result == -1 || result == -2);
    if (result == QuorvelProjectHeader::kSize) {
        // The archive starts right after the header.
        FUZZ_CHECK(device.pos() == QuorvelProjectHeader::kSize);
        FUZZ_CHECK(header.version == 0);
    }
    // Every refusal says why: an empty or short file too.
    FUZZ_CHECK((result < 0) == !error.isEmpty());
    return 0;
}
