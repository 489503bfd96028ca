#pragma once

#include "dmxtypes.h"
#include "universenumbers.h"

#include <QWidget>

#include <optional>

class KorrinToolButton;
class NetworkInterfaceModel;
class NetworkOutput;
class QComboBox;
class QLabel;
class QLineEdit;

// The timeline page's "Play to network" button and, beside it, the button whose popover
// chooses the protocol, the interface and the universe mapping. Every edit goes to the
// output at once; a map that does not read or does not fit the recording is marked and
// leaves the last good one in force. While the output sends, the button is filled in
// the accent colour and a label beside it says what goes where. GUI thread only.
class NetworkOutputControls : public QWidget
{
    Q_OBJECT

public:
    // output and interfaces are not owned and must outlive the controls.
    NetworkOutputControls(NetworkOutput* output, NetworkInterfaceModel* interfaces,
                          QWidget* parent = nullptr);

    // A recording is shown: back to the defaults (its protocol, the preferred interface,
    // no mapping). universes are the recorded ones; preferredMac is the preferences'
    // interface, 0 for none.
    void resetFor(DmxProtocol recorded, const bitvector& universes, quint64 preferredMac);

    QLineEdit* mapEdit() const { return m_map; }
    QLabel* messageLabel() const { return m_message; }
    KorrinToolButton* settingsButton() const { return m_settingsButton; }
    KorrinToolButton* toggleButton() const { return m_toggleButton; }
    // "Sending sACN on eth0" while the output is on; hidden otherwise.
    QLabel* sendingLabel() const { return m_sending; }

    void showSettings();

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();
    // The typed map, showing its message; no value when it does not read.
    std::optional<UniverseNumbers::UniverseMap> readMap();
    void showState();
    void showSending();
    void retranslate();

    NetworkOutput* m_output;
    NetworkInterfaceModel* m_interfaces;
    DmxProtocol m_recorded = DmxProtocol::ArtNet;
    bitvector m_universes;
    KorrinToolButton* m_toggleButton;
    KorrinToolButton* m_settingsButton;
    QWidget* m_panel; // the popover's content
    QLabel* m_protocolLabel;
    QComboBox* m_protocol;
    QLabel* m_interfaceLabel;
    QComboBox* m_interface;
    QLabel* m_mapLabel;
    QLineEdit* m_map;
    QLabel* m_message;
    QLabel* m_sending;
};
