#include "networkdetailspanel.h"

#include "networkreportmodel.h"
#include "networkreporttable.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QTableView* makeView(NetworkReportModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setTabKeyNavigation(false);
    view->setFocusPolicy(Qt::StrongFocus);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);
    return view;
}
} // namespace

NetworkDetailsPanel::NetworkDetailsPanel(QWidget* parent)
    : TranslatableWidget<QWidget>(parent), m_universes(new NetworkReportModel(this)),
      m_sources(new NetworkReportModel(this)), m_universesView(makeView(m_universes, this)),
      m_sourcesView(makeView(m_sources, this)), m_dropped(new QLabel(this))
{
    m_dropped->setWordWrap(true);
    m_dropped->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_universesView, 2);
    layout->addWidget(m_sourcesView, 3);
    layout->addWidget(m_dropped);
}

void NetworkDetailsPanel::setReport(const QJsonObject& network, DmxProtocol protocol)
{
    m_network = network;
    m_protocol = protocol;
    using Part = NetworkReportTable::Part;
    m_universes->setTable(NetworkReportTable::make(network, protocol, Part::Universes));
    m_sources->setTable(NetworkReportTable::make(network, protocol, Part::Sources));
    QStringList dropped;
    for (const QStringList& row : NetworkReportTable::make(network, protocol, Part::Dropped).rows)
        dropped << row.join(QStringLiteral(": "));
    m_dropped->setText(dropped.isEmpty() ? tr("No datagrams dropped.")
                                         : tr("Dropped: %1").arg(dropped.join(QStringLiteral(", "))));
}

void NetworkDetailsPanel::retranslate()
{
    setAccessibleName(tr("Network details"));
    m_universesView->setAccessibleName(tr("Universes heard"));
    m_sourcesView->setAccessibleName(tr("Sources heard"));
    m_dropped->setAccessibleName(tr("Datagrams dropped"));
    setReport(m_network, m_protocol);
}
