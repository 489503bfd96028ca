#pragma once

#include <QString>
#include <QtGlobal>

// Checks an entry's bytes while an archive is read, so that content of the wrong kind is
// refused at its first bytes instead of after it was written out in full. Used on the
// reading thread only.
class ArchiveEntryCheck
{
public:
    virtual ~ArchiveEntryCheck() = default;
    // The next bytes of the entry; false refuses the entry, and reading stops.
    virtual bool feed(const char* data, qint64 size) = 0;
    // After the entry's last byte; false refuses it.
    virtual bool finish() = 0;
    // Why the entry was refused, for the user.
    virtual QString error() const = 0;
};
