/*
 * Shared helper for senders: checks an interface before a socket is opened on it.
 */
#include "dmxsender.h"

#include "networkinterfaces.h"

#include <QCoreApplication>

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(DmxSender)
};
} // namespace

quint32 DmxSender::interfaceAddress(NetworkInterfaceTable& interfaces, int interfaceIndex, QString* error)
{
    interfaces.enumerate(); // lists once; later calls do nothing
    if (!interfaces.isConnected(interfaceIndex)) {
        *error = Texts::tr("The network interface is not connected.");
        return 0;
    }
    const quint32 address = interfaces.address(interfaceIndex);
    // Both failures return 0 with a reason, so callers test only for 0.
    if (address == 0)
        *error = Texts::tr("The network interface has no IPv4 address.");
    return address;
}
