#pragma once

#include "sacnpacket.h"

#include <QByteArray>

// Builds well-formed E1.31 data packets for tests; rows that need a fault change bytes
// afterwards.
namespace SacnTest {

inline Sacn::Cid cid(char name)
{
    Sacn::Cid c{};
    c.fill(0x5A);
    c[15] = quint8(name);
    return c;
}

inline void put16(QByteArray& d, int offset, int value)
{
    d[offset] = char((value >> 8) & 0xFF);
    d[offset + 1] = char(value & 0xFF);
}

// A data packet carrying values; the property value count is values + 1 unless given.
inline QByteArray packet(quint16 universe, const QByteArray& values, int priority = 100,
                         const Sacn::Cid& sender = cid('X'), int options = 0, int propertyCount = -1)
{
    const int length = Sacn::kDataHeaderLength + values.size();
    QByteArray d(Sacn::kDataHeaderLength, '\0');
    put16(d, 0, 0x0010); // preamble size
    put16(d, 2, 0x0000); // post-amble size
    d.replace(4, 12, QByteArray("ASC-E1.17\0\0\0", 12));
    put16(d, 16, 0x7000 | (length - 16)); // root flags and length
    put16(d, 18, 0x0000);                 // root vector
    put16(d, 20, 0x0004);
    d.replace(22, 16, QByteArray(reinterpret_cast<const char*>(sender.data()), 16));
    put16(d, 38, 0x7000 | (length - 38)); // framing flags and length
    put16(d, 40, 0x0000);                 // framing vector
    put16(d, 42, 0x0002);
    d.replace(44, 9, QByteArray("Test desk"));
    d[108] = char(priority);
    d[111] = char(7); // sequence number
    d[112] = char(options);
    put16(d, 113, universe);
    put16(d, 115, 0x7000 | (length - 115)); // DMP flags and length
    d[117] = char(0x02);                    // set property
    d[118] = char(0xA1);                    // address and data type
    put16(d, 119, 0x0000);                  // first property address
    put16(d, 121, 0x0001);                  // address increment
    put16(d, 123, propertyCount < 0 ? values.size() + 1 : propertyCount);
    d[125] = 0; // START code
    return d + values;
}

// The Stream_Terminated packet a sender sends when it leaves.
inline QByteArray terminated(quint16 universe, const Sacn::Cid& sender)
{
    return packet(universe, QByteArray(), 100, sender, 0x40);
}

// 1, 2, 3, ... count bytes.
inline QByteArray ramp(int count)
{
    QByteArray a(count, '\0');
    for (int i = 0; i < count; ++i)
        a[i] = char(i + 1);
    return a;
}

} // namespace SacnTest
