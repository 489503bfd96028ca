/*
 * Reads and writes tar, gzip-compressed tar, zip and 7z archives through libarchive over a
 * caller's QIODevice, with callbacks that share one ArchiveClient holding the device, base offset,
 * read buffer, progress, gzip state and the last input fault. For TarGz reading the gzip layer is
 * inflated here by readInflated rather than by the library, so each member's trailer is checked
 * and a truncated, mismatched or damaged input is recorded as a fault that failReading turns into
 * a user message. open must succeed before addPath, addData, extractAll or readAll, and close ends
 * writing and frees the library handle. Extraction keeps only plain files and folders, turns each
 * name into steps beneath the target, creates them with descriptor-relative calls that refuse
 * symbolic links, checks free space against the declared size and streams the data through an
 * optional ArchiveEntryCheck.
 */
#include "filearchive.h"

#include "archiveclient.h"
#include "fileutilities.h"
#include "logging.h"
#include "progressreporter.h"
#include "progressstep.h"
#include "tarheader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QStorageInfo>

#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Source files move into the archive in pieces of this size.
// The library's number for errors that have no errno.
constexpr int errorMisc = -1;

// Returns errno when the failing call set it, else fallback; callers set errno to 0 first, so a
// value left by an earlier call is not reported.
int errnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// The void pointer is the ArchiveClient that open hands to archive_read_open or
// archive_write_open; every callback recovers it here.
ArchiveClient* clientOf(void* client)
{
    return static_cast<ArchiveClient*>(client);
}

// Owns one descriptor and closes it when the guard leaves scope, so every early return in
// readEntries releases the root, folder and file descriptors; a negative value is no descriptor
// and is left alone. Copying is deleted so no descriptor is closed twice.
class FdGuard
{
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Working folders are private to the user, whatever the archive's entries say.
constexpr mode_t privateFolderMode = 0700;
// Given to openat with O_CREAT for extracted files and set again with fchmod, since the umask may
// narrow the creation mode.
constexpr mode_t privateFileMode = 0600;

// The steps of an entry name below the target folder, with "." and empty steps dropped and
// ".." applied. False when the name is absolute or climbs out of the target.
bool entrySteps(const QString& name, QStringList* steps)
{
    // An absolute name is refused rather than rebased below the target.
    if (name.startsWith(QLatin1Char('/')))
        return false;
    QStringList result;
    // SkipEmptyParts drops the empty steps of "a//b" or of a trailing slash.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("."))
            continue;
        // Example: "a/../b" gives ["b"]; "../b" or "a/../../b" meets ".." with nothing left to
        // remove and fails, so no name reaches above the target.
        if (part == QLatin1String("..")) {
            if (result.isEmpty())
                return false;
            result.removeLast();
            continue;
        }
        result.append(part);
    }
    *steps = result;
    return true;
}

// Opens the folder made of the first count steps below rootFd, creating missing ones. No
// step may be a symbolic link, so nothing below the target can lead out of it.
int openFolderBeneath(int rootFd, const QStringList& steps, int count)
{
    // Works on a duplicate of rootFd so each step can close the descriptor it came from, the first
    // included, without closing the caller's root; with count 0 the duplicate itself, the root
    // folder, is returned.
    int fd = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    for (int i = 0; i < count && fd >= 0; ++i) {
        const QByteArray step = QFile::encodeName(steps.at(i));
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        // O_NOFOLLOW makes openat fail when the step is a symbolic link, even one pointing to a
        // folder.
        int next = ::openat(fd, step.constData(), flags);
        // Only a missing step is created; any other error, such as a file in the way, ends the
        // walk with -1 and errno set.
        if (next < 0 && errno == ENOENT) {
            // EEXIST covers a folder made by someone else in between; the second openat still
            // refuses a link placed there.
            if (::mkdirat(fd, step.constData(), privateFolderMode) == 0 || errno == EEXIST)
                next = ::openat(fd, step.constData(), flags);
        }
        ::close(fd);
        // A failed step leaves next negative, which stops the loop; the caller reads errno for its
        // message.
        fd = next;
    }
    return fd;
}

// Decompressed bytes after the tar's end that a TarGz may carry (a writer's padding to
// its record size); more than this is not a recording's archive.
constexpr qint64 maxTrailingBytes = 64 * 1024;

// Space in MiB with one decimal: the need and the free space side by side, in one unit.
QString mebibytes(qint64 bytes)
{
    // Divides by 1 << 20, so 1572864 bytes show as "1.5 MiB"; QLocale::c() keeps the point as
    // decimal separator whatever the user's locale.
    return QLocale::c().toString(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MiB");
}

// Makes sure the input buffer holds at least two bytes when the device has them, for a
// look at the magic of a following gzip member.
bool topUpInput(ArchiveClient* c)
{
    // Two bytes are the gzip magic 0x1f 0x8b that readInflated looks for between members.
    z_stream& z = c->gzip->stream;
    if (z.avail_in >= 2)
        return true;
    char* buffer = c->readBuffer;
    // next_in points into readBuffer, so a single unread byte is moved to its start before the
    // read fills the space behind it.
    if (z.avail_in == 1)
        buffer[0] = char(*z.next_in);
    // One read only; at the device's end it adds 0 bytes, avail_in stays below 2 and the caller
    // treats the input as ended.
    const qint64 n = c->device->read(buffer + z.avail_in, ArchiveClient::readBufferSize - z.avail_in);
    if (n < 0)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(buffer);
    z.avail_in += uInt(n);
    return true;
}

// The next inflated bytes of a TarGz: their count, 0 after the last member, -1 on failure
// (with the fault set).
la_ssize_t readInflated(struct archive* a, ArchiveClient* c, const void** buffer)
{
    // Inflated bytes always land in the same output buffer, so each call's bytes stay valid only
    // until the next call.
    GzipInput& g = *c->gzip;
    z_stream& z = g.stream;
    *buffer = g.output.get();
    // Records the fault for failReading and, when the library called (a not null), sets its error
    // too; finishInput calls with a null archive.
    const auto failWith = [&](InputFault fault, int code, const char* text) -> la_ssize_t {
        c->fault = fault;
        if (a)
            archive_set_error(a, code, "%s", text);
        return -1;
    };
    // ready is false when inflateInit2 failed in the GzipInput constructor.
    if (!g.ready)
        return failWith(InputFault::Damaged, ENOMEM, "Cannot set up the gzip decoder");
    // Loops until inflate yields bytes, the input ends or something fails, since a call may
    // consume input such as a member header without producing output.
    for (;;) {
        if (g.inputEnded)
            return 0;
        // Set on Z_STREAM_END, which zlib returns only after that member's CRC-32 and length
        // matched.
        if (g.memberEnded) {
            // Another member may follow; whatever else follows the data is no part of it.
            errno = 0;
            if (!topUpInput(c))
                return failWith(InputFault::None, errnoOr(EIO), "IO device read error");
            // Fewer than two bytes, or bytes other than a gzip header, end the input; those bytes
            // are left unread.
            if (z.avail_in < 2 || z.next_in[0] != 0x1f || z.next_in[1] != 0x8b) {
                g.inputEnded = true;
                return 0;
            }
            // inflateReset keeps the gzip wrapping chosen by inflateInit2, so the next member's
            // header and trailer are checked as well.
            if (inflateReset(&z) != Z_OK)
                return failWith(InputFault::Damaged, errorMisc, "Cannot restart the gzip decoder");
            g.memberEnded = false;
        }
        // Refills only once zlib has taken every byte, so no input is dropped.
        if (z.avail_in == 0) {
            errno = 0;
            const qint64 n = c->device->read(c->readBuffer, ArchiveClient::readBufferSize);
            if (n < 0)
                return failWith(InputFault::None, errnoOr(EIO), "IO device read error");
            // The device ended inside a member, before its trailer, so the input counts as
            // truncated rather than damaged.
            if (n == 0)
                return failWith(InputFault::Truncated, errorMisc, "The compressed data ends early");
            z.next_in = reinterpret_cast<Bytef*>(c->readBuffer);
            z.avail_in = uInt(n);
            // Progress follows the compressed position in the device, not the inflated byte count.
            if (c->progress)
                c->progress->inputPositionReached(c->device->pos());
        }
        z.next_out = g.output.get();
        z.avail_out = GzipInput::outputSize;
        const int result = inflate(&z, Z_NO_FLUSH);
        // Counted before the result is judged, so a member's last bytes are returned in the same
        // call that sets memberEnded.
        const la_ssize_t produced = GzipInput::outputSize - la_ssize_t(z.avail_out);
        if (result == Z_STREAM_END) {
            g.memberEnded = true;
        } else if (result == Z_DATA_ERROR) {
            // zlib names a wrong trailer "incorrect data check" or "incorrect length check".
            const bool trailer = z.msg && std::strstr(z.msg, "check") && !std::strstr(z.msg, "header");
            // A trailer mismatch is a checksum fault; excluding "header" keeps zlib's "incorrect
            // header check", a damaged header, out of it.
            return failWith(trailer ? InputFault::Checksum : InputFault::Damaged, errorMisc,
                            z.msg ? z.msg : "Damaged gzip data");
        } else if (result == Z_MEM_ERROR) {
            return failWith(InputFault::Damaged, ENOMEM, "Out of memory in the gzip decoder");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            // Z_BUF_ERROR only means no progress with this input and room, and the loop refills;
            // every other code is damage.
            return failWith(InputFault::Damaged, errorMisc, "Damaged gzip data");
        }
        // With no output the loop goes round again, to refill input or to start the next member.
        if (produced > 0)
            return produced;
    }
}

} // namespace

// The output buffer is allocated once and reused by every readInflated call.
GzipInput::GzipInput() : output(new unsigned char[outputSize])
{
    // 16 + MAX_WBITS: gzip wrapping, whose trailer zlib checks.
    ready = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK;
}

GzipInput::~GzipInput()
{
    // inflateEnd only follows a successful inflateInit2.
    if (ready)
        inflateEnd(&stream);
}

namespace ArchiveCallbacks {

// All callbacks run on the thread that called the FileArchive operation.

int open(struct archive* a, void* client)
{
    const ArchiveClient* c = clientOf(client);
    // The device must already be open; the archive never opens it itself.
    if (c->device && c->device->isOpen())
        return ARCHIVE_OK;
    archive_set_error(a, EBADF, "IO device isn't open");
    return ARCHIVE_FATAL;
}

// For a TarGz the library sees inflated bytes; otherwise it reads the device directly, one
// readBuffer at a time.
la_ssize_t read(struct archive* a, void* client, const void** buffer)
{
    ArchiveClient* c = clientOf(client);
    if (c->gzip)
        return readInflated(a, c, buffer);
    *buffer = c->readBuffer;
    errno = 0;
    // 0 tells the library the input ended; a negative count is passed on as a failure with its
    // error set.
    const qint64 n = c->device->read(c->readBuffer, ArchiveClient::readBufferSize);
    if (n < 0)
        archive_set_error(a, errnoOr(EIO), "IO device read error");
    else if (c->progress)
        c->progress->inputPositionReached(c->device->pos());
    return la_ssize_t(n);
}

// Offsets are relative to baseOffset, the device position when open was called, so an archive may
// start inside a larger device.
la_int64_t seek(struct archive* a, void* client, la_int64_t offset, int whence)
{
    ArchiveClient* c = clientOf(client);
    QIODevice* device = c->device;
    qint64 origin = 0;
    switch (whence) {
    case SEEK_SET:
        // SEEK_SET counts from the archive's start: offset 0 means baseOffset.
        origin = c->baseOffset;
        break;
    case SEEK_CUR:
        origin = device->pos();
        break;
    case SEEK_END:
        // SEEK_END needs a known size, so a size of 0 or less is refused.
        origin = device->size();
        if (origin <= 0) {
            archive_set_error(a, errorMisc, "File device reported zero or negative size");
            return ARCHIVE_FATAL;
        }
        break;
    default:
        return ARCHIVE_FATAL;
    }
    qint64 target = 0;
    // Example: with baseOffset 100, SEEK_CUR at position 150 and offset -60 gives 90, before the
    // archive's start, and is refused; a sum that overflows is refused too.
    if (__builtin_add_overflow(origin, qint64(offset), &target) || target < c->baseOffset) {
        archive_set_error(a, errorMisc, "Tried to seek off start of file");
        return ARCHIVE_FATAL;
    }
    // Seeking to exactly the size is allowed: it is the end of the data.
    if (target > device->size()) {
        archive_set_error(a, errorMisc, "Tried to seek off end of file");
        return ARCHIVE_FATAL;
    }
    errno = 0;
    if (!device->seek(target)) {
        archive_set_error(a, errnoOr(EIO), "File seek failed");
        return ARCHIVE_FATAL;
    }
    // The library counts from the start of the archive, not of the device.
    return target - c->baseOffset;
}

la_ssize_t write(struct archive* a, void* client, const void* buffer, size_t length)
{
    ArchiveClient* c = clientOf(client);
    errno = 0;
    // A short count is returned as it is; the library decides what to do with fewer bytes than it
    // gave.
    const qint64 n = c->device->write(static_cast<const char*>(buffer), qint64(length));
    if (n < 0)
        archive_set_error(a, errnoOr(EIO), "IO device write error");
    return la_ssize_t(n);
}

int close(struct archive*, void*)
{
    // The device belongs to the caller, who closes it.
    return ARCHIVE_OK;
}

} // namespace ArchiveCallbacks

bool formatSupportsCompressionMode(ArchiveFormat format, CompressionMode compression)
{
    // Every format takes Default; only TarGz can be written uncompressed, by a gzip level of 0 in
    // open.
    return compression == CompressionMode::Default ||
           (compression == CompressionMode::Uncompressed && format == ArchiveFormat::TarGz);
}

// The ArchiveClient lives as long as the FileArchive and is the callbacks' client, so its address
// stays fixed while an archive is open.
FileArchive::FileArchive(ProgressReporter* progress) : m_client(std::make_unique<ArchiveClient>())
{
    m_client->progress = progress;
}

FileArchive::~FileArchive()
{
    // Ends a written archive the caller did not close; the result is not reported.
    close();
}

void FileArchive::setProgressReporter(ProgressReporter* progress)
{
    m_client->progress = progress;
}

quint64 FileArchive::bytesWritten() const
{
    return m_client->bytesWritten;
}

// blockBytes grows by each data size rounded up to blockSize, as countData adds it.
quint64 FileArchive::blockBytes() const
{
    return m_client->blockBytes;
}

bool FileArchive::open(int mode, QIODevice* device, ArchiveFormat format, CompressionMode compression)
{
    // Refuses a second open while one is open, a mode other than Read or Write and a null device.
    if (m_archive || (mode != Read && mode != Write) || !device)
        return false;
    if (mode == Write)
        QUORVEL_ASSERT(formatSupportsCompressionMode(format, compression));

    m_error.clear();
    m_errorNumber = 0;
    m_addFailed = false;
    m_client->device = device;
    // The device's current position becomes offset 0 of the archive for the seek callback.
    m_client->baseOffset = device->pos();
    m_client->bytesWritten = 0;
    m_client->blockBytes = 0;
    // Cleared so a later read does not reuse old gzip state; only a TarGz read sets it again
    // below.
    m_client->gzip.reset();
    m_client->fault = InputFault::None;

    if (mode == Read) {
        archive* a = archive_read_new();
        switch (format) {
        // The library gets no gzip filter, only the tar format, because the read callback already
        // hands it inflated bytes.
        case ArchiveFormat::TarGz:
            // Inflated by the read callback, which checks every member's trailer.
            m_client->gzip = std::make_unique<GzipInput>();
            archive_read_support_format_tar(a);
            break;
        case ArchiveFormat::Tar:
            archive_read_support_format_tar(a);
            break;
        case ArchiveFormat::Zip:
            archive_read_support_format_zip(a);
            break;
        case ArchiveFormat::SevenZip:
            archive_read_support_format_7zip(a);
            break;
        default:
            archive_read_free(a);
            return false;
        }
        // Names are UTF-8 whatever the process locale says.
        if (format == ArchiveFormat::TarGz || format == ArchiveFormat::Tar)
            archive_read_set_format_option(a, "tar", "hdrcharset", "UTF-8");
        else if (format == ArchiveFormat::Zip)
            archive_read_set_format_option(a, "zip", "hdrcharset", "UTF-8");
        // Inflated bytes cannot be seeked; the library would skip through the seek otherwise.
        if (!m_client->gzip)
            archive_read_set_seek_callback(a, ArchiveCallbacks::seek);
        // A failure here goes through failReading, so a fault the read callback recorded while
        // opening becomes the message.
        if (archive_read_open(a, m_client.get(), ArchiveCallbacks::open, ArchiveCallbacks::read,
                              ArchiveCallbacks::close) != ARCHIVE_OK) {
            // failReading reads the library's error through m_archive, so it is set for the call
            // and cleared before the handle is freed.
            m_archive = a;
            failReading(QString(), -1);
            m_archive = nullptr;
            qCDebug(lcArchive) << "Opening the archive for reading failed:" << m_error;
            archive_read_free(a);
            return false;
        }
        m_archive = a;
    } else {
        archive* a = archive_write_new();
        switch (format) {
        case ArchiveFormat::TarGz:
            // With CompressionMode::Uncompressed, level 0 keeps the gzip wrapping and trailer
            // while storing the data uncompressed.
            archive_write_add_filter_gzip(a);
            archive_write_set_format_gnutar(a);
            if (compression == CompressionMode::Uncompressed)
                archive_write_set_filter_option(a, "gzip", "compression-level", "0");
            archive_write_set_format_option(a, "gnutar", "hdrcharset", "UTF-8");
            break;
        case ArchiveFormat::Tar:
            archive_write_add_filter_none(a);
            archive_write_set_format_gnutar(a);
            archive_write_set_format_option(a, "gnutar", "hdrcharset", "UTF-8");
            break;
        case ArchiveFormat::Zip:
            archive_write_set_format_zip(a);
            archive_write_set_format_option(a, "zip", "hdrcharset", "UTF-8");
            break;
        case ArchiveFormat::SevenZip:
            archive_write_set_format_7zip(a);
            break;
        default:
            archive_write_free(a);
            return false;
        }
        // A last block of 1 byte leaves the output unpadded: the archive ends where its data ends.
        archive_write_set_bytes_in_last_block(a, 1);
        if (archive_write_open(a, m_client.get(), ArchiveCallbacks::open, ArchiveCallbacks::write,
                               ArchiveCallbacks::close) != ARCHIVE_OK) {
            // m_archive is still null, so the error is read from a directly.
            m_error = QString::fromUtf8(archive_error_string(a));
            qCDebug(lcArchive) << "Opening the archive for writing failed:" << m_error;
            archive_write_free(a);
            return false;
        }
        m_archive = a;
    }
    // m_mode decides which operations are allowed and how close frees the handle.
    m_mode = mode;
    return true;
}

bool FileArchive::close()
{
    if (!m_archive)
        return true;
    bool ok = false;
    if (m_mode == Write) {
        // Closing writes out the last data and, for TarGz, the gzip trailer through the write
        // callback, so a device error may surface only here.
        const int closed = archive_write_close(m_archive);
        if (closed != ARCHIVE_OK)
            takeLibraryError();
        const int freed = archive_write_free(m_archive);
        // Also false when any earlier add failed, so a caller that checks only close still learns
        // the archive is incomplete.
        ok = closed == ARCHIVE_OK && freed == ARCHIVE_OK && !m_addFailed;
    } else {
        ok = archive_read_free(m_archive) == ARCHIVE_OK;
        // The gzip state goes with the read handle.
        m_client->gzip.reset();
    }
    m_archive = nullptr;
    m_addFailed = false;
    return ok;
}

// Adds with an empty prefix: the entry is named archiveName, or the source's own file name when
// archiveName is empty.
bool FileArchive::addPath(const QString& sourcePath, const QString& archiveName)
{
    if (!m_archive || m_mode != Write)
        return false;
    const QFileInfo info(sourcePath);
    bool ok = false;
    if (info.isFile())
        ok = addFile(sourcePath, QString(), archiveName);
    else if (info.isDir())
        ok = addFolder(sourcePath, QString(), archiveName);
    else
        fail(QStringLiteral("Neither a file nor a folder: %1").arg(sourcePath));
    // Remembered so close reports failure even if the caller ignores this result.
    if (!ok)
        m_addFailed = true;
    return ok;
}

bool FileArchive::addData(const QByteArray& bytes, const QString& archiveName)
{
    if (!m_archive || m_mode != Write)
        return false;
    // The header announces the exact size, so the data written next must match it in full;
    // withTimes stamps the entry with the current time.
    bool ok = writeHeader(archiveName, bytes.size(), false, true);
    if (ok) {
        const la_ssize_t written = archive_write_data(m_archive, bytes.constData(), size_t(bytes.size()));
        ok = written == la_ssize_t(bytes.size());
        if (!ok)
            takeLibraryError();
    }
    // Only data written in full is counted.
    if (ok)
        countData(quint64(bytes.size()));
    else
        m_addFailed = true;
    return ok;
}

static QString entryNameFor(const QString& source, const QString& prefix, const QString& name)
{
    // Example: source "/tmp/rec/" with prefix "a" and no name gives "a/rec"; cleanPath drops the
    // trailing slash, so fileName is not empty.
    const QString own = name.isEmpty() ? QFileInfo(QDir::cleanPath(source)).fileName() : name;
    return prefix.isEmpty() ? own : prefix + QLatin1Char('/') + own;
}

bool FileArchive::addFolder(const QString& source, const QString& prefix, const QString& name)
{
    const QString entryName = entryNameFor(source, prefix, name);
    // The folder's entry goes out before its children, so readers meet it first.
    if (!writeHeader(entryName, 0, true, false))
        return false;
    // Links are left out: they could lead out of the folder or round in a loop.
    const QFileInfoList children = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& child : children) {
        if (child.isSymLink())
            continue;
        if (child.isDir()) {
            // Recursion nests entries under entryName; the first failure stops the whole folder
            // with its message already set.
            if (!addFolder(child.filePath(), entryName, QString()))
                return false;
        } else if (child.isFile()) {
            if (!addFile(child.filePath(), entryName, QString()))
                return false;
        }
    }
    return true;
}

bool FileArchive::addFile(const QString& source, const QString& prefix, const QString& name)
{
    QFile file(source);
    if (!file.exists())
        return fail(QStringLiteral("No such file: %1").arg(source));
    const QString entryName = entryNameFor(source, prefix, name);
    // Advanced once per chunk copied; a false advance is taken as cancellation.
    ProgressStep step(m_client->progress);
    // Opened before the header goes out, so an unreadable file leaves no empty entry behind.
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open %1: %2").arg(source, file.errorString()));
    // The size is read once; the header announces it and the copy is compared against it.
    const qint64 size = file.size();
    if (!writeHeader(entryName, size, false, false))
        return false;

    // The chunk lives on the stack, so kCopyChunkSize bounds each call's stack use.
    char buffer[FileArchive::kCopyChunkSize];
    qint64 copied = 0;
    for (;;) {
        const qint64 n = file.read(buffer, FileArchive::kCopyChunkSize);
        if (n < 0)
            return fail(QStringLiteral("Reading %1 failed: %2").arg(source, file.errorString()));
        if (n == 0)
            break;
        // A negative result is a library or device failure whose text takeLibraryError picks up.
        const la_ssize_t written = archive_write_data(m_archive, buffer, size_t(n));
        if (written < 0) {
            takeLibraryError();
            return false;
        }
        copied += n;
        // The library takes no more than the header announced: the file grew meanwhile.
        if (written != n)
            return fail(QStringLiteral("%1 changed while it was added").arg(source));
        // Looked at after each chunk, so a large file can be stopped part way, leaving its entry
        // incomplete.
        if (!step.advance(1))
            return fail(QStringLiteral("Cancelled"));
    }
    // A file that shrank would leave the entry padded with zeros.
    if (copied != size)
        return fail(QStringLiteral("%1 changed while it was added").arg(source));
    countData(quint64(copied));
    return true;
}

bool FileArchive::writeHeader(const QString& entryName, qint64 size, bool folder, bool withTimes)
{
    archive_entry* entry = TarHeader::newEntry(
        entryName, size, folder ? TarHeader::EntryKind::Folder : TarHeader::EntryKind::File,
        withTimes ? std::optional<qint64>(QDateTime::currentSecsSinceEpoch()) : std::nullopt);
    const int result = archive_write_header(m_archive, entry);
    // The entry is freed right after archive_write_header, whatever the result.
    archive_entry_free(entry);
    // Only ARCHIVE_OK passes; a warning also fails the add.
    if (result != ARCHIVE_OK) {
        takeLibraryError();
        return false;
    }
    return true;
}

void FileArchive::countData(quint64 bytes)
{
    m_client->bytesWritten += bytes;
    const quint64 block = m_client->blockSize;
    // Example: with blockSize 512, 1000 bytes add 1000 to bytesWritten and 1024 to blockBytes; 0
    // bytes add nothing to either.
    m_client->blockBytes += (bytes + block - 1) / block * block;
}

bool FileArchive::extractAll(const QString& targetFolder, const EntryFilter& accept,
                             const EntryCheckFactory& check)
{
    // An empty target would make readEntries read without writing, which only readAll asks for.
    if (targetFolder.isEmpty())
        return fail(QStringLiteral("No target folder"));
    return readEntries(targetFolder, accept, check);
}

bool FileArchive::readAll(const EntryFilter& accept, const EntryCheckFactory& check)
{
    // Reads every entry through the filter and checks but writes nothing; for a TarGz it still
    // reads to each member's trailer.
    return readEntries(QString(), accept, check);
}

qint64 FileArchive::freeSpace(const QString& folder) const
{
    // m_freeSpace, when set, replaces the storage query; -1 means unknown and turns the space
    // check off.
    if (m_freeSpace)
        return m_freeSpace(folder);
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool FileArchive::readEntries(const QString& targetFolder, const EntryFilter& accept,
                              const EntryCheckFactory& check)
{
    if (!m_archive || m_mode != Read)
        return false;
    // One progress step per entry header read.
    ProgressStep step(m_client->progress);
    const bool writing = !targetFolder.isEmpty();

    // mkpath builds the target from its path; everything below it is made through descriptors.
    if (writing && !QDir().mkpath(targetFolder))
        return fail(QStringLiteral("Cannot create %1").arg(targetFolder));
    // The root stays open for the whole loop and every entry is made relative to it, so renaming
    // the target path meanwhile does not redirect the writes.
    const FdGuard root(
        writing ? ::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                : -1);
    if (writing && root.get() < 0)
        return fail(QStringLiteral("Cannot open %1").arg(targetFolder));
    if (writing && ::fchmod(root.get(), privateFolderMode) != 0)
        qCDebug(lcArchive) << "Cannot make" << targetFolder << "private";

    for (;;) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(m_archive, &entry);
        // The library's EOF is not yet success for a TarGz: finishInput still reads on to the gzip
        // trailer.
        if (result == ARCHIVE_EOF)
            return finishInput();
        // Any other result, warnings included, ends the read with the fault the read callback
        // recorded.
        if (result != ARCHIVE_OK)
            return failReading(QString(), -1);
        if (!step.advance(1))
            return fail(QStringLiteral("Cancelled"));

        const char* rawName = archive_entry_pathname_utf8(entry);
        if (!rawName)
            return fail(QStringLiteral("An entry name is not valid UTF-8"));
        const QString name = QString::fromUtf8(rawName);
        QStringList steps;
        if (!entrySteps(name, &steps))
            return fail(QStringLiteral("Entry %1 lies outside the target folder").arg(name));

        const mode_t type = archive_entry_filetype(entry);
        const bool isFolder = type == AE_IFDIR;
        // A hard link entry has the regular file type but carries no data of its own, so it is
        // skipped like links, devices and other kinds.
        const bool isFile = type == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
        if (!isFolder && !isFile) {
            qCDebug(lcArchive) << "Skipping entry" << name << "of type" << type;
            continue;
        }
        // The normalized name, "a/./b/../c" becoming "a/c", is what the filter and the check
        // factory see.
        const QString path = steps.join(QLatin1Char('/'));
        if (accept && !accept(path))
            continue;
        // A sparse entry names a size it does not carry: a few bytes of archive could
        // make a file of any size, with holes that every reader then scans.
        if (isFile && archive_entry_sparse_count(entry) > 0)
            return fail(QStringLiteral("Entry %1 is a sparse file, which is not supported").arg(name));

        // Folders are made on their own entry too, so empty ones survive; reading alone skips
        // them.
        if (isFolder) {
            if (!writing)
                continue;
            const FdGuard folder(openFolderBeneath(root.get(), steps, steps.size()));
            if (folder.get() < 0)
                return fail(QStringLiteral("Cannot create folder %1: %2")
                                .arg(name, QString::fromLocal8Bit(strerror(errno))));
            continue;
        }
        // A name such as "a/.." has no steps left and would name the target itself.
        if (steps.isEmpty())
            return fail(QStringLiteral("File entry %1 names the target folder").arg(name));

        // An entry with no size set counts as 0 and so passes the space check.
        const qint64 declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        // Made per entry and destroyed when the loop moves on, after copyEntryData has called
        // finish.
        const std::unique_ptr<ArchiveEntryCheck> entryCheck = check ? check(path) : nullptr;
        if (!writing) {
            // fd -1 makes copyEntryData feed the check without writing anything.
            if (!copyEntryData(name, declared, -1, entryCheck.get()))
                return false;
            continue;
        }
        // Refused before anything of it is written: what the archive says it holds must fit.
        const qint64 available = freeSpace(targetFolder);
        // Example: with 100 MiB free and a margin of kSpaceMargin, an entry declaring more than
        // 100 MiB minus that margin is refused; freeSpace is asked afresh per entry, so earlier
        // entries' use counts.
        if (available >= 0 && declared > available - kSpaceMargin)
            return fail(tr("not enough space: needs %1 for %2, %3 free")
                            .arg(mebibytes(declared + kSpaceMargin), name, mebibytes(available)));

        // steps.size() - 1 opens the folder holding the file, creating missing folders on the way.
        const FdGuard parent(openFolderBeneath(root.get(), steps, steps.size() - 1));
        if (parent.get() < 0)
            return fail(QStringLiteral("Cannot create the folder of %1: %2")
                            .arg(name, QString::fromLocal8Bit(strerror(errno))));
        // Whatever stands at the name (an older file, a link) is replaced, never written through.
        const QByteArray leaf = QFile::encodeName(steps.last());
        struct stat existing;
        // A folder at the name is never removed; anything else, a link included, is unlinked
        // rather than followed.
        if (::fstatat(parent.get(), leaf.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISDIR(existing.st_mode) || ::unlinkat(parent.get(), leaf.constData(), 0) != 0))
            return fail(QStringLiteral("Cannot replace %1").arg(name));
        // O_EXCL with O_NOFOLLOW fails if anything appeared at the name after the unlink, so data
        // only goes into a new file.
        const FdGuard file(::openat(parent.get(), leaf.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
        if (file.get() < 0)
            return fail(
                QStringLiteral("Cannot create %1: %2").arg(name, QString::fromLocal8Bit(strerror(errno))));
        // The creation mode passes through the umask; the result is exactly private.
        if (::fchmod(file.get(), privateFileMode) != 0)
            qCDebug(lcArchive) << "Cannot set the permissions of" << name;
        // A failure leaves the partial file in place, with its message set.
        if (!copyEntryData(name, declared, file.get(), entryCheck.get()))
            return false;
    }
}

bool FileArchive::copyEntryData(const QString& name, qint64 declared, int fd, ArchiveEntryCheck* check)
{
    // Counts bytes passed on, so declared - done is what is still missing when the input fails.
    qint64 done = 0;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(m_archive, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            break;
        if (result != ARCHIVE_OK)
            return failReading(name, declared - done);
        // Sparse entries are refused, so the data comes in one run without holes.
        if (offset != done)
            return fail(QStringLiteral("Entry %1 has holes, which is not supported").arg(name));
        const char* bytes = static_cast<const char*>(block);
        // The check sees each block before it is written, so a refused entry stops at its first
        // wrong bytes.
        if (check && !check->feed(bytes, qint64(size)))
            return fail(tr("%1 is damaged: %2").arg(name, check->error()));
        // write may take part of a block, so this loops until all of it is written; with fd -1
        // nothing is written.
        for (size_t written = 0; fd >= 0 && written < size;) {
            const ssize_t n = ::write(fd, bytes + written, size - written);
            if (n < 0 && errno == EINTR)
                continue;
            // Example: declared 10 MiB, done 4 MiB and 1 MiB of this block written: the message
            // says 5 MiB is needed.
            if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
                return fail(tr("not enough space: needs %1 for %2")
                                .arg(mebibytes(declared - done - qint64(written)), name));
            // A write of 0 also fails, so the loop cannot spin without progress.
            if (n <= 0)
                return fail(
                    QStringLiteral("Cannot write %1: %2").arg(name, QString::fromLocal8Bit(strerror(errno))));
            written += size_t(n);
        }
        done += qint64(size);
    }
    // Called once after the last block, so a check that needs the whole entry can still refuse it.
    if (check && !check->finish())
        return fail(tr("%1 is damaged: %2").arg(name, check->error()));
    return true;
}

bool FileArchive::finishInput()
{
    // Other formats end with the library's EOF; only gzip has a trailer behind the tar.
    if (!m_client->gzip)
        return true;
    // The library stops at the tar's end; the gzip trailer behind it holds the checksum.
    qint64 trailing = 0;
    for (;;) {
        const void* buffer = nullptr;
        // With no archive given, a failure is recorded only as the client's fault, which
        // failReading then reads.
        const la_ssize_t n = readInflated(nullptr, m_client.get(), &buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return failReading(QString(), -1);
        // Bytes after the tar's end are counted, not inspected.
        trailing += n;
        if (trailing > maxTrailingBytes)
            return fail(tr("the file is damaged (data after the end of the archive)"));
    }
}

// missing is the count of an entry's bytes not read, or -1 when no entry is concerned.
bool FileArchive::failReading(const QString& name, qint64 missing)
{
    switch (m_client->fault) {
    case InputFault::Truncated:
        // Example: declared 1000 with 600 read gives "400 bytes of name could not be read".
        if (!name.isEmpty() && missing > 0)
            return fail(tr("the file ends early (truncated): %1 bytes of %2 could not be read")
                            .arg(missing)
                            .arg(name));
        return fail(tr("the file ends early (truncated): the end of its archive could not be read"));
    case InputFault::Checksum:
        return fail(tr("the file is damaged (checksum)"));
    case InputFault::Damaged:
        // takeLibraryError first puts the library's text in m_error, which the message then wraps.
        takeLibraryError();
        return fail(tr("the file is damaged (%1)").arg(m_error));
    case InputFault::None:
        break;
    }
    // With no fault of the client's own, the library's error stands as the message.
    takeLibraryError();
    return false;
}

bool FileArchive::fail(const QString& message)
{
    // An empty message keeps the earlier error, so a failure passed up keeps its first cause.
    if (!message.isEmpty()) {
        m_error = message;
        qCDebug(lcArchive) << message;
    }
    return false;
}

void FileArchive::takeLibraryError()
{
    const int number = m_archive ? archive_errno(m_archive) : 0;
    // Only the first errno is kept; the next open clears it.
    if (number > 0 && m_errorNumber == 0)
        m_errorNumber = number;
    const char* text = m_archive ? archive_error_string(m_archive) : nullptr;
    m_error = text ? QString::fromUtf8(text) : QStringLiteral("Archive error");
    qCDebug(lcArchive) << m_error;
}
