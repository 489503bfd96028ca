#pragma once

#include "networkreporttable.h"

#include <QAbstractTableModel>

// One table of a recording's network report for the views: rows of text, numbers aligned
// to the right. A refresh of the same shape changes the cells without a reset, so the
// view keeps its selection and scroll position. GUI thread only.
class NetworkReportModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const NetworkReportTable& table);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    NetworkReportTable m_table;
};
