#pragma once

#include <archive.h>
#include <zlib.h>

#include <QtGlobal>

#include <memory>

class ProgressReporter;
class QIODevice;

// Why reading the compressed input stopped, beyond what the library itself reports.
enum class InputFault
{
    None,
    Truncated, // the device ended before the compressed data did
    Checksum,  // a gzip member's CRC or length does not match its data
    Damaged    // the compressed data cannot be decoded
};

// A gzip reader of our own for TarGz: the library's gzip filter never checks a member's
// CRC and length, so a changed byte would pass unnoticed.
struct GzipInput
{
    static constexpr int outputSize = 64 * 1024;

    GzipInput();
    ~GzipInput();
    GzipInput(const GzipInput&) = delete;
    GzipInput& operator=(const GzipInput&) = delete;

    z_stream stream{};
    bool ready = false;       // inflateInit2 succeeded
    bool memberEnded = false; // the current member's trailer was read and checked
    bool inputEnded = false;  // no further member follows
    std::unique_ptr<unsigned char[]> output;
};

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
    std::unique_ptr<GzipInput> gzip; // reading TarGz: read() hands out inflated bytes
    InputFault fault = InputFault::None;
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
