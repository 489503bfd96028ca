#include "networkoutputcontrols.h"

#include "korrintoolbutton.h"
#include "networkinterfacemodel.h"
#include "networkoutput.h"
#include "popoverwidget.h"
#include "styleclasses.h"
#include "universenumbers.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

NetworkOutputControls::NetworkOutputControls(NetworkOutput* output, NetworkInterfaceModel* interfaces,
                                             QWidget* parent)
    : QWidget(parent), m_output(output), m_interfaces(interfaces), m_universes(kUniverseCount),
      m_toggleButton(new KorrinToolButton(this)), m_settingsButton(new KorrinToolButton(this)),
      m_panel(new QWidget(this)), m_protocolLabel(new QLabel), m_protocol(new QComboBox),
      m_interfaceLabel(new QLabel), m_interface(new QComboBox), m_mapLabel(new QLabel), m_map(new QLineEdit),
      m_message(new QLabel), m_sending(new QLabel(this))
{
    m_toggleButton->setDefaultAction(output->playToNetworkAction());
    m_toggleButton->setAutoRaise(true);
    m_toggleButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_settingsButton, &QToolButton::clicked, this, &NetworkOutputControls::showSettings);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sending->hide();
    row->addWidget(m_sending);
    row->addSpacing(6);
    row->addWidget(m_toggleButton);
    row->addWidget(m_settingsButton);

    m_protocol->addItem(QString(), QVariant::fromValue(DmxProtocol::ArtNet));
    m_protocol->addItem(QString(), QVariant::fromValue(DmxProtocol::Sacn));
    m_interface->setModel(interfaces);
    m_protocolLabel->setBuddy(m_protocol);
    m_interfaceLabel->setBuddy(m_interface);
    m_mapLabel->setBuddy(m_map);
    m_message->setWordWrap(true);
    auto* form = new QFormLayout(m_panel);
    form->addRow(m_protocolLabel, m_protocol);
    form->addRow(m_interfaceLabel, m_interface);
    form->addRow(m_mapLabel, m_map);
    form->addRow(m_message);
    m_panel->hide();

    connect(m_protocol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &NetworkOutputControls::apply);
    connect(m_interface, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &NetworkOutputControls::apply);
    connect(m_map, &QLineEdit::textEdited, this, &NetworkOutputControls::apply);
    connect(output, &NetworkOutput::stateChanged, this, &NetworkOutputControls::showState);
    retranslate();
}

void NetworkOutputControls::resetFor(DmxProtocol recorded, const bitvector& universes, quint64 preferredMac)
{
    // The random source has no protocol of its own; its indexes read as Art-Net's.
    m_recorded = recorded == DmxProtocol::Sacn ? DmxProtocol::Sacn : DmxProtocol::ArtNet;
    m_universes = universes;
    const QSignalBlocker protocolBlocker(m_protocol);
    const QSignalBlocker interfaceBlocker(m_interface);
    m_protocol->setCurrentIndex(m_protocol->findData(QVariant::fromValue(m_recorded)));
    const QModelIndex preferred = m_interfaces->refresh(MacAddress::fromUInt64(preferredMac));
    m_interface->setCurrentIndex(preferred.isValid() ? preferred.row() : 0);
    m_map->clear();
    apply();
}

void NetworkOutputControls::apply()
{
    NetworkOutput::Settings settings;
    settings.protocol = m_protocol->currentData().value<DmxProtocol>();
    settings.interfaceIndex = m_interfaces->interfaceIndexAt(m_interface->currentIndex());
    const std::optional<UniverseNumbers::UniverseMap> map = readMap();
    settings.map = map ? *map : m_output->settings().map;
    m_output->setSettings(settings);
    if (map)
        showState();
    else
        showSending();
}

std::optional<UniverseNumbers::UniverseMap> NetworkOutputControls::readMap()
{
    QString error;
    const DmxProtocol sent = m_protocol->currentData().value<DmxProtocol>();
    const std::optional<UniverseNumbers::UniverseMap> map =
        UniverseNumbers::parseMap(m_map->text(), m_recorded, sent, &error);
    const bool fits = map && UniverseNumbers::sendingNumbers(*map, m_universes, m_recorded, sent, &error);
    m_message->setText(fits ? QString() : error);
    m_map->setAccessibleDescription(m_message->text());
    return fits ? map : std::nullopt;
}

void NetworkOutputControls::showState()
{
    if (!m_output->lastError().isEmpty())
        m_message->setText(m_output->lastError());
    showSending();
}

void NetworkOutputControls::showSending()
{
    const bool on = m_output->isOn();
    // The accent fill comes from the style's class for accent buttons.
    const QString name = on ? styleClassName(StyleClass::ModalAccentButton) : QString();
    if (m_toggleButton->objectName() != name) {
        m_toggleButton->setObjectName(name);
        m_toggleButton->update();
    }
    m_sending->setText(on ? tr("Sending %1 on %2").arg(m_protocol->currentText(), m_interface->currentText())
                          : QString());
    m_sending->setAccessibleName(m_sending->text());
    m_sending->setVisible(on);
}

void NetworkOutputControls::showSettings()
{
    showPopover(m_panel, m_settingsButton, m_settingsButton->rect(), Qt::BottomEdge);
}

void NetworkOutputControls::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void NetworkOutputControls::retranslate()
{
    m_settingsButton->setText(tr("Output…"));
    m_settingsButton->setToolTip(tr("Choose the protocol, interface and universes to play to"));
    m_settingsButton->setAccessibleName(tr("Network output settings"));
    m_toggleButton->setAccessibleName(tr("Play to network"));
    m_protocolLabel->setText(tr("Protocol"));
    m_protocol->setItemText(0, tr("Art-Net"));
    m_protocol->setItemText(1, tr("sACN"));
    m_protocol->setAccessibleName(tr("Protocol"));
    m_interfaceLabel->setText(tr("Interface"));
    m_interface->setAccessibleName(tr("Interface"));
    m_mapLabel->setText(tr("Universes"));
    m_map->setPlaceholderText(tr("1=5, 2=6"));
    m_map->setAccessibleName(tr("Universe mapping"));
    m_map->setToolTip(tr("Send recorded universe 1 as universe 5 and 2 as 6; others keep their number"));
    m_message->setAccessibleName(tr("Network output message"));
    // The map's message is in the language it was made in: made again, without
    // touching the output.
    if (readMap())
        showState();
}
