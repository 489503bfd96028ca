#pragma once

#include "networkinterfaces.h"

#include <QString>

// The index of the interface with this name, read afresh in the calling thread's network
// namespace; -1 when there is none.
inline int interfaceIndexOf(const QString& name)
{
    NetworkInterfaceTable& table = NetworkInterfaceTable::instance();
    table.reload();
    for (int index : table.indexes()) {
        const auto info = table.info(index);
        if (info && info->friendlyName == name)
            return index;
    }
    return -1;
}
