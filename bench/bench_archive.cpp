// Packs and unpacks a folder shaped like a long recording (files of change-only hex lines)
// with FileArchive TarGz and with the tar command, in the same run, and prints times and
// ratios. Usage: bench_archive [megabytes per file = 80] [files = 16]
#include "filearchive.h"
#include "fileutilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Records of "<ns since start>\n<512 values in hex>\n" where a few channels move per frame.
bool writeRecordingFile(const QString& path, qint64 bytes, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random(seed);
    static const char digits[] = "0123456789abcdef";
    quint8 values[512] = {};
    qint64 time = 0;
    QByteArray chunk;
    chunk.reserve(1 << 20);
    qint64 written = 0;
    while (written < bytes) {
        time += 22000000 + qint64(random.bounded(2000000));
        // A busy show: a few dozen channels fade a little every frame.
        for (int i = 0; i < 48; ++i) {
            const int channel = int(random.bounded(512));
            values[channel] = quint8(values[channel] + int(random.bounded(9)) - 4);
        }
        chunk += QByteArray::number(time);
        chunk += '\n';
        char line[1025];
        for (int i = 0; i < 512; ++i) {
            line[2 * i] = digits[values[i] >> 4];
            line[2 * i + 1] = digits[values[i] & 15];
        }
        line[1024] = '\n';
        chunk.append(line, 1025);
        if (chunk.size() >= (1 << 20)) {
            if (file.write(chunk) != chunk.size())
                return false;
            written += chunk.size();
            chunk.clear();
        }
    }
    return file.write(chunk) == chunk.size();
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// User plus system time of this process or of its waited-for children. On a shared machine
// it says more than the wall time, which the other loads stretch.
double cpuSeconds(int who)
{
    struct rusage usage;
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

bool run(const QString& program, const QStringList& arguments, Timing* elapsed)
{
    QProcess process;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    elapsed->wall = seconds(timer);
    elapsed->cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return true;
}

bool pack(const QString& folder, const QString& archivePath, Timing* elapsed)
{
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QSaveFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    FileArchive archive;
    if (!archive.open(FileArchive::Write, &file, ArchiveFormat::TarGz) ||
        !archive.addPath(folder, QStringLiteral("recording")) || !archive.close() || !file.commit())
        return false;
    elapsed->wall = seconds(timer);
    elapsed->cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    return true;
}

bool unpack(const QString& archivePath, const QString& target, Timing* elapsed)
{
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FileArchive archive;
    if (!archive.open(FileArchive::Read, &file, ArchiveFormat::TarGz) || !archive.extractAll(target) ||
        !archive.close())
        return false;
    elapsed->wall = seconds(timer);
    elapsed->cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 80;
    const int files = args.size() > 2 ? args.at(2).toInt() : 16;
    if (megabytes <= 0 || files <= 0) {
        std::fprintf(stderr, "usage: bench_archive [megabytes per file = 80] [files = 16]\n");
        return 2;
    }
    const qint64 total = megabytes * files * 1024 * 1024;

    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    // Source, two archives and two unpacked copies.
    const QStorageInfo storage(tmp.path());
    if (storage.bytesAvailable() < total * 4) {
        std::fprintf(stderr, "needs about %lld MB free in %s, has %lld MB\n", total * 4 / 1048576,
                     qPrintable(tmp.path()), storage.bytesAvailable() / 1048576);
        return 1;
    }
    const QString source = tmp.path() + QStringLiteral("/recording");
    QDir().mkpath(source);
    std::printf("writing %d files of %lld MB of hex lines into %s\n", files, megabytes,
                qPrintable(tmp.path()));
    for (int i = 0; i < files; ++i) {
        if (!writeRecordingFile(source + QLatin1Char('/') + QString::number(i), megabytes * 1024 * 1024,
                                quint32(i + 1)))
            return 1;
    }

    Timing tarPack, ourPack, tarUnpack, ourUnpack;
    const QString ourArchive = tmp.path() + QStringLiteral("/ours.tar.gz");
    const QString tarArchive = tmp.path() + QStringLiteral("/tar.tar.gz");
    const QString ourTarget = tmp.path() + QStringLiteral("/ours");
    const QString tarTarget = tmp.path() + QStringLiteral("/tar");
    QDir().mkpath(tarTarget);

    if (!run(QStringLiteral("tar"),
             {QStringLiteral("-czf"), tarArchive, QStringLiteral("-C"), tmp.path(),
              QStringLiteral("recording")},
             &tarPack) ||
        !pack(source, ourArchive, &ourPack))
        return 1;
    QFile::remove(tarArchive);
    // Both unpack the same archive, ours.
    if (!run(QStringLiteral("tar"), {QStringLiteral("-xzf"), ourArchive, QStringLiteral("-C"), tarTarget},
             &tarUnpack) ||
        !unpack(ourArchive, ourTarget, &ourUnpack))
        return 1;

    const bool same = folderBytes(ourTarget + QStringLiteral("/recording")) == folderBytes(source) &&
                      folderBytes(tarTarget + QStringLiteral("/recording")) == folderBytes(source);
    std::printf("data %.0f MB, archive %.0f MB, unpacked copies complete: %s\n", double(total) / 1048576,
                double(QFileInfo(ourArchive).size()) / 1048576, same ? "yes" : "NO");
    const auto line = [](const char* what, const char* command, const Timing& ours, const Timing& tar) {
        std::printf(
            "%-7s FileArchive %7.2f s (cpu %7.2f s)   %s %7.2f s (cpu %7.2f s)   ratio %.2f, cpu %.2f "
            "(target <= 1.20)\n",
            what, ours.wall, ours.cpu, command, tar.wall, tar.cpu, ours.wall / tar.wall, ours.cpu / tar.cpu);
        std::printf("RESULT\tarchive\t%s s (vs %s)\t%.2f\t%.2f\t%.2f\t<= 1.20\n", what, command, ours.wall,
                    tar.wall, ours.wall / tar.wall);
        std::printf("RESULT\tarchive\t%s cpu s (vs %s)\t%.2f\t%.2f\t%.2f\t<= 1.20\n", what, command, ours.cpu,
                    tar.cpu, ours.cpu / tar.cpu);
    };
    line("pack", "tar -czf", ourPack, tarPack);
    line("unpack", "tar -xzf", ourUnpack, tarUnpack);
    return same ? 0 : 1;
}
