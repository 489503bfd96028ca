#include "interfacestateproxymodel.h"

#include "networkinterfacemodel.h"
#include "networkinterfaces.h"

InterfaceStateProxyModel::InterfaceStateProxyModel(QObject* parent)
    : QIdentityProxyModel(parent), m_query([](int index) { return isInterfaceConnected(index); })
{
}

void InterfaceStateProxyModel::setConnectionQuery(ConnectionQuery query)
{
    m_query = std::move(query);
    readStates();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

void InterfaceStateProxyModel::setSourceModel(QAbstractItemModel* source)
{
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    // Connected before the base's own handling, so the states are current when the
    // views hear of the reset.
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_connected.clear(); });
        connect(source, &QAbstractItemModel::modelReset, this, &InterfaceStateProxyModel::readStates);
        connect(source, &QAbstractItemModel::rowsInserted, this, &InterfaceStateProxyModel::readStates);
    }
    QIdentityProxyModel::setSourceModel(source);
    readStates();
}

void InterfaceStateProxyModel::readStates()
{
    m_connected.clear();
    if (!sourceModel() || !m_query)
        return;
    for (int row = 0; row < sourceModel()->rowCount(); ++row) {
        const int interfaceIndex =
            sourceModel()->index(row, 0).data(NetworkInterfaceModel::InterfaceIndexRole).toInt();
        if (interfaceIndex >= 0)
            m_connected.insert(interfaceIndex, m_query(interfaceIndex));
    }
}

bool InterfaceStateProxyModel::isConnected(int row) const
{
    const int interfaceIndex = index(row, 0).data(NetworkInterfaceModel::InterfaceIndexRole).toInt();
    return m_connected.value(interfaceIndex, false);
}

QVariant InterfaceStateProxyModel::data(const QModelIndex& proxyIndex, int role) const
{
    const QVariant value = QIdentityProxyModel::data(proxyIndex, role);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return value;
    const int interfaceIndex =
        QIdentityProxyModel::data(proxyIndex, NetworkInterfaceModel::InterfaceIndexRole).toInt();
    if (interfaceIndex < 0 || m_connected.value(interfaceIndex, true))
        return value;
    const QString label = role == Qt::DisplayRole
                              ? value.toString()
                              : QIdentityProxyModel::data(proxyIndex, Qt::DisplayRole).toString();
    return tr("%1 (not connected)").arg(label);
}
