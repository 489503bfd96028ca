// Archive extraction with an entry filter: the first byte picks the format, the rest
// is the archive.
#include "filearchive.h"
#include "fileutilities.h"
#include "sandbox.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fuzz::Sandbox sandbox;
    if (size < 1)
        return 0;
    const auto format = static_cast<ArchiveFormat>(data[0] % 4);
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);

    const QString target = sandbox.path(QStringLiteral("target"));
    FileArchive archive;
    if (archive.open(FileArchive::Read, &device, format)) {
        (void)archive.extractAll(
            target, [](const QString& entry) { return !entry.startsWith(QLatin1String("skip")); });
        archive.close();
    }
    // Whatever the archive says, nothing lands beside the target folder.
    sandbox.checkOnly({QStringLiteral("target")});
    if (QDir(target).exists())
        deleteRecursively(target, false);
    return 0;
}
