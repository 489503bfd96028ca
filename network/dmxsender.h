#pragma once

#include <QString>
#include <QtGlobal>

class NetworkInterfaceTable;

// Sends the values of universes onto one network interface. Universes are numbered as
// the protocol numbers them (Art-Net: the Port-Address; sACN: 1 to 63999). Not
// thread-safe: the thread that plays a recording makes every call.
class DmxSender
{
public:
    virtual ~DmxSender() = default;

    // Opens the socket on the interface; false with lastError() when it cannot.
    virtual bool start(int interfaceIndex) = 0;
    // One frame of a universe; false when the packet could not be built or sent.
    virtual bool sendDmx(quint16 universe, const quint8* values, int count) = 0;
    // Reads what arrived and sends what is due besides frames (Art-Net polls); called
    // between frames, at least every few hundred milliseconds.
    virtual void service() = 0;
    // Tells receivers the streams end (sACN: three Stream_Terminated packets per
    // universe) and closes the socket.
    virtual void stop() = 0;
    virtual QString lastError() const = 0;

protected:
    // The IPv4 address to send from: that of the interface when it is connected and has
    // one, else 0 with the reason in error. Lists the interfaces first (once per process).
    static quint32 interfaceAddress(NetworkInterfaceTable& interfaces, int interfaceIndex, QString* error);
};
