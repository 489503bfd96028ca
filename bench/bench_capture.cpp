// Capture over the real receive path: a sender process in one network namespace sends
// Art-Net, then sACN, frames whose values all change every frame; a recording session in
// the other namespace stores them. Each run is measured beside a bare UDP receiver that
// only counts datagrams on the same 1 ms drain cadence (the kernel's share of the cost).
//
// Reported per run: frames sent, frames stored (every frame is a change, so a record),
// loss, where the loss happened (sender, socket buffer, backlog, after the socket), and
// CPU seconds of the capture side per thousand frames. The sender is a separate process
// (this program with --send), so this process's CPU time, less that of its idle main
// thread, is the capture's.
//
// The sender runs at real-time priority and paces itself by absolute deadlines; when it
// still falls behind (the "late" columns) it catches up in a burst. A scheduling probe at
// the start shows how long this machine stalls even a real-time thread.
//
// Flood rows: 16 universes at 44 fps while a second sender process floods the receiving
// port with junk (datagrams every receiver must drop) at the given rates; frames lost
// and capture CPU show whether junk pushes valid frames out while CPU is free.
//
// Needs root (network namespaces). Usage:
//   bench_capture [--seconds 20] [--rates 44,200,1000] [--universes 16]
//                 [--wide-universes 64] [--wide-rate 44] [--protocols artnet,sacn]
//                 [--flood-rates 50000,150000,300000] [--rcvbuf bytes] [--normal-sender]
#include "artnetpackets.h"
#include "interfacelookup.h"
#include "netns.h"
#include "networkinterfaces.h"
#include "proccpu.h"
#include "recordingsession.h"
#include "recordingstore.h"
#include "sacntestpackets.h"
#include "streamcompressor.h"
#include "udpsocket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr quint32 kAddressA = 0xC6120001; // 198.18.0.1
constexpr quint32 kAddressB = 0xC6120002; // 198.18.0.2
constexpr quint16 kArtNetPort = 6454;

enum class Protocol
{
    ArtNet,
    Sacn
};

const char* protocolName(Protocol p)
{
    return p == Protocol::ArtNet ? "Art-Net" : "sACN";
}

qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double cpuClock(clockid_t id)
{
    timespec ts;
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleepUntil(qint64 ns)
{
    timespec ts;
    ts.tv_sec = time_t(ns / 1000000000);
    ts.tv_nsec = long(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// ---- sender (runs as its own process inside namespace B) -------------------------------

// --send <artnet|sacn> <universes> <fps> <seconds> [rt]: sends every universe once per frame
// period, paced by absolute deadlines on the monotonic clock, and prints what it did.
int runSender(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: --send <artnet|sacn> <universes> <fps> <seconds> [rt]\n");
        return 2;
    }
    const bool sacn = std::strcmp(argv[2], "sacn") == 0;
    const int universes = std::atoi(argv[3]);
    const qint64 fps = std::atoll(argv[4]);
    const double secondsToRun = std::atof(argv[5]);
    if (universes <= 0 || fps <= 0 || secondsToRun <= 0)
        return 2;

    // A steady pace: on a busy machine an ordinary sender falls behind and then catches up
    // in bursts that no real desk would send.
    bool realtime = false;
    if (argc > 6 && std::strcmp(argv[6], "rt") == 0) {
        sched_param param{};
        param.sched_priority = 20;
        realtime = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    }

    UdpSocket socket;
    if (!socket.open(false, SocketOptions()) || !socket.bind(Ipv4Endpoint(kAddressB, 0), -1) ||
        !socket.setMulticastInterface(kAddressB)) {
        std::fprintf(stderr, "sender socket: error %d\n", socket.lastError());
        return 1;
    }
    std::vector<std::vector<char>> packets;
    std::vector<Ipv4Endpoint> targets;
    const auto keep = [&packets](const QByteArray& p) {
        packets.emplace_back(p.constData(), p.constData() + p.size());
    };
    const int valuesAt = sacn ? Sacn::kDataHeaderLength : 18;
    for (int u = 0; u < universes; ++u) {
        if (sacn) {
            // sACN universe u + 1 is recorded as index u.
            keep(SacnTest::packet(quint16(u + 1), QByteArray(512, '\0')));
            targets.emplace_back(Sacn::multicastGroup(quint16(u + 1)), Sacn::kPort);
        } else {
            keep(*ArtNet::buildDmx(0, quint16(u), QByteArray(512, '\0')));
            targets.emplace_back(kAddressA, kArtNetPort);
        }
    }

    const qint64 frames = qint64(secondsToRun * double(fps));
    qint64 sent = 0, failed = 0, maxLateNs = 0, lateFrames = 0, maxLateFrame = 0;
    const qint64 t0 = monotonicNs() + 10000000;
    for (qint64 k = 0; k < frames; ++k) {
        const qint64 deadline = t0 + k * 1000000000 / fps;
        sleepUntil(deadline);
        const qint64 late = monotonicNs() - deadline;
        if (late > 2000000)
            ++lateFrames;
        if (late > maxLateNs) {
            maxLateNs = late;
            maxLateFrame = k;
        }
        for (int u = 0; u < universes; ++u) {
            std::vector<char>& p = packets[size_t(u)];
            char* d = p.data();
            const int size = int(p.size());
            // Every value differs from the frame before.
            for (int c = 0; c < 512; ++c)
                d[valuesAt + c] = char((k + c + u) & 0xFF);
            if (sacn)
                d[111] = char(k & 0xFF); // sequence number
            else
                d[12] = char(1 + k % 255);
            if (socket.send(d, size, targets[size_t(u)]) == size)
                ++sent;
            else
                ++failed;
        }
    }
    const double elapsed = double(monotonicNs() - t0) / 1e9;
    std::printf("sent %lld failed %lld late %lld elapsed %.3f rt %d lateframes %lld at %lld\n",
                static_cast<long long>(sent), static_cast<long long>(failed),
                static_cast<long long>(maxLateNs / 1000), elapsed, int(realtime),
                static_cast<long long>(lateFrames), static_cast<long long>(maxLateFrame));
    return 0;
}

// --junk <artnet|sacn> <datagrams per second> <seconds>: floods the receiving port with
// datagrams every receiver must drop (noise, lying lengths, unrecorded universes, refused
// sACN fields), paced per millisecond and sent in batches, and prints what it did.
int runJunkSender(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: --junk <artnet|sacn> <rate> <seconds>\n");
        return 2;
    }
    const bool sacn = std::strcmp(argv[2], "sacn") == 0;
    const qint64 rate = std::atoll(argv[3]);
    const double secondsToRun = std::atof(argv[4]);
    if (rate <= 0 || secondsToRun <= 0)
        return 2;
    UdpSocket socket;
    if (!socket.open(false, SocketOptions()) || !socket.bind(Ipv4Endpoint(kAddressB, 0), -1) ||
        !socket.setMulticastInterface(kAddressB)) {
        std::fprintf(stderr, "junk socket: error %d\n", socket.lastError());
        return 1;
    }
    std::vector<QByteArray> junk;
    if (sacn) {
        const QByteArray good = SacnTest::packet(1, QByteArray(512, char(0xEE)));
        junk.push_back(SacnTest::packet(1, QByteArray(400, char(0xEE)), 201)); // priority
        junk.push_back(
            SacnTest::packet(1, QByteArray(64, char(0xEE)), 100, SacnTest::cid('J'), 0x80)); // preview
        junk.push_back(good.left(300));                                                      // cut short
        junk.push_back(SacnTest::packet(1, QByteArray(24, char(0xEE)), 100, SacnTest::cid('J'), 0, 513));
        junk.push_back(QByteArray(100, char(0x5A))); // noise
    } else {
        QByteArray lying = *ArtNet::buildDmx(0, 0, QByteArray(100, char(0xEE)));
        lying[16] = char(0x02); // Length 512 with 100 values
        lying[17] = char(0x00);
        junk.push_back(lying);
        junk.push_back(*ArtNet::buildDmx(0, 0x7000, QByteArray(400, char(0xEE)))); // not recorded
        junk.push_back(QByteArray("Art-Net\0", 8) + QByteArray(30, char(0x5A)));   // unknown OpCode
        junk.push_back(QByteArray(100, char(0x5A)));                               // noise
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sacn ? Sacn::kPort : kArtNetPort);
    to.sin_addr.s_addr = htonl(sacn ? Sacn::multicastGroup(1) : kAddressA);
    constexpr int kBatch = 64;
    iovec iov[kBatch];
    mmsghdr msgs[kBatch];
    qint64 sent = 0, failed = 0, next = 0;
    const qint64 total = qint64(secondsToRun * double(rate));
    const qint64 t0 = monotonicNs() + 10000000;
    for (qint64 tick = 0; next < total; ++tick) {
        sleepUntil(t0 + tick * 1000000);
        // Catches up after a late wake-up, as a flood does.
        const qint64 due = std::min(total, (monotonicNs() - t0) * rate / 1000000000 + 1);
        while (next < due) {
            const int n = int(std::min<qint64>(kBatch, due - next));
            for (int i = 0; i < n; ++i) {
                QByteArray& d = junk[size_t((next + i) % qint64(junk.size()))];
                iov[i] = iovec{d.data(), size_t(d.size())};
                msgs[i] = mmsghdr{};
                msgs[i].msg_hdr.msg_name = &to;
                msgs[i].msg_hdr.msg_namelen = sizeof to;
                msgs[i].msg_hdr.msg_iov = &iov[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            const int done = ::sendmmsg(socket.handle(), msgs, unsigned(n), 0);
            sent += std::max(done, 0);
            failed += n - std::max(done, 0);
            next += n;
        }
    }
    std::printf("junk sent %lld failed %lld elapsed %.3f\n", static_cast<long long>(sent),
                static_cast<long long>(failed), double(monotonicNs() - t0) / 1e9);
    return 0;
}

// ---- capture side ---------------------------------------------------------------------

struct SenderResult
{
    bool ok = false;
    qint64 sent = 0;
    qint64 failed = 0;
    qint64 maxLateUs = 0;
    double elapsed = 0;
    bool realtime = false;
    qint64 lateFrames = 0;   // frames sent more than 2 ms after their deadline
    qint64 maxLateFrame = 0; // the frame that was latest
};

// Kernel counters of namespace A (socket buffer overflows, delivered datagrams) and the
// host's backlog drops (softnet_stat is not per namespace).
struct KernelCounters
{
    qint64 rcvbufErrors = 0;
    qint64 inDatagrams = 0;
    qint64 backlogDrops = 0;
};

KernelCounters readCounters(const QString& ns)
{
    KernelCounters c;
    const QMap<QByteArray, qint64> udp = udpCounters(ns);
    c.rcvbufErrors = udp.value("RcvbufErrors", 0);
    c.inDatagrams = udp.value("InDatagrams", 0);
    QFile softnet(QStringLiteral("/proc/net/softnet_stat"));
    if (softnet.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : softnet.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 1)
                c.backlogDrops += f[1].toLongLong(nullptr, 16);
        }
    }
    return c;
}

KernelCounters operator-(const KernelCounters& a, const KernelCounters& b)
{
    return {a.rcvbufErrors - b.rcvbufErrors, a.inDatagrams - b.inDatagrams, a.backlogDrops - b.backlogDrops};
}

bool s_realtimeSender = true;
int s_baselineRcvbuf = 0; // SO_RCVBUF the bare receiver asks for; 0 keeps the default
int s_junkRate = 0;       // junk datagrams per second beside the frames; 0: none

// The junk sender of a flood row, started beside the frame sender.
class JunkSender
{
public:
    JunkSender(const QString& ns, Protocol protocol, double seconds)
    {
        if (s_junkRate <= 0)
            return;
        m_process.start(QStringLiteral("ip"),
                        {QStringLiteral("netns"), QStringLiteral("exec"), ns,
                         QCoreApplication::applicationFilePath(), QStringLiteral("--junk"),
                         protocol == Protocol::ArtNet ? QStringLiteral("artnet") : QStringLiteral("sacn"),
                         QString::number(s_junkRate), QString::number(seconds)});
        m_process.waitForStarted();
    }
    // Junk datagrams sent, -1 when the sender failed.
    qint64 finish()
    {
        if (s_junkRate <= 0)
            return 0;
        long long sent = -1, failed = 0;
        double elapsed = 0;
        if (!m_process.waitForFinished(-1) || m_process.exitCode() != 0 ||
            std::sscanf(m_process.readAllStandardOutput().constData(),
                        "junk sent %lld failed %lld elapsed %lf", &sent, &failed, &elapsed) != 3) {
            std::fprintf(stderr, "junk sender failed: %s\n", m_process.readAllStandardError().constData());
            return -1;
        }
        return sent;
    }

private:
    QProcess m_process;
};

SenderResult runSenderProcess(const QString& ns, Protocol protocol, int universes, int fps, double seconds)
{
    SenderResult r;
    QProcess p;
    QStringList args{QStringLiteral("netns"), QStringLiteral("exec"), ns,
                     QCoreApplication::applicationFilePath(), QStringLiteral("--send")};
    args << (protocol == Protocol::ArtNet ? QStringLiteral("artnet") : QStringLiteral("sacn"))
         << QString::number(universes) << QString::number(fps) << QString::number(seconds);
    if (s_realtimeSender)
        args << QStringLiteral("rt");
    p.start(QStringLiteral("ip"), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "sender failed: %s\n", p.readAllStandardError().constData());
        return r;
    }
    long long sent = 0, failed = 0, late = 0, lateFrames = 0, maxLateFrame = 0;
    int realtime = 0;
    const QByteArray out = p.readAllStandardOutput();
    r.ok = std::sscanf(out.constData(),
                       "sent %lld failed %lld late %lld elapsed %lf rt %d lateframes %lld at %lld", &sent,
                       &failed, &late, &r.elapsed, &realtime, &lateFrames, &maxLateFrame) == 7;
    r.lateFrames = lateFrames;
    r.maxLateFrame = maxLateFrame;
    r.realtime = realtime != 0;
    r.sent = sent;
    r.failed = failed;
    r.maxLateUs = late;
    return r;
}

struct RunResult
{
    SenderResult sender;
    KernelCounters kernel;
    qint64 received = 0; // records stored, or datagrams counted by the baseline
    double cpu = 0;      // capture side, seconds
    double wall = 0;
    QList<double> threadCpu; // per capture thread, seconds (ticks of /proc/self/task)
    qint64 socketBuffer = 0; // the receiving socket's buffer limit (what SO_RCVBUF gave), bytes
    qint64 junkSent = 0;     // flood rows: junk datagrams sent beside the frames
};

// The receive buffer limit (skmem rb) of the UDP socket bound to a port in a namespace.
qint64 socketBufferOf(const NetnsPair& pair, const QString& ns, quint16 port)
{
    QByteArray out;
    if (pair.exec(ns, {QStringLiteral("ss"), QStringLiteral("-uamnH")}, &out) != 0)
        return -1;
    const QByteArray local = ':' + QByteArray::number(port) + ' ';
    bool inSocket = false;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith('\t') && !line.startsWith(' '))
            inSocket = line.contains(local);
        const int at = line.indexOf("rb");
        if (inSocket && line.contains("skmem:") && at >= 0) {
            int end = at + 2;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9')
                ++end;
            return line.mid(at + 2, end - at - 2).toLongLong();
        }
    }
    return -1;
}

QSet<int> taskIds()
{
    QSet<int> ids;
    for (const QString& name :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(name.toInt());
    return ids;
}

// Whether the stream compressor of a recording runs beside the capture, as in the programs.
enum class Compressor
{
    Off,
    Running
};

// The recording session on a store in a temporary folder; capture threads in namespace A.
RunResult runCapture(NetnsPair& pair, int interfaceIndex, Protocol protocol, int universes, int fps,
                     double seconds, Compressor compressor = Compressor::Off)
{
    RunResult r;
    QTemporaryDir dir;
    // Started before the threads are counted: its own time stays out of threadCpu.
    std::unique_ptr<StreamCompressor> streamCompressor;
    if (compressor == Compressor::Running) {
        streamCompressor = std::make_unique<StreamCompressor>(
            dir.path(), dir.filePath(QStringLiteral("segments")), StreamCompressor::Existing::Discard);
        streamCompressor->start();
    }
    bitvector set(kUniverseCount);
    for (int u = 0; u < universes; ++u)
        set.set(u);
    RecordingStore store(dir.path(), set, 0);
    RecordingSettings settings;
    settings.protocol = protocol == Protocol::ArtNet ? DmxProtocol::ArtNet : DmxProtocol::Sacn;
    settings.universes = set;
    settings.interfaceIndex = interfaceIndex;
    RecordingSession session(settings);

    const QSet<int> before = taskIds();
    const KernelCounters k0 = readCounters(pair.nameA());
    const double cpu0 = cpuClock(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = cpuClock(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    {
        NetnsScope in(pair.nameA());
        session.start(&store);
    }
    QThread::msleep(300); // the protocol thread opens its socket and joins its groups
    JunkSender junk(pair.nameB(), protocol, seconds);
    r.sender = runSenderProcess(pair.nameB(), protocol, universes, fps, seconds);
    r.junkSent = junk.finish();
    QThread::msleep(300); // the last frames drain
    const KernelCounters k1 = readCounters(pair.nameA());
    r.socketBuffer =
        socketBufferOf(pair, pair.nameA(), protocol == Protocol::ArtNet ? kArtNetPort : Sacn::kPort);
    QList<int> started = (taskIds() - before).values();
    std::sort(started.begin(), started.end()); // the protocol thread starts first
    for (int tid : started)
        r.threadCpu.append(procStatCpuSeconds(QStringLiteral("/proc/self/task/%1/stat").arg(tid)));
    session.stop();
    if (streamCompressor)
        streamCompressor->stop();
    r.wall = double(wall.nsecsElapsed()) / 1e9;
    r.cpu = (cpuClock(CLOCK_PROCESS_CPUTIME_ID) - cpu0) - (cpuClock(CLOCK_THREAD_CPUTIME_ID) - main0);
    r.kernel = k1 - k0;
    for (int u = 0; u < universes; ++u)
        r.received += store.recordCount(UniverseIndex(u));
    QCoreApplication::processEvents(); // the session's posted events
    return r;
}

// A plain socket that drains and counts datagrams every 1 ms, as the protocol thread does.
RunResult runBaseline(NetnsPair& pair, int interfaceIndex, Protocol protocol, int universes, int fps,
                      double seconds)
{
    RunResult r;
    std::atomic<bool> stop{false};
    std::atomic<qint64> count{0};
    std::atomic<int> ready{0}; // 1 ok, -1 failed
    const KernelCounters k0 = readCounters(pair.nameA());
    const double cpu0 = cpuClock(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = cpuClock(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    std::thread receiver;
    {
        NetnsScope in(pair.nameA());
        receiver = std::thread([&] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (s_baselineRcvbuf > 0)
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &s_baselineRcvbuf, sizeof s_baselineRcvbuf);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(protocol == Protocol::ArtNet ? kArtNetPort : Sacn::kPort);
            bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            for (int u = 0; ok && protocol == Protocol::Sacn && u < universes; ++u) {
                ip_mreqn m{};
                m.imr_multiaddr.s_addr = htonl(Sacn::multicastGroup(quint16(u + 1)));
                m.imr_ifindex = interfaceIndex;
                ok = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
            }
            ready.store(ok ? 1 : -1);
            char buffer[1472];
            // Under a flood only datagrams of a frame's size count (no junk has that size).
            const ssize_t frameSize = protocol == Protocol::ArtNet ? 18 + 512 : Sacn::kDataHeaderLength + 512;
            while (ok && !stop.load()) {
                const qint64 t0 = monotonicNs();
                ssize_t n;
                while ((n = ::recv(fd, buffer, sizeof buffer, 0)) >= 0) {
                    if (s_junkRate == 0 || n == frameSize)
                        count.fetch_add(1, std::memory_order_relaxed);
                }
                sleepUntil(t0 + 1000000);
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    while (ready.load() == 0)
        QThread::msleep(1);
    if (ready.load() < 0)
        std::fprintf(stderr, "baseline socket failed: %s\n", std::strerror(errno));
    QThread::msleep(300);
    JunkSender junk(pair.nameB(), protocol, seconds);
    r.sender = runSenderProcess(pair.nameB(), protocol, universes, fps, seconds);
    r.junkSent = junk.finish();
    QThread::msleep(300);
    const KernelCounters k1 = readCounters(pair.nameA());
    r.socketBuffer =
        socketBufferOf(pair, pair.nameA(), protocol == Protocol::ArtNet ? kArtNetPort : Sacn::kPort);
    stop.store(true);
    receiver.join();
    r.wall = double(wall.nsecsElapsed()) / 1e9;
    r.cpu = (cpuClock(CLOCK_PROCESS_CPUTIME_ID) - cpu0) - (cpuClock(CLOCK_THREAD_CPUTIME_ID) - main0);
    r.kernel = k1 - k0;
    r.received = count.load();
    return r;
}

void printHeader()
{
    std::printf("%-8s %5s %5s %-9s %9s %9s %7s %8s %7s %7s %7s %7s %10s %6s %8s %7s %6s\n", "protocol",
                "univ", "fps", "path", "sent", "stored", "lost", "loss%", "sndfail", "rcvbuf", "backlog",
                "after", "cpu s/kfr", "cpu%", "late ms", "late>2", "rb KB");
}

void printRow(Protocol protocol, int universes, int fps, const char* path, const RunResult& r)
{
    const qint64 lost = r.sender.sent + r.sender.failed - r.received;
    // What the socket took in but the path did not store (ring or decode).
    const qint64 after = r.kernel.inDatagrams - r.received;
    std::printf("%-8s %5d %5d %-9s %9lld %9lld %7lld %7.3f%% %7lld %7lld %7lld %7lld %10.4f %5.1f%% %8.2f "
                "%7lld %6lld\n",
                protocolName(protocol), universes, fps, path, static_cast<long long>(r.sender.sent),
                static_cast<long long>(r.received), static_cast<long long>(lost),
                r.sender.sent ? 100.0 * double(lost) / double(r.sender.sent + r.sender.failed) : 0.0,
                static_cast<long long>(r.sender.failed), static_cast<long long>(r.kernel.rcvbufErrors),
                static_cast<long long>(r.kernel.backlogDrops), static_cast<long long>(after),
                r.received ? r.cpu * 1000.0 / double(r.received) : 0.0, 100.0 * r.cpu / r.wall,
                double(r.sender.maxLateUs) / 1000.0, static_cast<long long>(r.sender.lateFrames),
                static_cast<long long>(r.socketBuffer / 1024));
}

void printFloodHeader()
{
    std::printf("%-8s %5s %5s %8s %-9s %9s %9s %9s %7s %8s %7s %7s %6s\n", "protocol", "univ", "fps",
                "junk/s", "path", "junk sent", "frames", "stored", "lost", "loss%", "rcvbuf", "backlog",
                "cpu%");
}

void printFloodRow(Protocol protocol, int universes, int fps, const char* path, const RunResult& r)
{
    const qint64 frames = r.sender.sent + r.sender.failed;
    const qint64 lost = frames - r.received;
    std::printf("%-8s %5d %5d %8d %-9s %9lld %9lld %9lld %7lld %7.3f%% %7lld %7lld %5.1f%%\n",
                protocolName(protocol), universes, fps, s_junkRate, path, static_cast<long long>(r.junkSent),
                static_cast<long long>(frames), static_cast<long long>(r.received),
                static_cast<long long>(lost), frames ? 100.0 * double(lost) / double(frames) : 0.0,
                static_cast<long long>(r.kernel.rcvbufErrors), static_cast<long long>(r.kernel.backlogDrops),
                100.0 * r.cpu / r.wall);
}

// How late a real-time thread wakes from 1 ms sleeps: on a virtual machine whose CPUs the
// host takes away now and then, every receiver stalls that long, whatever its priority.
void probeScheduling(double seconds)
{
    qint64 maxLate = 0, over2 = 0, wakeups = 0;
    bool realtime = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 20;
        realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        const qint64 t0 = monotonicNs();
        for (qint64 next = t0 + 1000000; next < t0 + qint64(seconds * 1e9); next += 1000000) {
            sleepUntil(next);
            const qint64 late = monotonicNs() - next;
            maxLate = std::max(maxLate, late);
            over2 += late > 2000000 ? 1 : 0;
            ++wakeups;
        }
    });
    probe.join();
    std::printf(
        "scheduling probe (%s thread, 1 ms sleeps for %.0f s): latest wake-up %.2f ms, %lld of %lld more "
        "than 2 ms late\n",
        realtime ? "SCHED_FIFO" : "normal", seconds, double(maxLate) / 1e6, static_cast<long long>(over2),
        static_cast<long long>(wakeups));
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

int interfaceIndexOf(const QString& ns, const QString& name)
{
    NetnsScope in(ns);
    return interfaceIndexOf(name);
}

struct Case
{
    Protocol protocol;
    int universes;
    int fps;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--send") == 0)
        return runSender(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--junk") == 0)
        return runJunkSender(argc, argv);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Capture over the real receive path in network namespaces."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds per run."),
                                           QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption ratesOption(QStringLiteral("rates"), QStringLiteral("Frame rates per universe."),
                                         QStringLiteral("list"), QStringLiteral("44,200,1000"));
    const QCommandLineOption universesOption(QStringLiteral("universes"),
                                             QStringLiteral("Universes per run."), QStringLiteral("n"),
                                             QStringLiteral("16"));
    const QCommandLineOption wideOption(QStringLiteral("wide-universes"),
                                        QStringLiteral("Universes of the extra sACN run (0: none)."),
                                        QStringLiteral("n"), QStringLiteral("64"));
    const QCommandLineOption wideRateOption(QStringLiteral("wide-rate"),
                                            QStringLiteral("Frame rate of the extra sACN run."),
                                            QStringLiteral("fps"), QStringLiteral("44"));
    const QCommandLineOption protocolsOption(QStringLiteral("protocols"),
                                             QStringLiteral("artnet, sacn or both."), QStringLiteral("list"),
                                             QStringLiteral("artnet,sacn"));
    const QCommandLineOption rcvbufOption(
        QStringLiteral("rcvbuf"),
        QStringLiteral("SO_RCVBUF the bare receiver asks for, bytes (0: the system's default). Shows what "
                       "a larger socket buffer changes; the capture keeps what its receivers set."),
        QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption floodOption(
        QStringLiteral("flood-rates"),
        QStringLiteral(
            "Junk datagrams per second of the flood rows (16 universes at 44 fps each); empty: none."),
        QStringLiteral("list"), QStringLiteral("50000,150000,300000"));
    const QCommandLineOption normalSenderOption(QStringLiteral("normal-sender"),
                                                QStringLiteral("Run the sender without real-time priority."));
    parser.addOptions({secondsOption, ratesOption, universesOption, wideOption, wideRateOption,
                       protocolsOption, rcvbufOption, floodOption, normalSenderOption});
    parser.process(app);

    if (!NetnsPair::haveRoot()) {
        std::printf("bench_capture needs root to create network namespaces; nothing measured.\n");
        return 0;
    }
    const double seconds = parser.value(secondsOption).toDouble();
    const int universes = parser.value(universesOption).toInt();
    const int wide = parser.value(wideOption).toInt();
    const int wideRate = parser.value(wideRateOption).toInt();
    QList<int> rates;
    for (const QString& r : parser.value(ratesOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        rates.append(r.toInt());
    const QStringList protocols = parser.value(protocolsOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    s_baselineRcvbuf = parser.value(rcvbufOption).toInt();
    QList<int> floodRates;
    for (const QString& r : parser.value(floodOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        floodRates.append(r.toInt());
    s_realtimeSender = !parser.isSet(normalSenderOption);
    if (seconds <= 0 || universes <= 0 || universes > 63999 || wide < 0 || wideRate <= 0) {
        std::fprintf(stderr, "bad options\n");
        return 2;
    }

    NetnsPair pair;
    if (!pair.create()) {
        std::fprintf(stderr, "cannot create the namespaces: %s\n", qPrintable(pair.error()));
        return 1;
    }
    // More groups than the default 20 per socket, in namespace A only.
    const int groups = std::max(universes, wide);
    if (groups > 20 &&
        pair.exec(pair.nameA(),
                  {QStringLiteral("sysctl"), QStringLiteral("-w"),
                   QStringLiteral("net.ipv4.igmp_max_memberships=%1").arg(std::max(256, groups))}) != 0) {
        std::fprintf(stderr, "cannot raise net.ipv4.igmp_max_memberships in the namespace\n");
        return 1;
    }
    const int interfaceIndex = interfaceIndexOf(pair.nameA(), pair.vethA());
    if (interfaceIndex <= 0) {
        std::fprintf(stderr, "no interface %s in the namespace\n", qPrintable(pair.vethA()));
        return 1;
    }

    QList<Case> cases;
    for (const QString& p : protocols) {
        const Protocol protocol = p == QLatin1String("sacn") ? Protocol::Sacn : Protocol::ArtNet;
        for (int fps : rates)
            cases.append({protocol, universes, fps});
    }
    if (wide > 0 && protocols.contains(QStringLiteral("sacn")))
        cases.append({Protocol::Sacn, wide, wideRate});

    std::printf(
        "capture over veth between two namespaces, %.0f s per run; cpu = capture threads' seconds per 1000 "
        "frames\n",
        seconds);
    std::printf("sender %s; bare receiver's SO_RCVBUF %s\n",
                s_realtimeSender ? "at real-time priority (SCHED_FIFO 20)" : "at normal priority",
                s_baselineRcvbuf > 0 ? qPrintable(QString::number(s_baselineRcvbuf)) : "default");
    std::printf(
        "lost = sent - stored; sndfail: failed sends; rcvbuf: socket buffer overflows (namespace A); "
        "backlog: host backlog drops; after: taken in by the socket but not stored; late: the "
        "sender's largest delay behind its deadlines, late>2: frames sent more than 2 ms late; rb: the "
        "receiving socket's buffer limit\n");
    probeScheduling(3);
    printHeader();
    QStringList verdicts;
    for (const Case& c : cases) {
        const double load0 = loadAverage();
        const RunResult base = runBaseline(pair, interfaceIndex, c.protocol, c.universes, c.fps, seconds);
        printRow(c.protocol, c.universes, c.fps, "bare udp", base);
        const RunResult ours = runCapture(pair, interfaceIndex, c.protocol, c.universes, c.fps, seconds);
        printRow(c.protocol, c.universes, c.fps, "capture", ours);
        const double baseCost = base.received ? base.cpu / double(base.received) : 0;
        const double ourCost = ours.received ? ours.cpu / double(ours.received) : 0;
        QStringList split;
        for (double t : ours.threadCpu)
            split.append(QString::number(t, 'f', 2));
        std::printf("%-8s %5d %5d   cpu ratio capture/bare %.2f; cpu s of protocol, consumer thread [%s]; "
                    "load average %.2f to %.2f%s%s\n",
                    protocolName(c.protocol), c.universes, c.fps, baseCost > 0 ? ourCost / baseCost : 0.0,
                    qPrintable(split.join(QStringLiteral(", "))), load0, loadAverage(),
                    ours.sender.ok && base.sender.ok ? "" : "  (a sender failed)",
                    !s_realtimeSender || (ours.sender.realtime && base.sender.realtime)
                        ? ""
                        : "  (sender not real-time)");
        const qint64 lost = ours.sender.sent + ours.sender.failed - ours.received;
        const qint64 baseLost = base.sender.sent + base.sender.failed - base.received;
        std::printf("RESULT\tcapture\t%s %dx%d: frames lost of %lld (vs bare udp)\t%lld\t%lld\t-\t0\n",
                    protocolName(c.protocol), c.universes, c.fps,
                    static_cast<long long>(ours.sender.sent + ours.sender.failed),
                    static_cast<long long>(lost), static_cast<long long>(baseLost));
        std::printf("RESULT\tcapture\t%s %dx%d: cpu s per 1000 frames (vs bare udp)\t%.4f\t%.4f\t%.2f\t-\n",
                    protocolName(c.protocol), c.universes, c.fps, ourCost * 1000.0, baseCost * 1000.0,
                    baseCost > 0 ? ourCost / baseCost : 0.0);
        if (c.universes == 16 && c.fps == 1000) {
            // The same capture with the stream compressor beside it: the capture threads' own
            // time per 1000 frames, with and without.
            const RunResult pressed = runCapture(pair, interfaceIndex, c.protocol, c.universes, c.fps,
                                                 seconds, Compressor::Running);
            printRow(c.protocol, c.universes, c.fps, "+compress", pressed);
            const auto threadCost = [](const RunResult& run) {
                double total = 0;
                for (double t : run.threadCpu)
                    total += t;
                return run.received ? total * 1000.0 / double(run.received) : 0.0;
            };
            const qint64 pressedLost = pressed.sender.sent + pressed.sender.failed - pressed.received;
            std::printf("RESULT\tcapture\t%s %dx%d with the stream compressor: frames lost of %lld (vs "
                        "without)\t%lld\t%lld\t-\t0\n",
                        protocolName(c.protocol), c.universes, c.fps,
                        static_cast<long long>(pressed.sender.sent + pressed.sender.failed),
                        static_cast<long long>(pressedLost), static_cast<long long>(lost));
            // The same capture without the network statistics: what the counting costs.
            qputenv("QUORVEL_NETWORK_STATISTICS", "off");
            const RunResult bare = runCapture(pair, interfaceIndex, c.protocol, c.universes, c.fps, seconds);
            qunsetenv("QUORVEL_NETWORK_STATISTICS");
            printRow(c.protocol, c.universes, c.fps, "-stats", bare);
            const qint64 bareLost = bare.sender.sent + bare.sender.failed - bare.received;
            std::printf("RESULT\tcapture\t%s %dx%d with network statistics: frames lost of %lld (vs "
                        "without)\t%lld\t%lld\t-\t0\n",
                        protocolName(c.protocol), c.universes, c.fps,
                        static_cast<long long>(ours.sender.sent + ours.sender.failed),
                        static_cast<long long>(lost), static_cast<long long>(bareLost));
            std::printf("RESULT\tcapture\t%s %dx%d: capture threads' cpu s per 1000 frames with network "
                        "statistics (vs without)\t%.4f\t%.4f\t%.2f\t<= 1.10\n",
                        protocolName(c.protocol), c.universes, c.fps, threadCost(ours), threadCost(bare),
                        threadCost(bare) > 0 ? threadCost(ours) / threadCost(bare) : 0.0);
            std::printf("RESULT\tcapture\t%s %dx%d: capture threads' cpu s per 1000 frames with the stream "
                        "compressor (vs without)\t%.4f\t%.4f\t%.2f\t<= 1.10\n",
                        protocolName(c.protocol), c.universes, c.fps, threadCost(pressed), threadCost(ours),
                        threadCost(ours) > 0 ? threadCost(pressed) / threadCost(ours) : 0.0);
        }
        if ((c.universes == 16 && c.fps == 1000) || c.universes > 16)
            verdicts.append(QStringLiteral("%1 %2 x %3 fps: %4 lost of %5 (target 0)")
                                .arg(QLatin1String(protocolName(c.protocol)))
                                .arg(c.universes)
                                .arg(c.fps)
                                .arg(lost)
                                .arg(ours.sender.sent + ours.sender.failed));
        std::fflush(stdout);
    }
    if (!floodRates.isEmpty()) {
        std::printf(
            "\nflood: 16 universes at 44 fps while a second process sends junk to the receiving port; "
            "frames = valid frames sent, cpu%% = capture threads (bare udp: its drain loop)\n");
        printFloodHeader();
    }
    for (const QString& p : protocols) {
        const Protocol protocol = p == QLatin1String("sacn") ? Protocol::Sacn : Protocol::ArtNet;
        for (int junkRate : floodRates) {
            s_junkRate = junkRate;
            const RunResult base = runBaseline(pair, interfaceIndex, protocol, 16, 44, seconds);
            printFloodRow(protocol, 16, 44, "bare udp", base);
            const RunResult ours = runCapture(pair, interfaceIndex, protocol, 16, 44, seconds);
            printFloodRow(protocol, 16, 44, "capture", ours);
            const qint64 lost = ours.sender.sent + ours.sender.failed - ours.received;
            const qint64 baseLost = base.sender.sent + base.sender.failed - base.received;
            std::printf("RESULT\tcapture\t%s 16x44 + %d junk/s: frames lost of %lld (vs bare "
                        "udp)\t%lld\t%lld\t-\t0\n",
                        protocolName(protocol), junkRate,
                        static_cast<long long>(ours.sender.sent + ours.sender.failed),
                        static_cast<long long>(lost), static_cast<long long>(baseLost));
            std::printf(
                "RESULT\tcapture\t%s 16x44 + %d junk/s: capture cpu %% (vs bare udp)\t%.1f\t%.1f\t-\t-\n",
                protocolName(protocol), junkRate, 100.0 * ours.cpu / ours.wall, 100.0 * base.cpu / base.wall);
            verdicts.append(QStringLiteral("%1 16 x 44 fps + %2 junk/s (%3 sent): %4 lost of %5 (target 0)")
                                .arg(QLatin1String(protocolName(protocol)))
                                .arg(junkRate)
                                .arg(ours.junkSent)
                                .arg(lost)
                                .arg(ours.sender.sent + ours.sender.failed));
            std::fflush(stdout);
        }
    }
    s_junkRate = 0;
    for (const QString& v : verdicts)
        std::printf("%s\n", qPrintable(v));
    return 0;
}
