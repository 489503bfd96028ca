#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct archive_entry;

// The header of one entry of the recording files' GNU tar archives, as the archive library
// writes it: folders 0755, regular files 0644, UTF-8 names, times only when given. Pure.
namespace TarHeader {

enum class EntryKind
{
    Folder,
    File
};

// The tar block size: headers, data and padding come in whole blocks.
constexpr qint64 kBlockSize = 512;

// A new entry to be freed with archive_entry_free; timeSecs sets the modification and
// creation times.
archive_entry* newEntry(const QString& name, qint64 size, EntryKind kind, std::optional<qint64> timeSecs);
// The bytes of the header (one or more blocks); empty when the library refuses the entry.
QByteArray bytes(const QString& name, qint64 size, EntryKind kind, std::optional<qint64> timeSecs);
// The zero bytes that fill an entry's data of size bytes up to a whole block.
qint64 paddingFor(qint64 size);

} // namespace TarHeader
