#pragma once

#include "ipv4endpoint.h"

#include <QAbstractListModel>
#include <QVector>

class NetworkInterfaceTable;

// The interfaces as a one-column list for choosing one. With no interface it shows a
// single "None" row whose index is -1. A choice is recorded through the row's
// interface index (InterfaceIndexRole); the MAC is what the preferences keep.
// GUI thread only.
class NetworkInterfaceModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        MacRole = Qt::UserRole + 1,            // MacAddress
        InterfaceIndexRole = Qt::UserRole + 2, // int
    };

    // Reads the process-wide table unless given another.
    explicit NetworkInterfaceModel(QObject* parent = nullptr);
    explicit NetworkInterfaceModel(NetworkInterfaceTable* table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Rebuilds the rows from the table (listing it first if nothing did) in
    // ascending index order; returns the last row whose MAC equals preferredMac, or
    // an invalid index (always for an all-zero MAC, which means no preference).
    QModelIndex refresh(const MacAddress& preferredMac);

    // Interface index of a row; -1 for the "None" row or a row out of range.
    int interfaceIndexAt(int row) const;

private:
    struct Row
    {
        QString label;
        int index = -1;
        MacAddress mac;
    };

    NetworkInterfaceTable* m_table;
    QVector<Row> m_rows;
};
