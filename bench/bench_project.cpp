// Save and open of a long recording against the tar command, in the same run.
//
// Builds a recording of 16 universes whose values change in every frame at 44 frames per
// second for 30 minutes (about 1.27 million records), written straight into the project's
// store with times 22.7 ms apart, faster than a show would: the stream compressor then
// gets the time to catch up that the show would have given it. Then, alternating over a
// few rounds:
//   save: QuorvelProject::save (joining the compressor's segments) vs. tar -czf of the
//         working folder's recording folder and the same metadata; once, the one-pass
//         writer (FileArchive, as saves were written before) for its time and size;
//   trimmed saves of the middle and of the first half vs. tar -czf of the trimmed streams;
//   open: QuorvelProject::open into a new project vs. tar -xzf of the tar archive.
// Each open runs in a child process (this program with --open), so its peak memory
// (VmHWM) is its own; the child also times the index rebuild (RecordingStore::open of the
// opened folder, again, on its own).
//
// Usage: bench_project [--minutes 30] [--universes 16] [--fps 44] [--rounds 2] [--folder /tmp]
#include "filearchive.h"
#include "quorvelproject.h"
#include "recordingstore.h"
#include "streamcompressor.h"
#include "syntheticrecording.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

double cpuSeconds(int who)
{
    rusage usage;
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

bool runCommand(const QString& program, const QStringList& arguments, Timing* t, QByteArray* output = nullptr)
{
    QProcess process;
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s%s\n", qPrintable(program),
                     process.readAllStandardError().constData(), process.readAllStandardOutput().constData());
        return false;
    }
    t->wall = seconds(timer);
    t->cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

qint64 streamBytes(const QString& folder, int* files = nullptr)
{
    qint64 total = 0;
    const QFileInfoList list = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& info : list)
        total += info.size();
    if (files)
        *files = list.size();
    return total;
}

// --open <file>: opens the recording in a new project and prints
// "open <wall> <cpu> index <wall> records <n> indexbytes <n> hwm <kB> start <kB>".
int runOpen(const QString& path)
{
    const qint64 startKb = statusKb("VmHWM");
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QuorvelProject project(false, nullptr);
    if (!project.open(path)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(project.lastError()));
        return 1;
    }
    const double openWall = seconds(timer);
    const double openCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const qint64 hwmKb = statusKb("VmHWM");
    const qint64 anonKb = statusKb("RssAnon");
    qint64 records = 0;
    const bitvector universes = project.metadata().universes;
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u))
        records += project.store()->recordCount(UniverseIndex(u));
    const qint64 indexBytes = project.store()->indexMemory();

    // The index rebuild on its own: a second store over the opened folder (files now cached).
    RecordingStore again(project.recordingFolderPath(), universes, project.metadata().duration);
    timer.restart();
    if (!again.open(false)) {
        std::fprintf(stderr, "reopening the store failed\n");
        return 1;
    }
    const double indexWall = seconds(timer);
    std::printf("open %.3f %.3f index %.3f records %lld indexbytes %lld hwm %lld start %lld anon %lld\n",
                openWall, openCpu, indexWall, static_cast<long long>(records),
                static_cast<long long>(indexBytes), static_cast<long long>(hwmKb),
                static_cast<long long>(startKb), static_cast<long long>(anonKb));
    return 0;
}

struct OpenResult
{
    Timing timing;
    double indexWall = 0;
    qint64 records = 0;
    qint64 indexBytes = 0;
    qint64 hwmKb = 0;
    qint64 startKb = 0;
    qint64 anonKb = 0; // anonymous memory still held after the open (index, buffers)
};

bool openInChild(const QString& path, OpenResult* r)
{
    QByteArray out;
    if (!runCommand(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path}, &r->timing,
                    &out))
        return false;
    double wall = 0, cpu = 0;
    long long records = 0, indexBytes = 0, hwm = 0, start = 0, anon = 0;
    if (std::sscanf(out.constData(),
                    "open %lf %lf index %lf records %lld indexbytes %lld hwm %lld start %lld anon %lld",
                    &wall, &cpu, &r->indexWall, &records, &indexBytes, &hwm, &start, &anon) != 8) {
        std::fprintf(stderr, "unexpected child output: %s\n", out.constData());
        return false;
    }
    // The child's own time and cpu of the open, without process start-up.
    r->timing.wall = wall;
    r->timing.cpu = cpu;
    r->anonKb = anon;
    r->records = records;
    r->indexBytes = indexBytes;
    r->hwmKb = hwm;
    r->startKb = start;
    return true;
}

void line(const char* what, const char* command, const Timing& ours, const Timing& tar,
          const char* target = "<= 1.20")
{
    std::printf("%-5s project %7.2f s (cpu %7.2f s)   %s %7.2f s (cpu %7.2f s)   ratio %.3f, cpu %.3f "
                "(target %s)\n",
                what, ours.wall, ours.cpu, command, tar.wall, tar.cpu, ours.wall / tar.wall,
                ours.cpu / tar.cpu, target);
    std::printf("RESULT\tproject\t%s s (vs %s)\t%.2f\t%.2f\t%.3f\t%s\n", what, command, ours.wall, tar.wall,
                ours.wall / tar.wall, target);
    std::printf("RESULT\tproject\t%s cpu s (vs %s)\t%.2f\t%.2f\t%.3f\t%s\n", what, command, ours.cpu, tar.cpu,
                ours.cpu / tar.cpu, target);
}

// Waits until the compressor has made the segments of the streams in folder to their ends.
bool waitForSegments(const StreamCompressor& compressor, const QString& folder)
{
    for (int i = 0; i < 36000; ++i) {
        bool done = true;
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
            const std::vector<StreamSegments::Segment> made = compressor.segments(info.filePath());
            const qint64 end = made.empty() ? 0 : made.back().end();
            done = done && end == info.size();
        }
        if (done)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The save as it was written before: the one-pass writer over the same folder and metadata.
bool onePassSave(const QuorvelProject& project, const QString& path, const QByteArray& metadata, Timing* t)
{
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QSaveFile file(path);
    QuorvelProjectHeader header = project.header();
    FileArchive archive;
    const bool ok = file.open(QIODevice::WriteOnly) && header.write(file) &&
                    archive.open(FileArchive::Write, &file, ArchiveFormat::TarGz) &&
                    archive.addPath(project.recordingFolderPath(), QStringLiteral("recording")) &&
                    archive.addData(metadata, RecordingMetadata::kFileName) && archive.close() &&
                    file.commit();
    t->wall = seconds(timer);
    t->cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    // Working folders go to the test location, never to a user's projects.
    QStandardPaths::setTestModeEnabled(true);
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return runOpen(QString::fromLocal8Bit(argv[2]));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption minutesOption(QStringLiteral("minutes"),
                                           QStringLiteral("Length of the recording."), QStringLiteral("min"),
                                           QStringLiteral("30"));
    const QCommandLineOption universesOption(QStringLiteral("universes"), QStringLiteral("Universes."),
                                             QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"),
                                       QStringLiteral("Frames per second per universe."),
                                       QStringLiteral("fps"), QStringLiteral("44"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Rounds of each measurement."), QStringLiteral("n"),
                                          QStringLiteral("2"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("Folder for the files and the tar copies."),
                                          QStringLiteral("path"), QDir::tempPath());
    parser.addOptions({minutesOption, universesOption, fpsOption, roundsOption, folderOption});
    parser.process(app);
    const double minutes = parser.value(minutesOption).toDouble();
    const int universes = parser.value(universesOption).toInt();
    const int fps = parser.value(fpsOption).toInt();
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    if (minutes <= 0 || universes <= 0 || universes > kUniverseCount || fps <= 0) {
        std::fprintf(stderr, "bad options\n");
        return 2;
    }
    const qint64 frames = qint64(minutes * 60 * fps);
    const qint64 estimate = frames * universes * 1040;

    QTemporaryDir tmp(parser.value(folderOption) + QStringLiteral("/projectbench-XXXXXX"));
    if (!tmp.isValid())
        return 1;
    const QString projectsRoot =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/projects/");
    QDir().mkpath(projectsRoot);
    // Working folder, two archives, one unpacked tar copy at a time (the working folder of an
    // open shares the projects root).
    const qint64 needTmp = estimate * 2, needRoot = estimate;
    const QStorageInfo tmpStorage(tmp.path()), rootStorage(projectsRoot);
    if (tmpStorage.bytesAvailable() < needTmp ||
        rootStorage.bytesAvailable() < (tmpStorage == rootStorage ? needTmp + needRoot : needRoot)) {
        std::fprintf(stderr, "needs about %lld MB free in %s and %lld MB in %s\n", needTmp / 1048576,
                     qPrintable(tmp.path()), needRoot / 1048576, qPrintable(projectsRoot));
        return 1;
    }

    const QString file = tmp.filePath(QStringLiteral("long.tvcap"));
    const QString tarFile = tmp.filePath(QStringLiteral("long.tar.gz"));
    const QString metaFolder = tmp.filePath(QStringLiteral("meta"));
    const QString tarTarget = tmp.filePath(QStringLiteral("untar"));
    QDir().mkpath(metaFolder);

    std::printf("recording: %d universes x %lld frames (%.1f min at %d fps), every frame a change\n",
                universes, frames, minutes, fps);
    std::vector<Timing> saves, tarSaves;
    // Trimmed saves of the middle half (every record moves, all compressed at the save) and
    // of the first half (the records stay as they were: the segments serve).
    std::vector<Timing> trimmedSaves[2], tarTrimmed[2];
    Timing onePass;
    qint64 onePassBytes = 0;
    qint64 dataBytes = 0;
    qint64 writtenRecords = 0;
    qint64 saveHwmKb = 0, beforeSaveHwmKb = 0;
    {
        QuorvelProject project(true);
        RecordingStore* store = SyntheticRecording::begin(project, universes);
        if (!store) {
            std::fprintf(stderr, "cannot open the store in %s\n", qPrintable(project.recordingFolderPath()));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        SyntheticRecording::write(store, universes, fps, frames, SyntheticRecording::Pattern::BusyShow);
        project.stopRecording();
        store->flush();
        for (int u = 0; u < universes; ++u)
            writtenRecords += store->recordCount(UniverseIndex(u));
        project.setDescription(QStringLiteral("Benchmark recording"));
        int files = 0;
        dataBytes = streamBytes(project.recordingFolderPath(), &files);
        std::printf(
            "written in %.1f s: %lld records in %d files, %.0f MB, duration %lld ms, working folder %s\n",
            seconds(timer), static_cast<long long>(writtenRecords), files, double(dataBytes) / 1048576,
            static_cast<long long>(project.recordingDuration()), qPrintable(project.folderPath()));
        // The show's time, in which the compressor keeps up with the streams.
        timer.restart();
        const double compressCpu0 = cpuSeconds(RUSAGE_SELF);
        if (!project.compressor() || !waitForSegments(*project.compressor(), project.recordingFolderPath())) {
            std::fprintf(stderr, "the stream compressor did not catch up\n");
            return 1;
        }
        const double compressWall = seconds(timer);
        std::printf("the compressor caught up %.1f s after the writing (cpu %.1f s; a show of %.1f min "
                    "gives it the time)\n",
                    compressWall, cpuSeconds(RUSAGE_SELF) - compressCpu0, minutes);
        ::sync(); // no write-back of the new files during the timings

        // The same metadata as the save writes, for tar.
        RecordingMetadata meta = project.metadata();
        meta.duration = project.recordingDuration();
        QFile metaFile(metaFolder + QLatin1Char('/') + RecordingMetadata::kFileName);
        if (!metaFile.open(QIODevice::WriteOnly) || metaFile.write(meta.toJson()) < 0)
            return 1;
        metaFile.close();

        const QString onePassFile = tmp.filePath(QStringLiteral("onepass.tvcap"));
        if (!onePassSave(project, onePassFile, meta.toJson(), &onePass)) {
            std::fprintf(stderr, "the one-pass save failed\n");
            return 1;
        }
        onePassBytes = QFileInfo(onePassFile).size();
        QFile::remove(onePassFile);
        std::printf("  before: one-pass writer %.2f s (cpu %.2f s), %.1f MB\n", onePass.wall, onePass.cpu,
                    double(onePassBytes) / 1048576);
        beforeSaveHwmKb = statusKb("VmHWM");
        for (int round = 0; round < rounds; ++round) {
            Timing s;
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            timer.restart();
            if (!project.save(file)) {
                std::fprintf(stderr, "save failed: %s\n", qPrintable(project.lastError()));
                return 1;
            }
            s.wall = seconds(timer);
            s.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
            saves.push_back(s);
            Timing t;
            QFile::remove(tarFile);
            if (!runCommand(QStringLiteral("tar"),
                            {QStringLiteral("-czf"), tarFile, QStringLiteral("-C"), project.folderPath(),
                             QStringLiteral("recording"), QStringLiteral("-C"), metaFolder,
                             RecordingMetadata::kFileName},
                            &t))
                return 1;
            tarSaves.push_back(t);
            std::printf("  round %d: save %.2f s, tar -czf %.2f s\n", round + 1, s.wall, t.wall);
            std::fflush(stdout);
        }
        const QString trimmedFile = tmp.filePath(QStringLiteral("half.tvcap"));
        const QString tarTrimmedFile = tmp.filePath(QStringLiteral("half.tar.gz"));
        const qint64 duration = project.recordingDuration();
        const RecordingRange halves[2] = {{duration / 4, duration / 4 + duration / 2}, {0, duration / 2}};
        for (int which = 0; which < 2; ++which)
            for (int round = 0; round < rounds; ++round) {
                const RecordingRange& half = halves[which];
                Timing s;
                const double cpu0 = cpuSeconds(RUSAGE_SELF);
                timer.restart();
                // A new range each round, so that each cuts its copy again as a first save would.
                const RecordingRange range{half.startMs, half.endMs - round};
                if (!project.save(trimmedFile, range)) {
                    std::fprintf(stderr, "trimmed save failed: %s\n", qPrintable(project.lastError()));
                    return 1;
                }
                s.wall = seconds(timer);
                s.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
                trimmedSaves[which].push_back(s);
                // The trimmed copy lies in the working folder until the next change.
                const QStringList copies =
                    QDir(project.folderPath())
                        .entryList({QStringLiteral("trim-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
                if (copies.size() != 1) {
                    std::fprintf(stderr, "no trimmed copy in the working folder\n");
                    return 1;
                }
                Timing t;
                QFile::remove(tarTrimmedFile);
                if (!runCommand(QStringLiteral("tar"),
                                {QStringLiteral("-czf"), tarTrimmedFile, QStringLiteral("-C"),
                                 project.folderPath() + QLatin1Char('/') + copies.first(),
                                 QStringLiteral("."), QStringLiteral("-C"), metaFolder,
                                 RecordingMetadata::kFileName},
                                &t))
                    return 1;
                tarTrimmed[which].push_back(t);
                std::printf("  round %d: trimmed save of the %s half %.2f s, tar -czf of the trimmed streams "
                            "%.2f s\n",
                            round + 1, which == 0 ? "middle" : "first", s.wall, t.wall);
                std::fflush(stdout);
            }
        QFile::remove(trimmedFile);
        QFile::remove(tarTrimmedFile);
        saveHwmKb = statusKb("VmHWM");
        // The project removes its working folder here.
    }
    ::sync();

    std::vector<OpenResult> opens;
    std::vector<Timing> tarOpens;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        OpenResult o;
        if (!openInChild(file, &o))
            return 1;
        opens.push_back(o);
        same = same && o.records == writtenRecords;
        QDir(tarTarget).removeRecursively();
        QDir().mkpath(tarTarget);
        Timing t;
        if (!runCommand(QStringLiteral("tar"),
                        {QStringLiteral("-xzf"), tarFile, QStringLiteral("-C"), tarTarget}, &t))
            return 1;
        tarOpens.push_back(t);
        same = same && streamBytes(tarTarget + QStringLiteral("/recording")) == dataBytes;
        std::printf("  round %d: open %.2f s (index rebuild %.2f s), tar -xzf %.2f s\n", round + 1,
                    o.timing.wall, o.indexWall, t.wall);
        std::fflush(stdout);
    }
    QDir(tarTarget).removeRecursively();

    const auto fastest = [](const std::vector<Timing>& v) {
        return *std::min_element(v.begin(), v.end(),
                                 [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
    };
    const auto bestOpen =
        *std::min_element(opens.begin(), opens.end(), [](const OpenResult& a, const OpenResult& b) {
            return a.timing.wall < b.timing.wall;
        });
    std::printf(
        "\ndata %.0f MB, %lld records; file %.0f MB, tar archive %.0f MB; opened copies complete: %s\n",
        double(dataBytes) / 1048576, static_cast<long long>(writtenRecords),
        double(QFileInfo(file).size()) / 1048576, double(QFileInfo(tarFile).size()) / 1048576,
        same ? "yes" : "NO");
    std::printf("fastest of %d rounds each:\n", rounds);
    line("save", "tar -czf", fastest(saves), fastest(tarSaves), "<= 0.05");
    line("trimmed save of the middle half", "tar -czf of the trimmed streams", fastest(trimmedSaves[0]),
         fastest(tarTrimmed[0]), "<= 0.6");
    line("trimmed save of the first half", "tar -czf of the trimmed streams", fastest(trimmedSaves[1]),
         fastest(tarTrimmed[1]), "<= 0.6");
    line("save before (one-pass writer)", "tar -czf", onePass, fastest(tarSaves));
    const double sizeRatio = double(QFileInfo(file).size()) / double(std::max<qint64>(1, onePassBytes));
    std::printf("file size %.1f MB, one-pass writer's %.1f MB: ratio %.4f (target <= 1.01)\n",
                double(QFileInfo(file).size()) / 1048576, double(onePassBytes) / 1048576, sizeRatio);
    std::printf("RESULT\tproject\tfile MB (vs one-pass writer)\t%.1f\t%.1f\t%.4f\t<= 1.01\n",
                double(QFileInfo(file).size()) / 1048576, double(onePassBytes) / 1048576, sizeRatio);
    line("open", "tar -xzf", bestOpen.timing, fastest(tarOpens));
    std::printf("open: index rebuild %.2f s of %.2f s (%lld records, index %.1f MB, %.1f bytes per record)\n",
                bestOpen.indexWall, bestOpen.timing.wall, static_cast<long long>(bestOpen.records),
                double(bestOpen.indexBytes) / 1048576,
                bestOpen.records ? double(bestOpen.indexBytes) / double(bestOpen.records) : 0.0);
    qint64 openHwm = 0;
    for (const OpenResult& o : opens)
        openHwm = std::max(openHwm, o.hwmKb);
    std::printf(
        "peak memory: open %.1f MB (target < 300 MB; process at start %.1f MB; anonymous memory after "
        "the open %.1f MB, most of the rest is the stream file that the index rebuild maps)\n",
        double(openHwm) / 1024, double(bestOpen.startKb) / 1024, double(bestOpen.anonKb) / 1024);
    std::printf("RESULT\tproject\topen peak memory MB\t%.1f\t-\t-\t< 300\n", double(openHwm) / 1024);
    std::printf("             this process: %.1f MB after writing, %.1f MB after the saves\n",
                double(beforeSaveHwmKb) / 1024, double(saveHwmKb) / 1024);
    QDir().rmdir(projectsRoot); // only when no other working folder is left
    return same ? 0 : 1;
}
