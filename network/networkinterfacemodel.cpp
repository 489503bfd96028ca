/*
 * A one-column list model over NetworkInterfaceTable. refresh() rebuilds the rows inside a model
 * reset, and data() and interfaceIndexAt() read them. When there are no rows, a single "None"
 * placeholder row stands in, with interface index -1.
 */
#include "networkinterfacemodel.h"

#include "networkinterfaces.h"

NetworkInterfaceModel::NetworkInterfaceModel(QObject* parent)
    : NetworkInterfaceModel(&NetworkInterfaceTable::instance(), parent)
{
}

NetworkInterfaceModel::NetworkInterfaceModel(NetworkInterfaceTable* table, QObject* parent)
    : QAbstractListModel(parent), m_table(table)
{
    // The registration lets MacRole values travel in a QVariant under the name "MacAddress".
    qRegisterMetaType<MacAddress>("MacAddress");
}

int NetworkInterfaceModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Always at least one row, so an empty table still shows the placeholder.
    return qMax(1, m_rows.size());
}

QVariant NetworkInterfaceModel::data(const QModelIndex& index, int role) const
{
    // Checking against rowCount() keeps row 0 valid when only the placeholder exists.
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    if (m_rows.isEmpty()) {
        switch (role) {
        case Qt::DisplayRole:
            return tr("None");
        case MacRole:
            return QVariant::fromValue(MacAddress());
        case InterfaceIndexRole:
            return -1;
        default:
            return QVariant();
        }
    }
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.label;
    case MacRole:
        return QVariant::fromValue(row.mac);
    case InterfaceIndexRole:
        return row.index;
    default:
        return QVariant();
    }
}

QModelIndex NetworkInterfaceModel::refresh(const MacAddress& preferredMac)
{
    beginResetModel();
    m_rows.clear();
    int preferred = -1;
    m_table->enumerate();
    const QList<int> indexes = m_table->indexes();
    for (int index : indexes) {
        const std::optional<QString> label = m_table->label(index);
        // Interfaces without a label are skipped, so a row number need not equal the table index;
        // interfaceIndexAt() maps one to the other.
        if (!label)
            continue;
        Row row;
        row.label = *label;
        row.index = index;
        row.mac = m_table->mac(index);
        // A null preferred MAC never matches. When several rows share the MAC, the last one wins.
        if (!preferredMac.isNull() && row.mac == preferredMac)
            preferred = m_rows.size();
        m_rows.append(row);
    }
    endResetModel();
    // Without a match the returned index is invalid, and the caller keeps its own selection.
    return preferred >= 0 ? this->index(preferred) : QModelIndex();
}

int NetworkInterfaceModel::interfaceIndexAt(int row) const
{
    // With only the placeholder, m_rows is empty, so this returns -1, matching the placeholder's
    // InterfaceIndexRole.
    if (row < 0 || row >= m_rows.size())
        return -1;
    return m_rows.at(row).index;
}
