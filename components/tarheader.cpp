/*
 * Produces the exact bytes the archive library writes for one GNU tar header by running a writer
 * into an in-memory sink and cutting it off once the header is out. newEntry builds the entry;
 * bytes opens an unfiltered, unblocked writer over takeBytes and writes the header, then sets
 * headerTaken so the close writes nothing more. paddingFor gives the zero fill that follows an
 * entry's data.
 */
#include "tarheader.h"

#include <archive.h>
#include <archive_entry.h>

namespace {

struct HeaderSink
{
    QByteArray bytes;
    bool headerTaken = false;
};

// Returning -1 once headerTaken is set makes the library's close fail its write; the header bytes
// already collected stay in the sink.
la_ssize_t takeBytes(struct archive*, void* client, const void* buffer, size_t length)
{
    auto* sink = static_cast<HeaderSink*>(client);
    // Only the header is wanted: the close that pads the data never written is refused.
    if (sink->headerTaken)
        return -1;
    sink->bytes.append(static_cast<const char*>(buffer), int(length));
    return la_ssize_t(length);
}

} // namespace

namespace TarHeader {

archive_entry* newEntry(const QString& name, qint64 size, EntryKind kind, std::optional<qint64> timeSecs)
{
    const bool folder = kind == EntryKind::Folder;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
    archive_entry_set_size(entry, folder ? 0 : size);
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, folder ? 0755 : 0644);
    if (timeSecs) {
        archive_entry_set_birthtime(entry, time_t(*timeSecs), 0);
        archive_entry_set_mtime(entry, time_t(*timeSecs), 0);
    }
    return entry;
}

QByteArray bytes(const QString& name, qint64 size, EntryKind kind, std::optional<qint64> timeSecs)
{
    HeaderSink sink;
    archive* a = archive_write_new();
    archive_write_set_format_gnutar(a);
    archive_write_set_format_option(a, "gnutar", "hdrcharset", "UTF-8");
    archive_write_add_filter_none(a);
    // Unblocked: each write reaches the sink at once.
    archive_write_set_bytes_per_block(a, 0);
    bool ok = archive_write_open(a, &sink, nullptr, takeBytes, nullptr) == ARCHIVE_OK;
    if (ok) {
        archive_entry* entry = newEntry(name, size, kind, timeSecs);
        ok = archive_write_header(a, entry) == ARCHIVE_OK;
        archive_entry_free(entry);
    }
    sink.headerTaken = true;
    archive_write_free(a);
    // A result that is not a whole number of blocks counts as a failure and comes back empty, like
    // a refused entry.
    return ok && sink.bytes.size() % kBlockSize == 0 ? sink.bytes : QByteArray();
}

qint64 paddingFor(qint64 size)
{
    // The outer modulo makes exact multiples need none: size 1000 gives (512 - 488) % 512 = 24,
    // size 1024 gives 512 % 512 = 0.
    return (kBlockSize - size % kBlockSize) % kBlockSize;
}

} // namespace TarHeader
