// Opening a recording file end to end: header, archive extraction into a working
// folder, metadata and the universe streams, then reading frames.
#include "fileutilities.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "sandbox.h"

#include <QFile>

#include <cstdint>

namespace {
Fuzz::Sandbox* sandbox = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::silenceLogging();
    sandbox = new Fuzz::Sandbox;
    // Working folders go below the sandbox.
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox->path(QStringLiteral("data"))));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = sandbox->path(QStringLiteral("in.tvcap"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                   static_cast<qint64>(size));
    }
    {
        QuorvelProject project(false, nullptr);
        if (project.open(path)) {
            RecordingStore* store = project.store();
            FUZZ_CHECK(store != nullptr);
            const bitvector universes = store->universes();
            quint8 values[512];
            for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
                const auto index = static_cast<UniverseIndex>(u);
                for (qint64 t : {qint64(0), store->duration() / 2, store->duration()})
                    (void)store->readFrame(index, t, values);
                (void)store->frameRate(index);
            }
            (void)project.metadata().sourceText();
        } else {
            // Every failure says why, and leaves nothing unpacked behind.
            FUZZ_CHECK(!project.lastError().isEmpty());
            FUZZ_CHECK(project.folderPath().isEmpty());
        }
    }
    {
        // Straight through the file, without unpacking it.
        QuorvelProject summary(false, nullptr);
        if (summary.open(path, nullptr, QuorvelProject::OpenPurpose::Summary))
            (void)summary.recordCount(0);
        else
            FUZZ_CHECK(!summary.lastError().isEmpty());
    }
    // Only the file itself and the working folders' root may hold anything.
    sandbox->checkOnly({QStringLiteral("in.tvcap"), QStringLiteral("data/projects")});
    deleteRecursively(sandbox->path(QStringLiteral("data")), false);
    return 0;
}
