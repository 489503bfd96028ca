#pragma once

#include "ipv4endpoint.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// One Ethernet-type network interface (wired, wireless, bridge, veth).
struct NetworkInterfaceInfo
{
    int index = -1;       // the kernel's interface index
    QString friendlyName; // the interface name
    QString description;  // "Wireless", else the driver's name when known, else empty
    QString adapterName;  // the interface name
    quint32 address = 0;  // first IPv4 address, host order; 0 when it has none
    quint32 netmask = 0;  // host order
    quint32 gateway = 0;  // default gateway through this interface, host order; 0 when none
    MacAddress mac;
    bool connected = false; // up and running
};

// Fills the list with the interfaces of the calling thread's network namespace;
// false when they cannot be read.
using InterfaceLister = std::function<bool(QList<NetworkInterfaceInfo>* interfaces)>;

// Linux lister: getifaddrs for the list, flags, MAC and first IPv4 address; the
// thread's routing table for the gateway; driver and wireless facts best-effort.
// Only interfaces whose hardware type is Ethernet are listed (no loopback).
bool listSystemInterfaces(QList<NetworkInterfaceInfo>* interfaces);

// Interfaces keyed by index. Every operation locks the table, so the GUI thread and
// a capture's protocol thread may both use it. Unknown indexes answer 0, an all-zero
// MAC, false or -1; never an error.
class NetworkInterfaceTable
{
public:
    explicit NetworkInterfaceTable(InterfaceLister lister = listSystemInterfaces);
    NetworkInterfaceTable(const NetworkInterfaceTable&) = delete;
    NetworkInterfaceTable& operator=(const NetworkInterfaceTable&) = delete;

    // The process-wide table.
    static NetworkInterfaceTable& instance();

    // Fills the table on the first successful call; later calls do nothing and
    // interfaces that appear later are not added (see reload()).
    bool enumerate();
    // Forgets every entry and lists the interfaces again, as seen from the calling
    // thread's network namespace. False (table unchanged) when listing fails.
    bool reload();
    // Replaces the lister; the next enumerate() lists again. For tests.
    void setLister(InterfaceLister lister);

    QList<int> indexes() const;
    // These refresh the entry (address, netmask, gateway, connected) first.
    quint32 address(int index);
    quint32 netmask(int index);
    quint32 gateway(int index);
    bool isConnected(int index);
    // "[address] name" followed by ", description" when there is one; nullopt for an
    // unknown index.
    std::optional<QString> label(int index);

    MacAddress mac(int index) const;
    // First index (ascending) with that MAC, or -1. Bridges, VLANs and bonds share
    // MACs, so a choice the user made in a list is kept by index, not looked up again.
    int indexForMac(const MacAddress& mac) const;
    // The entry as last read, without refreshing.
    std::optional<NetworkInterfaceInfo> info(int index) const;

private:
    bool listLocked(QList<NetworkInterfaceInfo>* interfaces);
    NetworkInterfaceInfo* refreshLocked(int index);

    mutable QMutex m_mutex;
    InterfaceLister m_lister;
    std::map<int, NetworkInterfaceInfo> m_entries;
    bool m_enumerated = false;
};

// The process-wide table's questions.
bool enumerateInterfaces();
QList<int> interfaceIndexes();
quint32 interfaceAddress(int index);
quint32 interfaceNetmask(int index);
MacAddress interfaceMac(int index);
bool isInterfaceConnected(int index);
int interfaceIndexForMac(const MacAddress& mac);
std::optional<QString> interfaceLabel(int index);
