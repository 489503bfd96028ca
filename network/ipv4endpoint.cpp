/*
 * Text and 64-bit forms of addresses; every form is most significant byte first.
 */
#include "ipv4endpoint.h"

QString ipv4ToString(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QString Ipv4Endpoint::toString(bool withPort) const
{
    QString text = ipv4ToString(m_address);
    if (withPort)
        text += QLatin1Char(':') + QString::number(m_port);
    return text;
}

quint64 MacAddress::toUInt64() const
{
    quint64 value = 0;
    // After the six shifts, byte 0 sits in bits 40 to 47.
    for (quint8 b : bytes)
        value = (value << 8) | b;
    return value;
}

MacAddress MacAddress::fromUInt64(quint64 value)
{
    MacAddress mac;
    // Filling from byte 5 backwards takes the low 48 bits; any higher bits are discarded.
    for (int i = 5; i >= 0; --i) {
        mac.bytes[size_t(i)] = quint8(value & 0xFF);
        value >>= 8;
    }
    return mac;
}

bool MacAddress::isNull() const
{
    for (quint8 b : bytes) {
        if (b != 0)
            return false;
    }
    return true;
}

QString MacAddress::toString() const
{
    QString text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(':');
        // Each byte becomes two lowercase hex digits, zero-padded: 0x0A gives "0a".
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    }
    return text;
}
