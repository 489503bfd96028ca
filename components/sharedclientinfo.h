#pragma once

#include "versionnumber.h"

#include <QSharedMemory>
#include <QString>

#include <cstdint>

// Facts about a running program that a crash reporter reads after the program died.
// The block lives in named shared memory under "TavrinSMKey_" + the process id and has
// a fixed 436-byte layout that both programs compile in; text fields are UTF-8 and
// zero-terminated inside their field.
class SharedClientInfo
{
public:
    static constexpr int Size = 436;

    struct Field
    {
        int offset;
        int size;
    };
    static constexpr Field ApplicationName{0, 32};
    static constexpr Field ProductName{32, 32};
    static constexpr Field MakerName{64, 16};
    static constexpr Field DocumentExtension{80, 8};
    static constexpr Field DocumentName{88, 32};
    static constexpr Field ProgramVersion{120, 4};
    static constexpr Field BuildIdentifier{124, 32};
    static constexpr Field DocumentMagic{156, 4};
    static constexpr Field DocumentIdentity{160, 16};
    static constexpr Field DocumentFlag{176, 1};
    static constexpr Field WorkingFolder{177, 256};
    static constexpr Field Reserved{433, 3};

    static QString keyFor(qint64 pid);

    // Writes text only when its UTF-8 form fits with its terminator; otherwise the
    // field is left all zeros. Returns whether the text was written.
    static bool writeText(std::uint8_t* block, Field field, const QString& text);
    // Reads up to the first zero byte inside the field.
    static QString readText(const std::uint8_t* block, Field field);
    // The version's four bytes, in order: major, minor, patch, build byte.
    static void writeVersion(std::uint8_t* block, const VersionNumber& version);
    static VersionNumber readVersion(const std::uint8_t* block);

    SharedClientInfo() = default;
    SharedClientInfo(const SharedClientInfo&) = delete;
    SharedClientInfo& operator=(const SharedClientInfo&) = delete;

    // For the process the block describes: creates the segment (or attaches to a
    // stale one left by an earlier process with the same id) and zero-fills it.
    bool create(qint64 pid);
    // For a reader: attaches to the segment of another process, creating an empty one
    // when it does not exist. Existing contents are kept.
    bool open(qint64 pid);

    // For the monitor or the reporter, once done with the facts of a process that ended
    // without detaching (a crash): removes its segment and the lock that goes with it.
    static void removeLeftovers(qint64 pid);

    // Null until create() or open() succeeded.
    std::uint8_t* data();
    const std::uint8_t* data() const;
    bool isAttached() const { return m_memory.isAttached(); }

private:
    bool createOrAttach(qint64 pid, bool zeroFill);

    QSharedMemory m_memory;
};
