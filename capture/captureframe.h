#pragma once

#include <QtGlobal>

#include <memory>

class FragmentReassembler;

// How a capture file frames its packets, as far as the import reads them.
enum class CaptureLinkType : quint8
{
    Ethernet,     // Ethernet II, with up to two VLAN tags
    LinuxCooked,  // Linux "any" device, version 1 (16-byte header)
    LinuxCooked2, // version 2 (20-byte header)
    RawIp,        // the IP header first
    Null,         // BSD loopback: a 4-byte address family in the capturing host's byte order
    Loop,         // the same family in network byte order
    Unsupported,
};

// The link type of a libpcap data link type number (DLT_*).
CaptureLinkType captureLinkType(int dataLinkType);

// What one captured frame held.
enum class FrameVerdict : quint8
{
    Datagram,     // a whole UDP datagram (reassembled when it came in fragments)
    FragmentHeld, // a fragment kept until the rest of its datagram arrives
    FragmentLost, // a fragment that cannot be reassembled (see FragmentReassembler)
    NotIpv4,      // ARP, IPv6 and other link payloads
    NotUdp,       // TCP, ICMP, IGMP and other IP protocols
    Truncated,    // captured shorter than its headers say (a small snap length)
    Malformed,    // headers that contradict themselves
};

// A UDP datagram. Addresses in host byte order. payload points into the frame or into the
// reassembler, and is valid until the next frame is decoded.
struct CapturedDatagram
{
    quint32 source = 0;
    quint32 destination = 0;
    quint16 sourcePort = 0;
    quint16 destinationPort = 0;
    const quint8* payload = nullptr;
    int length = 0;
};

// The UDP datagram in one captured frame of length bytes (what was captured, not what was
// on the wire). Never reads beyond length. Fragments go to the reassembler (without one
// they are FragmentLost); the frame that completes a datagram returns it. timeNs is the frame's capture time,
// for the reassembler's time-out. Checksums are not checked: a capture on the sending machine holds datagrams
// whose checksums the network card fills in later.
FrameVerdict datagramFromFrame(CaptureLinkType link, const quint8* frame, int length, qint64 timeNs,
                               FragmentReassembler* reassembler, CapturedDatagram* out);
