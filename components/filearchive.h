#pragma once

#include "archiveentrycheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>

class ProgressReporter;
class QIODevice;
struct ArchiveClient;
struct archive;

enum class ArchiveFormat
{
    TarGz = 0,
    Tar = 1,
    Zip = 2,
    SevenZip = 3
};

enum class CompressionMode
{
    Default = 0,      // the library's defaults
    Uncompressed = 1, // TarGz only: gzip at level 0
};

// Any format with Default, and TarGz with Uncompressed.
bool formatSupportsCompressionMode(ArchiveFormat format, CompressionMode compression);

// Reads and writes tar, tar.gz, zip and 7-Zip archives through a QIODevice that the caller
// opens and closes. The archive starts wherever the device stands when the archive is
// opened, so a file may carry a header in front of it. Operations return false on failure
// and show nothing; errorString() holds the library's last message. Used on one thread at
// a time, the caller's.
class FileArchive
{
    Q_DECLARE_TR_FUNCTIONS(FileArchive)

public:
    // Files are copied in chunks of this size; each chunk advances the progress by one.
    static constexpr qint64 kCopyChunkSize = 8192;

    enum Mode
    {
        Read = 0,
        Write = 1
    };

    // Decides from an entry's cleaned relative path ("a/b") whether extraction writes it.
    using EntryFilter = std::function<bool(const QString& entryPath)>;
    // The check of an accepted file entry's bytes (by its cleaned relative path); null
    // for none.
    using EntryCheckFactory = std::function<std::unique_ptr<ArchiveEntryCheck>(const QString& entryPath)>;
    // The bytes free for this user on the file system of folder; negative when unknown.
    using FreeSpaceProbe = std::function<qint64(const QString& folder)>;

    // Space that extraction leaves free beyond each entry's declared size.
    static constexpr qint64 kSpaceMargin = qint64(64) << 20;

    explicit FileArchive(ProgressReporter* progress = nullptr);
    ~FileArchive();
    FileArchive(const FileArchive&) = delete;
    FileArchive& operator=(const FileArchive&) = delete;

    // Fails when already open or the mode is unknown. An unsupported format/compression
    // combination for writing is a programming error and stops the program.
    bool open(int mode, QIODevice* device, ArchiveFormat format,
              CompressionMode compression = CompressionMode::Default);
    // Finishes the archive. After writing it is false when the library failed or when any
    // add failed, so an incomplete archive is never taken for a good one. True when closed.
    bool close();
    bool isOpen() const { return m_archive != nullptr; }

    // Adds a file as a regular entry, or a folder as a folder entry with everything below it
    // (symbolic links inside are skipped). An empty archiveName uses the source's own name.
    bool addPath(const QString& sourcePath, const QString& archiveName = QString());
    bool addData(const QByteArray& bytes, const QString& archiveName);

    // Writes every folder and regular-file entry that the filter accepts below targetFolder;
    // other entry kinds are skipped. An absolute entry name or one whose ".." steps lead
    // out of the target fails the extraction, as does an accepted sparse file, and nothing is
    // written through a symbolic link below the target. What was extracted before a failure
    // stays. Files and folders are private to the user (0600 and 0700), whatever the
    // archive says. An entry whose declared size does not fit the free space with
    // kSpaceMargin to spare is refused before its first byte is written, and an entry that
    // its check refuses stops the extraction at once. A TarGz archive is read to the end of
    // its gzip data, whose checksum must match.
    bool extractAll(const QString& targetFolder, const EntryFilter& accept = EntryFilter(),
                    const EntryCheckFactory& check = EntryCheckFactory());
    // Reads every file entry that the filter accepts without writing anything: its bytes
    // go to its check only. The same end and checksum rules as extractAll apply.
    bool readAll(const EntryFilter& accept, const EntryCheckFactory& check);
    // For tests: replaces the file-system query of the free space.
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }

    void setProgressReporter(ProgressReporter* progress);
    QString errorString() const { return m_error; }
    // The C run-time error number behind the first failure of the library since open (a
    // full disk while writing, say); 0 when there was none or it had none.
    int errorNumber() const { return m_errorNumber; }
    quint64 bytesWritten() const;
    quint64 blockBytes() const;

private:
    bool addFile(const QString& source, const QString& prefix, const QString& name);
    bool addFolder(const QString& source, const QString& prefix, const QString& name);
    bool writeHeader(const QString& entryName, qint64 size, bool folder, bool withTimes);
    void countData(quint64 bytes);
    bool fail(const QString& message = QString());
    void takeLibraryError();
    // Reads the entries; an empty target writes nothing.
    bool readEntries(const QString& targetFolder, const EntryFilter& accept, const EntryCheckFactory& check);
    // Copies the current entry's bytes to fd (when >= 0) and its check.
    bool copyEntryData(const QString& name, qint64 declared, int fd, ArchiveEntryCheck* check);
    // A failed read of the archive, in the words of its cause; missing is what the entry
    // named still lacked (negative: outside an entry).
    bool failReading(const QString& name, qint64 missing);
    // After the last entry: reads the compressed input to its end and checks it.
    bool finishInput();
    qint64 freeSpace(const QString& folder) const;

    std::unique_ptr<ArchiveClient> m_client;
    archive* m_archive = nullptr;
    int m_mode = Read;
    bool m_addFailed = false;
    QString m_error;
    FreeSpaceProbe m_freeSpace;
    int m_errorNumber = 0;
};
