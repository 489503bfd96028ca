#include "sharedclientinfo.h"

#include "logging.h"

#include <QSystemSemaphore>

#include <cstring>

QString SharedClientInfo::keyFor(qint64 pid)
{
    return QStringLiteral("TavrinSMKey_") + QString::number(pid);
}

bool SharedClientInfo::writeText(std::uint8_t* block, Field field, const QString& text)
{
    std::memset(block + field.offset, 0, size_t(field.size));
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() >= field.size)
        return false;
    std::memcpy(block + field.offset, utf8.constData(), size_t(utf8.size()));
    return true;
}

QString SharedClientInfo::readText(const std::uint8_t* block, Field field)
{
    const char* begin = reinterpret_cast<const char*>(block + field.offset);
    const void* end = std::memchr(begin, 0, size_t(field.size));
    const int length = end ? int(static_cast<const char*>(end) - begin) : field.size;
    return QString::fromUtf8(begin, length);
}

void SharedClientInfo::writeVersion(std::uint8_t* block, const VersionNumber& version)
{
    const std::uint32_t packed = version.toUInt32();
    std::uint8_t* p = block + ProgramVersion.offset;
    p[0] = std::uint8_t(packed >> 24);
    p[1] = std::uint8_t(packed >> 16);
    p[2] = std::uint8_t(packed >> 8);
    p[3] = std::uint8_t(packed);
}

VersionNumber SharedClientInfo::readVersion(const std::uint8_t* block)
{
    const std::uint8_t* p = block + ProgramVersion.offset;
    return VersionNumber(p[0], p[1], p[2], VersionNumber::BuildType(p[3] >> 6),
                         std::uint8_t(p[3] & VersionNumber::kMaxBuildNumber));
}

void SharedClientInfo::removeLeftovers(qint64 pid)
{
    {
        // The last detach removes the segment.
        QSharedMemory memory(keyFor(pid));
        if (memory.attach())
            memory.detach();
    }
    // The segment's lock, under the same key, is removed only by the process that made
    // it; taking it over makes it ours to remove.
    QSystemSemaphore lock(keyFor(pid), 1, QSystemSemaphore::Create);
}

bool SharedClientInfo::create(qint64 pid)
{
    return createOrAttach(pid, true);
}

bool SharedClientInfo::open(qint64 pid)
{
    return createOrAttach(pid, false);
}

std::uint8_t* SharedClientInfo::data()
{
    return m_memory.isAttached() ? static_cast<std::uint8_t*>(m_memory.data()) : nullptr;
}

const std::uint8_t* SharedClientInfo::data() const
{
    return m_memory.isAttached() ? static_cast<const std::uint8_t*>(m_memory.constData()) : nullptr;
}

bool SharedClientInfo::createOrAttach(qint64 pid, bool zeroFill)
{
    if (m_memory.isAttached())
        m_memory.detach();
    m_memory.setKey(keyFor(pid));
    if (m_memory.create(Size, QSharedMemory::ReadWrite)) {
        std::memset(m_memory.data(), 0, Size);
        return true;
    }
    if (m_memory.error() != QSharedMemory::AlreadyExists) {
        qCWarning(lcCrash, "Failed to create SharedClientInfo shared memory: %d", int(m_memory.error()));
        return false;
    }
    if (!m_memory.attach(QSharedMemory::ReadWrite)) {
        qCWarning(lcCrash, "Failed to attach SharedClientInfo shared memory: %d", int(m_memory.error()));
        return false;
    }
    // A segment of another size is not ours to read or write past its end.
    if (m_memory.size() < Size) {
        qCWarning(lcCrash, "Failed to attach SharedClientInfo shared memory: %d",
                  int(QSharedMemory::InvalidSize));
        m_memory.detach();
        return false;
    }
    // A segment left behind by a crashed process that had our id carries its facts.
    if (zeroFill)
        std::memset(m_memory.data(), 0, Size);
    return true;
}
