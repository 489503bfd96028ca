// The notifications feed document.
#include "fuzzsupport.h"
#include "versionchecker.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty address fetches nothing; load() empties the results each time.
    static VersionChecker checker(VersionNumber(1, 0, 2), QUrl());
    QString error;
    const bool loaded =
        checker.load(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)), &error);
    FUZZ_CHECK(loaded == error.isEmpty());
    for (const ReleaseInfo& release : checker.releases()) {
        for (const PlatformDownload& d : release.platforms) {
            // Only web addresses are kept from the feed.
            for (const QUrl& url : {d.downloadPage, d.downloadFile}) {
                const QString scheme = url.scheme();
                FUZZ_CHECK(url.isEmpty() || scheme == QLatin1String("http") ||
                           scheme == QLatin1String("https"));
            }
        }
    }
    return 0;
}
