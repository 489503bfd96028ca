#pragma once

#include "dmxtypes.h"
#include "translatablewidget.h"

class QLabel;
class UniverseBlobWidget;

// One recorded universe on the recording page: its name and a blob that pulses while
// data arrives for it. GUI thread only.
class UniverseActivityWidget : public TranslatableWidget<QWidget>
{
    Q_OBJECT
public:
    // Large tiles for a few universes; compact ones so that sixteen fit on one page.
    enum class Size
    {
        Large,
        Compact,
    };

    // The universe is named as protocol numbers it.
    UniverseActivityWidget(DmxProtocol protocol, int universe, Size size = Size::Large,
                           QWidget* parent = nullptr);

    int universe() const { return m_universe; }
    UniverseBlobWidget* blob() const { return m_blob; }
    QLabel* label() const { return m_label; }
    // The rate and source count heard, below the name.
    QLabel* networkLabel() const { return m_networkLabel; }
    bool needsAttention() const { return m_attention; }

    // Data arrived for the universe.
    void dataReceived();
    // What the network statistics say of the universe; attention marks more than one
    // source or lost packets.
    void setNetworkSummary(const QString& text, bool attention);

protected:
    void paintEvent(QPaintEvent* event) override;
    void retranslate() override;

private:
    const DmxProtocol m_protocol;
    const int m_universe;
    UniverseBlobWidget* m_blob;
    QLabel* m_label;
    QLabel* m_networkLabel;
    bool m_attention = false;
};
