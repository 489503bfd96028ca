// A steady multi-universe sACN sender for the benchmarks: every universe once per frame
// period, paced by absolute deadlines on the monotonic clock (a busy machine would
// otherwise make an ordinary sender fall behind and then catch up in bursts no desk sends).
//
// Run it inside the sending network namespace; it sends to the universes' multicast groups
// from the given address. Usage:
//   dmxsender --from 198.18.0.2 [--universes 16] [--first 1] [--fps 44] [--seconds 60]
//             [--pattern fade|random|ramp|count|constant] [--rt]
// Patterns: fade (the default) moves a few dozen channels of each universe a little every
// frame, as a busy show does, and one channel counts frames; random gives every value a new
// random number every frame (the worst case for compression); ramp moves every value by one
// every frame; count is ramp with the frame number in channels 1 and 2 (low byte first), so
// a recording shows every lost or doubled frame; constant keeps every value (only the
// sequence number moves). All but constant change every frame of every universe. --seconds 0
// sends until the process is ended. --rt asks for SCHED_FIFO.
// Prints one line: "sent <n> failed <n> late <us> elapsed <s> rt <0|1> lateframes <n>".
// First: the string builder that the packet helper's QByteArray + QByteArray needs.
#include <QString>

#include "sacnpacket.h"
#include "sacntestpackets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void sleepUntil(qint64 ns)
{
    timespec ts;
    ts.tv_sec = time_t(ns / 1000000000);
    ts.tv_nsec = long(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

int usage()
{
    std::fprintf(stderr, "usage: dmxsender --from ADDRESS [--universes N] [--first U] [--fps F] "
                         "[--seconds S] [--pattern fade|random|ramp|count|constant] [--rt]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* from = nullptr;
    int universes = 16, first = 1;
    double fps = 44, secondsToRun = 60;
    const char* pattern = "fade";
    bool wantRealtime = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--from") == 0 && hasValue)
            from = argv[++i];
        else if (std::strcmp(a, "--universes") == 0 && hasValue)
            universes = std::atoi(argv[++i]);
        else if (std::strcmp(a, "--first") == 0 && hasValue)
            first = std::atoi(argv[++i]);
        else if (std::strcmp(a, "--fps") == 0 && hasValue)
            fps = std::atof(argv[++i]);
        else if (std::strcmp(a, "--seconds") == 0 && hasValue)
            secondsToRun = std::atof(argv[++i]);
        else if (std::strcmp(a, "--pattern") == 0 && hasValue)
            pattern = argv[++i];
        else if (std::strcmp(a, "--rt") == 0)
            wantRealtime = true;
        else
            return usage();
    }
    const bool fade = std::strcmp(pattern, "fade") == 0;
    const bool random = std::strcmp(pattern, "random") == 0;
    const bool ramp = std::strcmp(pattern, "ramp") == 0;
    const bool count = std::strcmp(pattern, "count") == 0;
    const bool constant = std::strcmp(pattern, "constant") == 0;
    in_addr source{};
    if (!(fade || random || ramp || count || constant) || !from || inet_pton(AF_INET, from, &source) != 1 ||
        universes <= 0 || first < 1 || first + universes - 1 > 63999 || fps <= 0 || secondsToRun < 0)
        return usage();

    bool realtime = false;
    if (wantRealtime) {
        sched_param param{};
        param.sched_priority = 20;
        realtime = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = source;
    const unsigned char ttl = 1, loop = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &source, sizeof source) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
        std::fprintf(stderr, "sender socket: %s\n", std::strerror(errno));
        return 1;
    }

    std::vector<std::vector<char>> packets;
    std::vector<sockaddr_in> targets;
    for (int u = 0; u < universes; ++u) {
        const auto universe = quint16(first + u);
        QByteArray values(512, '\0');
        for (int c = 0; c < 512; ++c)
            values[c] = char((c + u) & 0xFF);
        const QByteArray p = SacnTest::packet(universe, values, 100, SacnTest::cid('B'));
        packets.emplace_back(p.constData(), p.constData() + p.size());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(Sacn::kPort);
        to.sin_addr.s_addr = htonl(Sacn::multicastGroup(universe));
        targets.push_back(to);
    }

    // xorshift64: the same streams in every run.
    quint64 state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };

    const auto frames = secondsToRun > 0 ? qint64(secondsToRun * fps) : std::numeric_limits<qint64>::max();
    qint64 sent = 0, failed = 0, maxLateNs = 0, lateFrames = 0;
    const qint64 t0 = monotonicNs() + 10000000;
    for (qint64 k = 0; k < frames; ++k) {
        const qint64 deadline = t0 + qint64(double(k) * 1e9 / fps);
        sleepUntil(deadline);
        const qint64 late = monotonicNs() - deadline;
        lateFrames += late > 2000000 ? 1 : 0;
        maxLateNs = std::max(maxLateNs, late);
        for (int u = 0; u < universes; ++u) {
            char* d = packets[size_t(u)].data();
            char* values = d + Sacn::kDataHeaderLength;
            if (ramp || count) {
                for (int c = 0; c < 512; ++c)
                    values[c] = char((k + c + u) & 0xFF);
                if (count) {
                    values[0] = char(k & 0xFF);
                    values[1] = char((k >> 8) & 0xFF);
                }
            } else if (random) {
                for (int c = 0; c < 512; ++c)
                    values[c] = char(next() & 0xFF);
            } else if (fade) {
                for (int i = 0; i < 48; ++i) {
                    const auto channel = int(next() % 511);
                    values[channel] = char(quint8(values[channel]) + int(next() % 9) - 4);
                }
                values[511] = char(k & 0xFF);
            }
            d[111] = char(k & 0xFF); // sequence number
            const auto size = ssize_t(packets[size_t(u)].size());
            const sockaddr_in& to = targets[size_t(u)];
            if (::sendto(fd, d, size_t(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == size)
                ++sent;
            else
                ++failed;
        }
    }
    const double elapsed = double(monotonicNs() - t0) / 1e9;
    ::close(fd);
    std::printf("sent %lld failed %lld late %lld elapsed %.3f rt %d lateframes %lld\n",
                static_cast<long long>(sent), static_cast<long long>(failed),
                static_cast<long long>(maxLateNs / 1000), elapsed, int(realtime),
                static_cast<long long>(lateFrames));
    return 0;
}
