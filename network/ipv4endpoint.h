#pragma once

#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>

// IPv4 address and UDP port, both in host byte order.
class Ipv4Endpoint
{
public:
    constexpr Ipv4Endpoint() = default;
    // A port of -1 means "any port" and is kept as 0.
    constexpr Ipv4Endpoint(quint32 address, int port)
        : m_address(address), m_port(port < 0 ? quint16(0) : quint16(port))
    {
    }

    constexpr quint32 address() const { return m_address; }
    constexpr quint16 port() const { return m_port; }
    constexpr bool isMulticast() const { return (m_address & 0xF0000000u) == 0xE0000000u; }

    // "a.b.c.d", followed by ":port" when withPort is set.
    QString toString(bool withPort = false) const;

    constexpr bool operator==(const Ipv4Endpoint& o) const
    {
        return m_address == o.m_address && m_port == o.m_port;
    }
    constexpr bool operator!=(const Ipv4Endpoint& o) const { return !(*this == o); }

private:
    quint32 m_address = 0;
    quint16 m_port = 0;
};

// Dotted text of a host-order IPv4 address.
QString ipv4ToString(quint32 address);

// Six-byte hardware address. Settings keep it as one 64-bit number with byte 0 in
// bits 40 to 47 down to byte 5 in bits 0 to 7.
struct MacAddress
{
    std::array<quint8, 6> bytes{};

    quint64 toUInt64() const;
    static MacAddress fromUInt64(quint64 value);
    bool isNull() const;
    // "aa:bb:cc:dd:ee:ff"
    QString toString() const;

    bool operator==(const MacAddress& o) const { return bytes == o.bytes; }
    bool operator!=(const MacAddress& o) const { return bytes != o.bytes; }
};

Q_DECLARE_METATYPE(MacAddress)
