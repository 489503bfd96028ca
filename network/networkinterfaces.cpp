/*
 * Lists the Ethernet-type interfaces of the calling thread's network namespace and keeps them in a
 * mutex-guarded table keyed by kernel index; the free functions at the end all forward to one
 * process-wide table. listSystemInterfaces walks getifaddrs twice: link entries create the records
 * and IPv4 entries add the first address. It then adds a gateway from the routing table and a
 * description from sysfs or the driver. The table is filled once by enumerate() or wholesale by
 * reload(). The address, netmask, gateway, isConnected and label calls re-run the lister on every
 * call, while mac, indexForMac and info read the stored entry unchanged.
 */
#include "networkinterfaces.h"

#include "logging.h"

#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

quint32 hostOrder(const sockaddr* sa)
{
    if (!sa || sa->sa_family != AF_INET)
        return 0;
    sockaddr_in in;
    std::memcpy(&in, sa, sizeof in);
    return ntohl(in.sin_addr.s_addr);
}

// Default gateways per interface name from the routing table of the calling
// thread's namespace (/proc/self/net follows the main thread's namespace instead).
std::map<QByteArray, quint32> readGateways()
{
    std::map<QByteArray, quint32> gateways;
    // Lowest metric seen so far per interface, so that of several default routes through one
    // interface the cheapest one supplies the gateway.
    std::map<QByteArray, unsigned long> metrics;
    // "e" opens the file close-on-exec; the process-wide file is only a fallback when the
    // per-thread one cannot be opened, and with neither the result is simply empty.
    FILE* f = std::fopen("/proc/thread-self/net/route", "re");
    if (!f)
        f = std::fopen("/proc/self/net/route", "re");
    if (!f)
        return gateways;
    char line[512];
    // The first line of the route file is a column header.
    bool header = true;
    while (std::fgets(line, sizeof line, f)) {
        if (header) {
            header = false;
            continue;
        }
        // %16s stores at most 16 characters plus the terminator, which fits in IFNAMSIZ + 1 bytes.
        char iface[IFNAMSIZ + 1] = {};
        unsigned long dest = 0, gateway = 0, flags = 0, refcnt = 0, use = 0, metric = 0, mask = 0;
        // Columns are Iface, Destination, Gateway, Flags, RefCnt, Use, Metric and Mask: hex for
        // addresses and flags, decimal for counters. A line that does not yield all eight is
        // skipped.
        if (std::sscanf(line, "%16s %lx %lx %lx %lu %lu %lu %lx", iface, &dest, &gateway, &flags, &refcnt,
                        &use, &metric, &mask) != 8)
            continue;
        // Only default routes count: destination and mask both 0, with the route up and through a
        // gateway.
        if (dest != 0 || mask != 0 || (flags & (RTF_UP | RTF_GATEWAY)) != (RTF_UP | RTF_GATEWAY))
            continue;
        const QByteArray name(iface);
        auto m = metrics.find(name);
        // An equal metric does not replace the earlier route. Metrics 600 then 100 give the 100
        // route; 100 then 100 keep the first.
        if (m != metrics.end() && m->second <= metric)
            continue;
        metrics[name] = metric;
        // The kernel prints the network-order word as a host integer.
        gateways[name] = ntohl(quint32(gateway));
    }
    std::fclose(f);
    return gateways;
}

// Facts under /sys/class/net belong to the namespace that mounted sysfs, which need
// not be the calling thread's; use them only when index and MAC agree.
bool sysfsMatches(const QString& dir, int index, const MacAddress& mac)
{
    // A file that cannot be opened counts as a mismatch, so sysfs facts are then ignored.
    QFile indexFile(dir + QStringLiteral("/ifindex"));
    QFile addressFile(dir + QStringLiteral("/address"));
    if (!indexFile.open(QIODevice::ReadOnly) || !addressFile.open(QIODevice::ReadOnly))
        return false;
    return indexFile.readLine().trimmed().toInt() == index &&
           QString::fromLatin1(addressFile.readLine().trimmed()) == mac.toString();
}

// Tries in turn: "Wireless" from sysfs, then the driver name from the ethtool ioctl, then the name
// of the sysfs driver link. Otherwise it returns an empty string.
QString describe(const QByteArray& name, int index, const MacAddress& mac)
{
    const QString dir = QStringLiteral("/sys/class/net/") + QString::fromLocal8Bit(name);
    const bool sysfs = sysfsMatches(dir, index, mac);
    if (sysfs && (QFileInfo::exists(dir + QStringLiteral("/wireless")) ||
                  QFileInfo::exists(dir + QStringLiteral("/phy80211"))))
        return QStringLiteral("Wireless");

    // The driver query runs in the calling thread's namespace.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        ethtool_drvinfo drv{};
        drv.cmd = ETHTOOL_GDRVINFO;
        ifreq req{};
        // The ifreq is value-initialised, and copying at most IFNAMSIZ - 1 bytes leaves its last
        // name byte zero, so the name is always terminated.
        std::strncpy(req.ifr_name, name.constData(), IFNAMSIZ - 1);
        req.ifr_data = reinterpret_cast<char*>(&drv);
        const int r = ::ioctl(fd, SIOCETHTOOL, &req);
        ::close(fd);
        // The driver field is read with strnlen because it may fill the array without a
        // terminator.
        if (r == 0 && drv.driver[0] != 0)
            return QString::fromLatin1(drv.driver, int(strnlen(drv.driver, sizeof drv.driver)));
    }
    if (sysfs) {
        const QFileInfo driver(dir + QStringLiteral("/device/driver"));
        // The last path component of the link target is the driver's name.
        if (driver.isSymLink())
            return QFileInfo(driver.symLinkTarget()).fileName();
    }
    return QString();
}

} // namespace

// Returns false only when getifaddrs fails; the caller's list is cleared only after that call
// succeeds, so on failure it is left untouched.
bool listSystemInterfaces(QList<NetworkInterfaceInfo>* interfaces)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        qCWarning(lcNet, "Cannot list network interfaces: %s", std::strerror(errno));
        return false;
    }
    // The entries are kept in a std::map keyed by index, so the output list comes out in ascending
    // index order.
    std::map<int, NetworkInterfaceInfo> found;
    std::map<QByteArray, int> indexByName;
    std::map<QByteArray, bool> hasAddress;

    // Link entries name every interface with its index, hardware type, flags and MAC.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET)
            continue;
        sockaddr_ll ll;
        std::memcpy(&ll, a->ifa_addr, sizeof ll);
        // Drops every hardware type other than Ethernet, and loopback, before any record is made.
        if (ll.sll_hatype != ARPHRD_ETHER || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        NetworkInterfaceInfo info;
        info.index = ll.sll_ifindex;
        info.friendlyName = QString::fromLocal8Bit(a->ifa_name);
        info.adapterName = info.friendlyName;
        // Copies at most 6 bytes, or fewer when the link reports a shorter hardware address.
        for (int i = 0; i < 6 && i < ll.sll_halen; ++i)
            info.mac.bytes[size_t(i)] = ll.sll_addr[i];
        // Connected needs both IFF_UP and IFF_RUNNING: an interface that is up with no carrier
        // counts as not connected.
        info.connected = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        // Keyed by the plain interface name, which the second pass uses to attach addresses.
        indexByName[QByteArray(a->ifa_name)] = info.index;
        found[info.index] = info;
    }
    // Address entries carry the address label ("eth0:1" for an alias of eth0).
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        QByteArray name(a->ifa_name);
        // An alias label such as "eth0:1" is cut back to "eth0", so alias addresses fall to the
        // parent interface.
        const int colon = name.indexOf(':');
        if (colon >= 0)
            name.truncate(colon);
        auto i = indexByName.find(name);
        // Names that were not kept in the first pass are skipped. Only the first IPv4 entry per
        // interface, in getifaddrs order, sets the address and netmask.
        if (i == indexByName.end() || hasAddress[name])
            continue;
        hasAddress[name] = true;
        NetworkInterfaceInfo& info = found[i->second];
        info.address = hostOrder(a->ifa_addr);
        info.netmask = hostOrder(a->ifa_netmask);
    }
    ::freeifaddrs(list);

    const auto gateways = readGateways();
    interfaces->clear();
    for (auto& [index, info] : found) {
        // Converted back to local 8-bit bytes to match the names in the route file and in sysfs.
        const QByteArray name = info.friendlyName.toLocal8Bit();
        auto g = gateways.find(name);
        // A gateway is attached only to an interface that has an address.
        if (info.address != 0 && g != gateways.end())
            info.gateway = g->second;
        info.description = describe(name, index, info.mac);
        interfaces->append(info);
    }
    return true;
}

NetworkInterfaceTable::NetworkInterfaceTable(InterfaceLister lister) : m_lister(std::move(lister)) {}

NetworkInterfaceTable& NetworkInterfaceTable::instance()
{
    // A function-local static is built on first use, with listSystemInterfaces as its lister.
    static NetworkInterfaceTable table;
    return table;
}

// Takes no lock itself: every caller already holds m_mutex. An empty lister counts as a failed
// listing.
bool NetworkInterfaceTable::listLocked(QList<NetworkInterfaceInfo>* interfaces)
{
    return m_lister && m_lister(interfaces);
}

bool NetworkInterfaceTable::enumerate()
{
    QMutexLocker lock(&m_mutex);
    // After a failed listing m_enumerated stays false, so the next call tries again.
    if (m_enumerated)
        return true;
    QList<NetworkInterfaceInfo> list;
    if (!listLocked(&list))
        return false;
    for (const NetworkInterfaceInfo& info : qAsConst(list))
        m_entries.emplace(info.index, info); // keeps an index already known
    m_enumerated = true;
    return true;
}

bool NetworkInterfaceTable::reload()
{
    QMutexLocker lock(&m_mutex);
    QList<NetworkInterfaceInfo> list;
    // The listing comes before the clear, so a failed listing leaves the old entries in place.
    if (!listLocked(&list))
        return false;
    m_entries.clear();
    for (const NetworkInterfaceInfo& info : qAsConst(list))
        m_entries.emplace(info.index, info);
    m_enumerated = true;
    return true;
}

void NetworkInterfaceTable::setLister(InterfaceLister lister)
{
    QMutexLocker lock(&m_mutex);
    m_lister = std::move(lister);
    m_entries.clear();
    m_enumerated = false;
}

// Returns null only for an index not in the table. Each call runs the full lister, including the
// route file and the driver queries. Only address, netmask, gateway and connected are updated;
// name, MAC and description stay as first read.
NetworkInterfaceInfo* NetworkInterfaceTable::refreshLocked(int index)
{
    auto entry = m_entries.find(index);
    if (entry == m_entries.end())
        return nullptr;
    QList<NetworkInterfaceInfo> list;
    if (!listLocked(&list))
        return &entry->second; // a failed query leaves the entry as it was
    NetworkInterfaceInfo& info = entry->second;
    for (const NetworkInterfaceInfo& now : qAsConst(list)) {
        if (now.index == index) {
            info.address = now.address;
            // Netmask and gateway are forced to 0 when the interface now has no address, whatever
            // the lister reported for them.
            info.netmask = now.address ? now.netmask : 0;
            info.gateway = now.address ? now.gateway : 0;
            info.connected = now.connected;
            return &info;
        }
    }
    // The interface is gone (unplugged, moved to another namespace): not connected.
    info.connected = false;
    return &info;
}

QList<int> NetworkInterfaceTable::indexes() const
{
    QMutexLocker lock(&m_mutex);
    QList<int> result;
    // The map yields the indexes in ascending order.
    for (const auto& entry : m_entries)
        result.append(entry.first);
    return result;
}

quint32 NetworkInterfaceTable::address(int index)
{
    QMutexLocker lock(&m_mutex);
    const NetworkInterfaceInfo* info = refreshLocked(index);
    return info ? info->address : 0;
}

quint32 NetworkInterfaceTable::netmask(int index)
{
    QMutexLocker lock(&m_mutex);
    const NetworkInterfaceInfo* info = refreshLocked(index);
    return info ? info->netmask : 0;
}

quint32 NetworkInterfaceTable::gateway(int index)
{
    QMutexLocker lock(&m_mutex);
    const NetworkInterfaceInfo* info = refreshLocked(index);
    return info ? info->gateway : 0;
}

bool NetworkInterfaceTable::isConnected(int index)
{
    QMutexLocker lock(&m_mutex);
    const NetworkInterfaceInfo* info = refreshLocked(index);
    return info && info->connected;
}

std::optional<QString> NetworkInterfaceTable::label(int index)
{
    QMutexLocker lock(&m_mutex);
    const NetworkInterfaceInfo* info = refreshLocked(index);
    if (!info)
        return std::nullopt;
    // For example, "[<address text>] eth0, e1000e". Because the entry is refreshed first, an
    // interface without an address shows the text ipv4ToString makes of 0.
    QString text = QLatin1Char('[') + ipv4ToString(info->address) + QStringLiteral("] ") + info->friendlyName;
    if (!info->description.isEmpty())
        text += QStringLiteral(", ") + info->description;
    return text;
}

MacAddress NetworkInterfaceTable::mac(int index) const
{
    QMutexLocker lock(&m_mutex);
    auto entry = m_entries.find(index);
    // Does not refresh the entry; an unknown index gives a default-constructed MacAddress.
    return entry == m_entries.end() ? MacAddress() : entry->second.mac;
}

int NetworkInterfaceTable::indexForMac(const MacAddress& mac) const
{
    QMutexLocker lock(&m_mutex);
    // Linear scan in ascending index order, so the lowest matching index wins.
    for (const auto& entry : m_entries) {
        if (entry.second.mac == mac)
            return entry.first;
    }
    return -1;
}

std::optional<NetworkInterfaceInfo> NetworkInterfaceTable::info(int index) const
{
    QMutexLocker lock(&m_mutex);
    auto entry = m_entries.find(index);
    if (entry == m_entries.end())
        return std::nullopt;
    return entry->second;
}

// Each of these wrappers asks NetworkInterfaceTable::instance(), so all callers share one table.
bool enumerateInterfaces()
{
    return NetworkInterfaceTable::instance().enumerate();
}

QList<int> interfaceIndexes()
{
    return NetworkInterfaceTable::instance().indexes();
}

quint32 interfaceAddress(int index)
{
    return NetworkInterfaceTable::instance().address(index);
}

quint32 interfaceNetmask(int index)
{
    return NetworkInterfaceTable::instance().netmask(index);
}

MacAddress interfaceMac(int index)
{
    return NetworkInterfaceTable::instance().mac(index);
}

bool isInterfaceConnected(int index)
{
    return NetworkInterfaceTable::instance().isConnected(index);
}

int interfaceIndexForMac(const MacAddress& mac)
{
    return NetworkInterfaceTable::instance().indexForMac(mac);
}

std::optional<QString> interfaceLabel(int index)
{
    return NetworkInterfaceTable::instance().label(index);
}
