#pragma once

#include "dmxtypes.h"
#include "translatablewidget.h"

#include <QJsonObject>

class NetworkReportModel;
class QLabel;
class QTableView;

// What the capture hears on the network, as tables: per universe the frames, rates, gap
// and sources; every source with its address, priority, packets, sequence errors and lost
// packets; the datagrams dropped by reason. Read only; the tables take keyboard focus.
// GUI thread only.
class NetworkDetailsPanel : public TranslatableWidget<QWidget>
{
    Q_OBJECT
public:
    explicit NetworkDetailsPanel(QWidget* parent = nullptr);

    void setReport(const QJsonObject& network, DmxProtocol protocol);

    QTableView* universesView() const { return m_universesView; }
    QTableView* sourcesView() const { return m_sourcesView; }
    QLabel* droppedLabel() const { return m_dropped; }

protected:
    void retranslate() override;

private:
    NetworkReportModel* m_universes;
    NetworkReportModel* m_sources;
    QTableView* m_universesView;
    QTableView* m_sourcesView;
    QLabel* m_dropped;
    QJsonObject m_network;
    DmxProtocol m_protocol = DmxProtocol::None;
};
