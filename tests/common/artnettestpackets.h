#pragma once

#include <QByteArray>

namespace ArtNetTest {

// An ArtDmx datagram (ProtVer 14, sequence and physical 0) carrying values; the Length
// field says declaredLength when given (a length that lies), else the values' count.
inline QByteArray dmx(quint16 portAddress, const QByteArray& values, int declaredLength = -1)
{
    const int length = declaredLength < 0 ? values.size() : declaredLength;
    QByteArray p("Art-Net\0", 8);
    p += QByteArray("\x00\x50\x00\x0e\x00\x00", 6); // OpDmx, ProtVer 14, Sequence, Physical
    p += char(portAddress & 0xFF);
    p += char(portAddress >> 8);
    p += char((length >> 8) & 0xFF);
    p += char(length & 0xFF);
    p += values;
    return p;
}

} // namespace ArtNetTest
