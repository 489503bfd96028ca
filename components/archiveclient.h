#pragma once

#include <archive.h>

#include <QtGlobal>

class ProgressReporter;
class QIODevice;

// The state that FileArchive hands to every libarchive client callback.
struct ArchiveClient
{
    static constexpr int readBufferSize = 1024;

    QIODevice* device = nullptr; // not owned
    qint64 baseOffset = 0;       // device position of archive offset 0
    char readBuffer[readBufferSize];
    quint64 bytesWritten = 0;
    quint64 blockSize = 4096;
    quint64 blockBytes = 0; // each entry's data rounded up to blockSize
    ProgressReporter* progress = nullptr;
};

// The client callbacks. Positions that the seek callback takes and returns are relative to
// baseOffset, as the library counts them. Failures set the archive's error.
namespace ArchiveCallbacks {

int open(struct archive* a, void* client);
la_ssize_t read(struct archive* a, void* client, const void** buffer);
la_int64_t seek(struct archive* a, void* client, la_int64_t offset, int whence);
la_ssize_t write(struct archive* a, void* client, const void* buffer, size_t length);
int close(struct archive* a, void* client);

} // namespace ArchiveCallbacks
