// The crash signal handler and the minidump writer it runs.
//
// This file runs inside a signal handler of a crashed process: it may call only
// async-signal-safe functions, allocates nothing, takes no lock and keeps its buffers in
// static storage (only one thread ever writes a dump). A test compares the undefined
// symbols of this object file against an allow-list, so keep every other helper out.

#include "crashstate.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The minidump writer writes the host's byte order, which must be little-endian"
#endif

namespace crashstate {

// Indexes here match the slots of state.previous, both when install() saves dispositions and when
// they are restored.
const int handledSignals[signalCount] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
State state;
OutputRing outputRing;
// Kernel thread id of the thread writing the dump, 0 while none is; the first crashing thread to
// swap its id in wins.
std::atomic<int> crashingThread{0};
// Set once the dump is done and the previous handlers are back, releasing threads that crashed
// meanwhile.
std::atomic<int> crashHandled{0};

} // namespace crashstate

using namespace crashstate;

namespace {

// ---- Minidump records (the public minidump layout, little-endian, packed) ----

struct __attribute__((packed)) MdLocation
{
    // Size and file offset (rva) of a block in the dump; every reference from one record to
    // another is one of these.
    std::uint32_t dataSize;
    std::uint32_t rva;
};

struct __attribute__((packed)) MdMemoryDescriptor
{
    // Address of the block in the crashed process; memory says where its copy lies in the file.
    std::uint64_t start;
    MdLocation memory;
};

struct __attribute__((packed)) MdHeader
{
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t streamCount;
    // writeDump places the directory right after the header, so this is sizeof(MdHeader).
    std::uint32_t directoryRva;
    std::uint32_t checksum;
    std::uint32_t timeDateStamp;
    std::uint64_t flags;
};

struct __attribute__((packed)) MdDirectory
{
    std::uint32_t type;
    MdLocation location;
};

struct __attribute__((packed)) MdThread
{
    std::uint32_t id;
    std::uint32_t suspendCount;
    std::uint32_t priorityClass;
    std::uint32_t priority;
    std::uint64_t teb;
    // The copied stack range; context points at the register block fillContext appends.
    MdMemoryDescriptor stack;
    MdLocation context;
};

struct __attribute__((packed)) MdException
{
    std::uint32_t threadId;
    std::uint32_t alignment;
    // writeDump stores the signal number here and si_code in flags.
    std::uint32_t code;
    std::uint32_t flags;
    std::uint64_t record;
    std::uint64_t address;
    std::uint32_t parameterCount;
    std::uint32_t unused;
    std::uint64_t information[15];
    MdLocation context;
};

struct __attribute__((packed)) MdSystemInfo
{
    std::uint16_t processorArchitecture;
    std::uint16_t processorLevel;
    std::uint16_t processorRevision;
    std::uint8_t processorCount;
    std::uint8_t productType;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t buildNumber;
    std::uint32_t platformId;
    std::uint32_t csdVersionRva;
    std::uint16_t suiteMask;
    std::uint16_t reserved;
    // CPUID leaf 0 vendor registers, stored as EBX, EDX, ECX.
    std::uint32_t vendorId[3];
    std::uint32_t versionInformation;
    std::uint32_t featureInformation;
    std::uint32_t amdExtendedFeatures;
};

struct __attribute__((packed)) MdModule
{
    std::uint64_t base;
    std::uint32_t size;
    std::uint32_t checksum;
    std::uint32_t timeDateStamp;
    std::uint32_t nameRva;
    std::uint32_t versionInfo[13];
    // Points at the build-id record appendBuildId writes, or is empty when none was found.
    MdLocation codeView;
    MdLocation misc;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};

struct __attribute__((packed)) MdContextAmd64
{
    std::uint64_t home[6];
    std::uint32_t contextFlags;
    std::uint32_t mxCsr;
    std::uint16_t cs, ds, es, fs, gs, ss;
    std::uint32_t eflags;
    std::uint64_t dr[6];
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    // The fxsave area copied from the signal context.
    std::uint8_t fltSave[512];
    std::uint8_t vectorRegister[26 * 16];
    std::uint64_t vectorControl;
    std::uint64_t debugControl;
    std::uint64_t lastBranchToRip;
    std::uint64_t lastBranchFromRip;
    std::uint64_t lastExceptionToRip;
    std::uint64_t lastExceptionFromRip;
};

// The records are written byte for byte, so any padding would shift every later offset in the
// file.
static_assert(sizeof(MdHeader) == 32, "minidump header");
static_assert(sizeof(MdDirectory) == 12, "minidump directory entry");
static_assert(sizeof(MdThread) == 48, "minidump thread");
static_assert(sizeof(MdException) == 168, "minidump exception stream");
static_assert(sizeof(MdSystemInfo) == 56, "minidump system info");
static_assert(sizeof(MdModule) == 108, "minidump module");
static_assert(sizeof(MdContextAmd64) == 1232, "minidump AMD64 context");

constexpr std::uint32_t mdSignature = 0x504d444d; // "MDMP"
constexpr std::uint32_t mdVersion = 0xa793;
constexpr std::uint32_t streamThreadList = 3;
constexpr std::uint32_t streamModuleList = 4;
constexpr std::uint32_t streamMemoryList = 5;
constexpr std::uint32_t streamException = 6;
constexpr std::uint32_t streamSystemInfo = 7;
constexpr std::uint32_t streamLinuxProcStatus = 0x47670004;
constexpr std::uint32_t streamLinuxCmdLine = 0x47670006;
constexpr std::uint32_t streamLinuxMaps = 0x47670009;
// One directory entry for each stream writeDump fills, slots 0 to 7.
constexpr int streamCount = 8;
constexpr std::uint32_t platformLinux = 0x8201;
constexpr std::uint32_t codeViewElfBuildId = 0x4270454c; // "BpEL"
constexpr std::uint16_t archAmd64 = 9;
constexpr std::uint16_t archUnknown = 0xffff;
constexpr std::uint32_t contextAmd64 = 0x00100000;
constexpr std::uint32_t contextAmd64All =
    contextAmd64 | 0x1 | 0x2 | 0x4 | 0x8; // control, integer, segments, float

// Bytes just below the stack pointer are copied too, since leaf code may keep data there without
// moving the pointer.
constexpr std::uint64_t redZone = 128;
// Caps the stack copy so one large stack mapping cannot bloat the dump.
constexpr std::uint64_t maxStackBytes = 512 * 1024;
constexpr int maxModules = 1024;
constexpr int maxBuildIdBytes = 64;

// ---- Sequential file writer with a static buffer ----

struct Writer
{
    int fd;
    // File offset the next appended byte will have, counting bytes still buffered; it is the rva
    // append() returns.
    std::uint32_t pos;
    std::uint32_t used;
    // Sticky: once a write fails the dump is reported as failed, but writing carries on.
    bool failed;
    std::uint8_t buffer[32 * 1024];
};
// Static so the 32 KiB buffer takes no room on the signal stack.
Writer writer;

// Retries interrupted writes and continues after short ones; a zero or failed write ends it with
// false.
bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void flush()
{
    // The buffer is emptied even after a failed write; the failure survives only in writer.failed.
    if (writer.used > 0 && !writeAll(writer.fd, writer.buffer, writer.used))
        writer.failed = true;
    writer.used = 0;
}

// pos moves by the full size at once, so the returned rva is right while the bytes go into the
// buffer in pieces: with 100 bytes of room left, a 300-byte append copies 100, flushes, then
// copies 200.
std::uint32_t append(const void* data, std::uint32_t size)
{
    const std::uint32_t rva = writer.pos;
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    writer.pos += size;
    while (size > 0) {
        if (writer.used == sizeof(writer.buffer))
            flush();
        std::uint32_t chunk = std::uint32_t(sizeof(writer.buffer)) - writer.used;
        if (chunk > size)
            chunk = size;
        std::memcpy(writer.buffer + writer.used, p, chunk);
        writer.used += chunk;
        p += chunk;
        size -= chunk;
    }
    return rva;
}

void appendZeros(std::uint32_t size)
{
    static const std::uint8_t zeros[256] = {};
    while (size > 0) {
        const std::uint32_t chunk = size < sizeof(zeros) ? size : std::uint32_t(sizeof(zeros));
        append(zeros, chunk);
        size -= chunk;
    }
}

// Pads with zeros to the next multiple: at pos 37, align(8) writes 3 bytes.
void align(std::uint32_t alignment)
{
    const std::uint32_t rest = writer.pos % alignment;
    if (rest)
        appendZeros(alignment - rest);
}

// Copies process memory straight into the file: the kernel reports an unreadable
// address as an error instead of faulting, and the unreadable rest reads as zeros.
std::uint32_t appendMemory(std::uint64_t address, std::uint32_t size)
{
    // Flushed first, because the copy below goes straight to the file and must land after the
    // buffered bytes.
    flush();
    const std::uint32_t rva = writer.pos;
    std::uint32_t done = 0;
    while (done < size) {
        const ssize_t n =
            write(writer.fd, reinterpret_cast<const void*>(std::uintptr_t(address + done)), size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::uint32_t(n);
    }
    // pos counts what was copied; the zeros after it keep the block at its declared size, so the
    // descriptor stays true.
    writer.pos += done;
    if (done < size)
        appendZeros(size - done);
    return rva;
}

void patch(std::uint32_t rva, const void* data, std::uint32_t size)
{
    // Flushes so nothing buffered can be written after the patch; pwrite leaves the file position
    // alone, so the sequential writes are not disturbed.
    flush();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(writer.fd, p, size, off_t(rva));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            writer.failed = true;
            return;
        }
        p += n;
        rva += std::uint32_t(n);
        size -= std::uint32_t(n);
    }
}

// Shared read buffer of appendFile() and scanMaps(), which never run at the same time.
std::uint8_t chunk[4096];

// Files under /proc report no useful size, so the file is read to its end and its length counted;
// a file that cannot be opened gives an empty location at the current offset.
MdLocation appendFile(const char* path)
{
    MdLocation where{0, writer.pos};
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return where;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        append(chunk, std::uint32_t(n));
        where.dataSize += std::uint32_t(n);
    }
    close(fd);
    return where;
}

// ---- Minidump strings (length in bytes, UTF-16LE, zero terminator) ----

// Decodes one UTF-8 sequence; malformed input yields U+FFFD and advances one byte.
std::uint32_t nextCodePoint(const char* text, size_t length, size_t& i)
{
    const std::uint8_t c = std::uint8_t(text[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    // The lead byte sets the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; a stray continuation byte or other lead is replaced.
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xe0) == 0xc0) {
        extra = 1;
        cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        extra = 2;
        cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xfffd;
    }
    // A sequence running past the end is replaced, consuming only its lead byte.
    if (i + size_t(extra) >= length) {
        ++i;
        return 0xfffd;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::uint8_t cc = std::uint8_t(text[i + size_t(k)]);
        // On a non-continuation byte only the lead byte is consumed, so decoding resumes at the
        // byte after it.
        if ((cc & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (cc & 0x3f);
    }
    i += size_t(extra) + 1;
    // Values above U+10FFFF and surrogate values have no UTF-16 form of their own and become
    // U+FFFD, with the whole sequence consumed.
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return 0xfffd;
    return cp;
}

// Two passes with the same decoder: the first counts UTF-16 units so the byte-length prefix can be
// written before the text, and both make the same replacements, so the count matches.
std::uint32_t appendString(const char* text, size_t length)
{
    std::uint32_t units = 0;
    for (size_t i = 0; i < length;)
        units += nextCodePoint(text, length, i) > 0xffff ? 2 : 1;
    align(4);
    const std::uint32_t bytes = units * 2;
    const std::uint32_t rva = append(&bytes, 4);
    for (size_t i = 0; i < length;) {
        std::uint32_t cp = nextCodePoint(text, length, i);
        // U+1F600 minus 0x10000 is 0xF600, which gives the pair 0xD83D, 0xDE00.
        if (cp > 0xffff) {
            cp -= 0x10000;
            const std::uint16_t pair[2] = {std::uint16_t(0xd800 + (cp >> 10)),
                                           std::uint16_t(0xdc00 + (cp & 0x3ff))};
            append(pair, 4);
        } else {
            const std::uint16_t unit = std::uint16_t(cp);
            append(&unit, 2);
        }
    }
    // The terminator is not counted in the length prefix.
    appendZeros(2);
    return rva;
}

// ---- /proc/self/maps: modules and the crashing thread's stack ----

struct Module
{
    std::uint64_t base;
    // Grows as later mappings of the same file are merged in.
    std::uint64_t end;
    std::uint32_t nameRva;
    MdLocation codeView;
};
Module modules[maxModules];
int moduleCount;
// Path of the last module recorded, used to merge the mappings that follow it.
char currentPath[pathCapacity];
// One maps line; a longer line is dropped whole.
char line[pathCapacity + 256];

struct Mapping
{
    std::uint64_t start;
    std::uint64_t end;
    bool readable;
    std::uint64_t offset;
    const char* path; // points into line; empty for anonymous mappings
    size_t pathLength;
};

// Lowercase hex, as the maps file writes it; false when no digit was read, with p left at the
// first non-digit.
bool parseHex(const char*& p, std::uint64_t& value)
{
    value = 0;
    const char* begin = p;
    for (;; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = (value << 4) | std::uint64_t(digit);
    }
    return p != begin;
}

// Steps over one space-separated field and the spaces after it; false when the line ends there.
bool skipField(const char*& p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    return *p != 0;
}

// "start-end perms offset dev inode   path"
bool parseMapsLine(const char* text, size_t length, Mapping& m)
{
    const char* p = text;
    if (!parseHex(p, m.start) || *p++ != '-' || !parseHex(p, m.end) || *p++ != ' ')
        return false;
    // Only the first permission character counts: r marks the mapping readable.
    m.readable = *p == 'r';
    if (!skipField(p) || !parseHex(p, m.offset))
        return false;
    m.path = "";
    m.pathLength = 0;
    // A line that ends before the inode is still a valid mapping, just without a path.
    if (!skipField(p) || !skipField(p)) // offset, dev
        return true;
    // inode, then the optional path
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    m.path = p;
    // The path runs to the end of the line, spaces included.
    m.pathLength = length - size_t(p - text);
    return true;
}

bool inside(std::uint64_t address, std::uint64_t size, const Mapping& m)
{
    // Written so nothing can overflow: for a mapping 0x1000 to 0x3000, address 0x2ff0 and size
    // 0x20 give 0x1ff0 against 0x2000 - 0x20 = 0x1fe0, so the range is not inside.
    return address >= m.start && size <= m.end - m.start && address - m.start <= m.end - m.start - size;
}

// Reads the GNU build id of an ELF image mapped at m.start, when its headers and note
// lie inside that first mapping.
MdLocation appendBuildId(const Mapping& m)
{
    MdLocation none{0, 0};
    // The header, the program headers and each note must lie inside this one readable mapping
    // before they are read.
    if (!m.readable || !inside(m.start, sizeof(Elf64_Ehdr), m))
        return none;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(std::uintptr_t(m.start));
    if (eh->e_ident[EI_CLASS] != ELFCLASS64 || eh->e_phentsize != sizeof(Elf64_Phdr))
        return none;
    if (!inside(m.start + eh->e_phoff, std::uint64_t(eh->e_phnum) * sizeof(Elf64_Phdr), m))
        return none;
    const auto* ph = reinterpret_cast<const Elf64_Phdr*>(std::uintptr_t(m.start + eh->e_phoff));
    // Load bias: mapped start minus the virtual address of the segment at file offset 0; a segment
    // at address 0 mapped at 0x7f0000 gives 0x7f0000. Without such a segment the mapping start is
    // used.
    std::uint64_t bias = m.start;
    for (int i = 0; i < eh->e_phnum; ++i) {
        if (ph[i].p_type == PT_LOAD && ph[i].p_offset == 0) {
            bias = m.start - ph[i].p_vaddr;
            break;
        }
    }
    for (int i = 0; i < eh->e_phnum; ++i) {
        if (ph[i].p_type != PT_NOTE)
            continue;
        std::uint64_t note = bias + ph[i].p_vaddr;
        const std::uint64_t noteEnd = note + ph[i].p_memsz;
        if (noteEnd < note || !inside(note, ph[i].p_memsz, m))
            continue;
        while (note + sizeof(Elf64_Nhdr) <= noteEnd) {
            const auto* nh = reinterpret_cast<const Elf64_Nhdr*>(std::uintptr_t(note));
            // Name and descriptor are padded to 4 bytes: a name of 4 stays 4, a 5 would become 8.
            const std::uint64_t nameSize = (std::uint64_t(nh->n_namesz) + 3) & ~std::uint64_t(3);
            const std::uint64_t descSize = (std::uint64_t(nh->n_descsz) + 3) & ~std::uint64_t(3);
            const std::uint64_t desc = note + sizeof(Elf64_Nhdr) + nameSize;
            // A descriptor that would run past the note segment ends the walk of that segment.
            if (desc < note || desc > noteEnd || descSize > noteEnd - desc)
                break;
            const char* name = reinterpret_cast<const char*>(std::uintptr_t(note + sizeof(Elf64_Nhdr)));
            if (nh->n_type == NT_GNU_BUILD_ID && nh->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                nh->n_descsz > 0 && nh->n_descsz <= maxBuildIdBytes) {
                align(4);
                // The record is the build-id signature followed by the raw id bytes, 4 + n_descsz
                // long, starting where the signature lands.
                MdLocation cv{4 + nh->n_descsz, append(&codeViewElfBuildId, 4)};
                append(reinterpret_cast<const void*>(std::uintptr_t(desc)), nh->n_descsz);
                return cv;
            }
            note = desc + descSize;
        }
    }
    return none;
}

void handleMapping(const Mapping& m, std::uint64_t sp, MdMemoryDescriptor& stack)
{
    // The mapping holding the stack pointer gives the stack to copy: from 128 bytes below sp, or
    // the mapping start when that is lower or wraps, up to the mapping end, at most 512 KiB.
    if (sp >= m.start && sp < m.end) {
        std::uint64_t low = sp - redZone;
        if (low < m.start || low > sp)
            low = m.start;
        std::uint64_t high = m.end;
        if (high - low > maxStackBytes)
            high = low + maxStackBytes;
        stack.start = low;
        stack.memory.dataSize = std::uint32_t(high - low);
    }
    // Only file-backed mappings with an absolute path can be modules.
    if (m.pathLength == 0 || m.path[0] != '/')
        return;
    const size_t pathLength = m.pathLength < pathCapacity - 1 ? m.pathLength : pathCapacity - 1;
    // A later mapping of the same file as the last module, at or above its base, extends that
    // module's end instead of adding another.
    if (moduleCount > 0 && std::strlen(currentPath) == pathLength &&
        std::memcmp(currentPath, m.path, pathLength) == 0 && m.start >= modules[moduleCount - 1].base) {
        if (m.end > modules[moduleCount - 1].end)
            modules[moduleCount - 1].end = m.end;
        return;
    }
    // A new module must start at file offset 0, be readable, begin with the ELF magic and fit in
    // the 1024-entry table.
    if (m.offset != 0 || !m.readable || moduleCount == maxModules || !inside(m.start, 4, m))
        return;
    if (std::memcmp(reinterpret_cast<const void*>(std::uintptr_t(m.start)), ELFMAG, SELFMAG) != 0)
        return;
    Module& module = modules[moduleCount++];
    module.base = m.start;
    module.end = m.end;
    std::memcpy(currentPath, m.path, pathLength);
    currentPath[pathLength] = 0;
    // Name and build id go into the dump during the scan, before the module list that refers to
    // them by rva.
    module.nameRva = appendString(m.path, pathLength);
    module.codeView = appendBuildId(m);
}

void scanMaps(std::uint64_t sp, MdMemoryDescriptor& stack)
{
    moduleCount = 0;
    currentPath[0] = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t length = 0;
    bool overflow = false;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = char(chunk[i]);
            // Bytes collect in line across reads, so a line split between two reads is still
            // parsed whole.
            if (c != '\n') {
                if (length < sizeof(line) - 1)
                    line[length++] = c;
                else
                    overflow = true;
                continue;
            }
            line[length] = 0;
            Mapping m;
            // An overlong line is skipped; both counters restart at every newline.
            if (!overflow && parseMapsLine(line, length, m))
                handleMapping(m, sp, stack);
            length = 0;
            overflow = false;
        }
    }
    close(fd);
}

// ---- The dump ----

std::uint32_t parseNumber(const char*& p)
{
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + std::uint32_t(*p++ - '0');
    return value;
}

char csdText[4 * 65 + 4];

// Copies while a terminator still fits and returns the new end, so long input is cut, never
// overrun.
size_t appendText(char* out, size_t at, size_t capacity, const char* text)
{
    while (*text && at + 1 < capacity)
        out[at++] = *text++;
    out[at] = 0;
    return at;
}

std::uint32_t writeSystemInfo()
{
    MdSystemInfo info;
    std::memset(&info, 0, sizeof(info));
    info.processorArchitecture = archUnknown;
#if defined(__x86_64__)
    info.processorArchitecture = archAmd64;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        info.vendorId[0] = b;
        info.vendorId[1] = d;
        info.vendorId[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        info.versionInformation = a;
        info.featureInformation = d;
        const unsigned family = (a >> 8) & 0xf;
        const unsigned model = (a >> 4) & 0xf;
        // Family 0xf adds the extended family, and the extended model counts for families 6 and
        // 0xf: an eax of 0x000906EA has family 6, model 0xE, extended model 9 and stepping 0xA,
        // giving level 6 and revision 0x9E0A.
        info.processorLevel = std::uint16_t(family == 0xf ? family + ((a >> 20) & 0xff) : family);
        info.processorRevision = std::uint16_t(
            ((family == 0x6 || family == 0xf ? (((a >> 16) & 0xf) << 4) : 0) + model) << 8 | (a & 0xf));
    }
#endif
    info.processorCount = std::uint8_t(state.cpuCount > 255 ? 255 : state.cpuCount);
    info.platformId = platformLinux;
    struct utsname names;
    size_t length = 0;
    // A release text like 6.8.12-x gives major 6, minor 8, build 12; parsing stops at each
    // non-digit.
    if (uname(&names) == 0) {
        const char* p = names.release;
        info.majorVersion = parseNumber(p);
        if (*p == '.')
            ++p;
        info.minorVersion = parseNumber(p);
        if (*p == '.')
            ++p;
        info.buildNumber = parseNumber(p);
        // The text is sysname, release, version and machine joined by spaces; when uname fails, an
        // empty string is appended instead.
        const char* parts[] = {names.sysname, " ", names.release, " ", names.version, " ", names.machine};
        for (const char* part : parts)
            length = appendText(csdText, length, sizeof(csdText), part);
    }
    info.csdVersionRva = appendString(csdText, length);
    align(8);
    return append(&info, sizeof(info));
}

void fillContext(const ucontext_t* uc, std::uint64_t& sp, std::uint64_t& pc, MdLocation& where)
{
    sp = 0;
    pc = 0;
    where = MdLocation{0, 0};
#if defined(__x86_64__)
    // Static so the 1232-byte context takes no room on the signal stack.
    static MdContextAmd64 ctx;
    std::memset(&ctx, 0, sizeof(ctx));
    const greg_t* g = uc->uc_mcontext.gregs;
    ctx.contextFlags = contextAmd64All;
    ctx.rax = std::uint64_t(g[REG_RAX]);
    ctx.rcx = std::uint64_t(g[REG_RCX]);
    ctx.rdx = std::uint64_t(g[REG_RDX]);
    ctx.rbx = std::uint64_t(g[REG_RBX]);
    ctx.rsp = std::uint64_t(g[REG_RSP]);
    ctx.rbp = std::uint64_t(g[REG_RBP]);
    ctx.rsi = std::uint64_t(g[REG_RSI]);
    ctx.rdi = std::uint64_t(g[REG_RDI]);
    ctx.r8 = std::uint64_t(g[REG_R8]);
    ctx.r9 = std::uint64_t(g[REG_R9]);
    ctx.r10 = std::uint64_t(g[REG_R10]);
    ctx.r11 = std::uint64_t(g[REG_R11]);
    ctx.r12 = std::uint64_t(g[REG_R12]);
    ctx.r13 = std::uint64_t(g[REG_R13]);
    ctx.r14 = std::uint64_t(g[REG_R14]);
    ctx.r15 = std::uint64_t(g[REG_R15]);
    ctx.rip = std::uint64_t(g[REG_RIP]);
    ctx.eflags = std::uint32_t(g[REG_EFL]);
    // cs, gs and fs sit 16 bits apart in this one word; ds, es and ss stay zero.
    const std::uint64_t segments = std::uint64_t(g[REG_CSGSFS]);
    ctx.cs = std::uint16_t(segments);
    ctx.gs = std::uint16_t(segments >> 16);
    ctx.fs = std::uint16_t(segments >> 32);
    // Without fpregs the floating-point area stays zeroed.
    if (uc->uc_mcontext.fpregs) {
        static_assert(sizeof(*uc->uc_mcontext.fpregs) == sizeof(ctx.fltSave), "fxsave area");
        std::memcpy(ctx.fltSave, uc->uc_mcontext.fpregs, sizeof(ctx.fltSave));
        ctx.mxCsr = uc->uc_mcontext.fpregs->mxcsr;
    }
    // Handed back for the stack scan and the exception address.
    sp = ctx.rsp;
    pc = ctx.rip;
    align(16);
    where = MdLocation{std::uint32_t(sizeof(ctx)), append(&ctx, sizeof(ctx))};
#else
    (void)uc;
#endif
}

bool writeDump(int signo, const siginfo_t* info, const ucontext_t* uc, std::uint32_t tid,
               std::uint32_t seconds)
{
    // An existing file or a symbolic link at the dump path makes the dump fail instead of writing
    // into it; the file is readable by its owner only.
    const int fd = open(state.dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    writer.fd = fd;
    writer.pos = 0;
    writer.used = 0;
    writer.failed = false;

    MdDirectory directory[streamCount];
    std::memset(directory, 0, sizeof(directory));
    // Header and directory are reserved as zeros and patched at the end, once every stream's
    // location is known.
    appendZeros(sizeof(MdHeader) + sizeof(directory));

    std::uint64_t sp, pc;
    MdLocation context;
    // Appended first because the thread and exception records both point at it.
    fillContext(uc, sp, pc, context);

    align(8);
    directory[0] = MdDirectory{streamLinuxMaps, appendFile("/proc/self/maps")};

    MdMemoryDescriptor stack{0, MdLocation{0, 0}};
    // The scan also appends each module's name and build id.
    scanMaps(sp, stack);
    if (stack.memory.dataSize) {
        align(16);
        stack.memory.rva = appendMemory(stack.start, stack.memory.dataSize);
    }

    align(8);
    const std::uint32_t one = 1;
    MdThread thread;
    std::memset(&thread, 0, sizeof(thread));
    thread.id = tid;
    thread.stack = stack;
    thread.context = context;
    // Thread list: a count of 1, then the record of the crashing thread.
    const std::uint32_t threadsRva = append(&one, 4);
    append(&thread, sizeof(thread));
    directory[1] = MdDirectory{streamThreadList, MdLocation{4 + std::uint32_t(sizeof(thread)), threadsRva}};

    align(8);
    // The memory list holds the stack block when one was found, else no entries.
    const std::uint32_t memoryCount = stack.memory.dataSize ? 1 : 0;
    const std::uint32_t memoryRva = append(&memoryCount, 4);
    if (memoryCount)
        append(&stack, sizeof(stack));
    directory[2] =
        MdDirectory{streamMemoryList, MdLocation{4 + memoryCount * std::uint32_t(sizeof(stack)), memoryRva}};

    MdException exception;
    std::memset(&exception, 0, sizeof(exception));
    exception.threadId = tid;
    exception.code = std::uint32_t(signo);
    exception.flags = std::uint32_t(info ? info->si_code : 0);
    const bool fault = signo == SIGSEGV || signo == SIGBUS || signo == SIGFPE || signo == SIGILL;
    // For the fault signals the kernel's fault address is reported; for SIGABRT and SIGTRAP, the
    // program counter.
    exception.address = fault && info ? std::uint64_t(std::uintptr_t(info->si_addr)) : pc;
    exception.context = context;
    align(8);
    directory[3] =
        MdDirectory{streamException, MdLocation{sizeof(exception), append(&exception, sizeof(exception))}};

    directory[4] = MdDirectory{streamSystemInfo, MdLocation{sizeof(MdSystemInfo), writeSystemInfo()}};

    align(8);
    const std::uint32_t count = std::uint32_t(moduleCount);
    const std::uint32_t modulesRva = append(&count, 4);
    for (int i = 0; i < moduleCount; ++i) {
        MdModule module;
        std::memset(&module, 0, sizeof(module));
        module.base = modules[i].base;
        const std::uint64_t size = modules[i].end - modules[i].base;
        // A module over 4 GiB gets the largest size the field can hold.
        module.size = size > 0xffffffffu ? 0xffffffffu : std::uint32_t(size);
        module.nameRva = modules[i].nameRva;
        module.codeView = modules[i].codeView;
        append(&module, sizeof(module));
    }
    directory[5] =
        MdDirectory{streamModuleList, MdLocation{4 + count * std::uint32_t(sizeof(MdModule)), modulesRva}};

    align(8);
    directory[6] = MdDirectory{streamLinuxProcStatus, appendFile("/proc/self/status")};
    align(8);
    directory[7] = MdDirectory{streamLinuxCmdLine, appendFile("/proc/self/cmdline")};

    MdHeader header{mdSignature, mdVersion, streamCount, sizeof(MdHeader), 0, seconds, 0};
    patch(0, &header, sizeof(header));
    patch(sizeof(header), directory, sizeof(directory));
    // Failures in flush or patch fail the dump; a short stack copy in appendMemory does not.
    const bool ok = !writer.failed;
    // Synced before the monitor is told and the process ends.
    fsync(fd);
    close(fd);
    return ok;
}

// ---- Telling the monitor ----

std::int64_t monotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic, so a change of the wall clock cannot move the deadline.
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool sendAll(int fd, const void* data, size_t size, std::int64_t deadline)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_DONTWAIT turns a full socket into EAGAIN, waited out with poll up to the deadline;
        // MSG_NOSIGNAL keeps a closed monitor from raising SIGPIPE in the crashing process.
        const ssize_t n = send(fd, p, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const std::int64_t left = deadline - monotonicMs();
            if (left <= 0)
                return false;
            struct pollfd pfd
            {
                fd, POLLOUT, 0
            };
            // The poll result is not checked; the loop retries the send, and the deadline check
            // ends it.
            poll(&pfd, 1, int(left));
            continue;
        }
        return false;
    }
    return true;
}

// Clamped lengths computed once, so the total in the head matches the bytes sent even if the ring
// changes meanwhile.
std::uint32_t lineLengths[ringLines];

bool tellMonitor(int signo, std::int64_t crashTimeMs)
{
    const int fd = state.monitorFd;
    if (fd < 0)
        return false;
    // One deadline covers sending and the answer together.
    const std::int64_t deadline = monotonicMs() + state.answerTimeoutMs;

    // written counts every line ever stored; the last ringLines are sent, oldest first: with a
    // ring of 8 and written = 10, lineCount is 8 and slots 2 to 7, then 0 and 1 go out.
    const std::uint64_t written = outputRing.written.load(std::memory_order_acquire);
    const std::uint32_t lineCount = written < ringLines ? std::uint32_t(written) : std::uint32_t(ringLines);
    const std::uint64_t first = written - lineCount;
    const std::uint32_t pathLength = std::uint32_t(std::strlen(state.dumpPath));
    // 16 bytes of head, 8 of crash time, 4 of path length, the path, 4 of line count, then 4 plus
    // the bytes of each line; decodeMessage reads this same layout.
    std::uint32_t total = 4 * 4 + 8 + 4 + pathLength + 4;
    for (std::uint32_t i = 0; i < lineCount; ++i) {
        const std::uint32_t length =
            outputRing.lengths[(first + i) % ringLines].load(std::memory_order_relaxed);
        lineLengths[i] = length < std::uint32_t(ringLineBytes) ? length : std::uint32_t(ringLineBytes);
        total += 4 + lineLengths[i];
    }
    // Magic, total size, signal and a zero reserved word, in host order, which the build requires
    // to be little-endian.
    const std::uint32_t head[4] = {messageMagic, total, std::uint32_t(signo), 0};
    bool ok = sendAll(fd, head, sizeof(head), deadline) && sendAll(fd, &crashTimeMs, 8, deadline) &&
              sendAll(fd, &pathLength, 4, deadline) && sendAll(fd, state.dumpPath, pathLength, deadline) &&
              sendAll(fd, &lineCount, 4, deadline);
    for (std::uint32_t i = 0; ok && i < lineCount; ++i) {
        ok = sendAll(fd, &lineLengths[i], 4, deadline) &&
             sendAll(fd, outputRing.lines[(first + i) % ringLines], lineLengths[i], deadline);
    }
    if (!ok)
        return false;
    // Only answerByte, received before the deadline, counts as the monitor's acknowledgement.
    for (;;) {
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0)
            return false;
        struct pollfd pfd
        {
            fd, POLLIN, 0
        };
        const int ready = poll(&pfd, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        std::uint8_t answer = 0;
        const ssize_t n = recv(fd, &answer, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return n == 1 && answer == answerByte;
    }
}

void restorePreviousHandlers()
{
    for (int i = 0; i < signalCount; ++i)
        sigaction(handledSignals[i], &state.previous[i], nullptr);
}

} // namespace

extern "C" void crashstate::quorvelCrashSignalHandler(int signo, siginfo_t* info, void* context)
{
    // Saved and restored because the interrupted code may be in the middle of using errno.
    const int savedErrno = errno;
    const int tid = int(syscall(SYS_gettid));
    int expected = 0;
    // Only the first crashing thread writes a dump, since the writer's buffers are static.
    if (!crashingThread.compare_exchange_strong(expected, tid)) {
        // Another thread writes the dump and then ends the process; should the previous
        // handler let it live, carry on with this thread's own signal.
        const struct timespec pause
        {
            0, 10 * 1000 * 1000
        };
        // Waits in 10 ms steps, at most 6000 of them (60 seconds), for the dump to be finished.
        for (int i = 0; i < 6000 && !crashHandled.load(); ++i)
            nanosleep(&pause, nullptr);
        raise(signo);
        errno = savedErrno;
        return;
    }

    struct timespec now;
    // Wall-clock time, for the header's seconds and the crash time sent to the monitor.
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t crashTimeMs = std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // The monitor hears only about a dump written without error.
    if (writeDump(signo, info, static_cast<const ucontext_t*>(context), std::uint32_t(tid),
                  std::uint32_t(now.tv_sec)))
        tellMonitor(signo, crashTimeMs);

    // The signal stays blocked until the handler returns: re-raised here it is delivered
    // to the previous disposition on return, so the process ends as it would have.
    restorePreviousHandlers();
    // Set after the previous handlers are back, so threads that re-raise once released meet the
    // previous disposition.
    crashHandled.store(1);
    raise(signo);
    errno = savedErrno;
}
