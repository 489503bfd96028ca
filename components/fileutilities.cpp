#include "fileutilities.h"

#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owner bits added before removing, so that entries made read-only can still go.
bool addOwnerBits(const QByteArray& native, const struct stat& st, mode_t bits)
{
    if ((st.st_mode & bits) == bits)
        return true;
    return ::chmod(native.constData(), (st.st_mode & 07777) | bits) == 0;
}

} // namespace

bool deleteRecursively(const QString& path, bool keepTop)
{
    if (QDir::isRelativePath(path)) {
        // A relative path depends on the current folder: removing it could hit anything.
        const QByteArray message = "Tried to delete non-absolute path " + path.toUtf8();
        Assertion::report(message.constData(), __LINE__, __FILE__);
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return false;

    if (S_ISLNK(st.st_mode)) {
        // The link goes, never what it points to.
        if (keepTop)
            return true;
        return ::unlink(native.constData()) == 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (!addOwnerBits(native, st, S_IWUSR))
            qCDebug(lcFiles) << "Could not make writable:" << path;
        return ::unlink(native.constData()) == 0;
    }

    // A folder needs write and search permission for its entries to be removed.
    if (!addOwnerBits(native, st, S_IRWXU))
        qCDebug(lcFiles) << "Could not open up folder:" << path;
    const QDir dir(path);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!deleteRecursively(path + QLatin1Char('/') + name, false)) {
            qCDebug(lcFiles) << "Could not delete" << path + QLatin1Char('/') + name;
            return false;
        }
    }
    if (keepTop)
        return true;
    return ::rmdir(native.constData()) == 0;
}

QString fileErrorText(int code)
{
    static const std::array<const char*, 15> texts = {
        QT_TRANSLATE_NOOP("FileUtils", "No error occurred"),
        QT_TRANSLATE_NOOP("FileUtils", "An error occurred when reading from the file"),
        QT_TRANSLATE_NOOP("FileUtils", "An error occurred when writing to the file"),
        QT_TRANSLATE_NOOP("FileUtils", "A fatal error occurred"),
        QT_TRANSLATE_NOOP("FileUtils", "Out of resources"),
        QT_TRANSLATE_NOOP("FileUtils", "The file could not be opened"),
        QT_TRANSLATE_NOOP("FileUtils", "The operation was aborted"),
        QT_TRANSLATE_NOOP("FileUtils", "A timeout occurred"),
        QT_TRANSLATE_NOOP("FileUtils", "An unspecified error occurred"),
        QT_TRANSLATE_NOOP("FileUtils", "The file could not be removed"),
        QT_TRANSLATE_NOOP("FileUtils", "The file could not be renamed"),
        QT_TRANSLATE_NOOP("FileUtils", "The position in the file could not be changed"),
        QT_TRANSLATE_NOOP("FileUtils", "The file could not be resized"),
        QT_TRANSLATE_NOOP("FileUtils", "The file could not be accessed"),
        QT_TRANSLATE_NOOP("FileUtils", "The file could not be copied"),
    };
    if (code < 0 || code >= int(texts.size()))
        return QCoreApplication::translate("FileUtils", "Unknown error");
    return QCoreApplication::translate("FileUtils", texts[size_t(code)]);
}

QString writeErrorText(int error, const QString& folder)
{
    if (error == ENOSPC || error == EDQUOT)
        return QCoreApplication::translate("FileUtils", "The disk is full (%1)")
            .arg(QDir::toNativeSeparators(folder));
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

QString sanitiseFileName(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/?|*^<>:\"");
    QString result = name;
    for (QChar& c : result) {
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    }
    if (result.startsWith(QLatin1Char('.')))
        result.remove(0, 1);
    return result;
}

namespace Assertion {

namespace {

// This file sits at <tree>/components/, which tells where the source tree starts.
size_t treePrefixLength()
{
    static const size_t length = [] {
        const char* self = __FILE__;
        const char* marker = std::strstr(self, "components/fileutilities.cpp");
        return marker ? size_t(marker - self) : size_t(0);
    }();
    return length;
}

void write(const char* message, int line, const char* sourceFile)
{
    const char* file = sourceFile ? sourceFile : "";
    const size_t prefix = treePrefixLength();
    if (prefix > 0 && std::strncmp(file, __FILE__, prefix) == 0)
        file += prefix;
    int nameLength = int(std::strlen(file));
    const char* slash = std::strrchr(file, '/');
    const char* dot = std::strrchr(file, '.');
    if (dot && (!slash || dot > slash))
        nameLength = int(dot - file);

    char sourceName[256];
    std::snprintf(sourceName, sizeof sourceName, "%.*s", nameLength, file);
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof buffer, "Error %s at line %d in file %s\n",
                                     message ? message : "", line, sourceName);
    if (length >= int(sizeof buffer))
        buffer[sizeof buffer - 2] = '\n';
    std::fputs(buffer, stderr);
    std::fflush(stderr);
}

} // namespace

void report(const char* message, int line, const char* sourceFile)
{
    write(message, line, sourceFile);
}

void reportFatal(const char* message, int line, const char* sourceFile)
{
    write(message, line, sourceFile);
    std::abort();
}

} // namespace Assertion

qint64 raiseOpenFileLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        const rlim_t wanted = limit.rlim_max;
        limit.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            qCDebug(lcFiles) << "Could not raise the limit of open files to" << qint64(wanted);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max() : qint64(limit.rlim_cur);
}
