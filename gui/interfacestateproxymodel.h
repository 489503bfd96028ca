#pragma once

#include <QHash>
#include <QIdentityProxyModel>

#include <functional>

// Shows the interfaces of a NetworkInterfaceModel with their state: an interface that is
// not connected keeps its row (it can still be chosen) and says so in its text. States
// are read when the source resets, not on every repaint, since each read lists the
// adapters again. GUI thread only.
class InterfaceStateProxyModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    // Answers whether the interface with that index is connected.
    using ConnectionQuery = std::function<bool(int interfaceIndex)>;

    // Asks the process-wide interface table unless given another query.
    explicit InterfaceStateProxyModel(QObject* parent = nullptr);
    void setConnectionQuery(ConnectionQuery query);

    void setSourceModel(QAbstractItemModel* source) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool isConnected(int row) const;

private:
    void readStates();

    ConnectionQuery m_query;
    QHash<int, bool> m_connected; // by interface index
};
