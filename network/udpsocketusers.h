#pragma once

#include <QByteArray>
#include <QtGlobal>

// Which sockets on this machine hold a local UDP port, read from the kernel's socket
// tables. Linux hands a unicast datagram to only one of the sockets sharing a port, so
// a second holder of a receiving port silently takes frames away.
namespace UdpSocketUsers {

// The sockets in a /proc/net/udp or /proc/net/udp6 text (or both joined) bound to the
// local port, whatever their address. Lines that do not parse count as nothing.
int countBound(const QByteArray& table, quint16 port);

// The UDP tables (udp and udp6) of the calling thread's network namespace joined;
// empty where unreadable.
QByteArray systemTables();

} // namespace UdpSocketUsers
