#pragma once

#include "dmxsource.h"

class ArtNetNode;

// Frames from the process-wide Art-Net node: one handler per listened Port-Address.
class ArtNetSource : public AbstractDmxSource
{
    Q_OBJECT
public:
    // A node other than the process-wide one serves tests.
    explicit ArtNetSource(DmxSink* sink, ArtNetNode* node = nullptr, QObject* parent = nullptr);
    ~ArtNetSource() override;

protected:
    void configure(int interfaceIndex, const bitvector& listenedUniverses) override;
    bool startProtocol() override;
    QString protocolStartError() const override;
    QString protocolStartWarning() const override;
    void stopProtocol() override;
    bool poll() override;
    bool waitForData(int timeoutMs) override;

private:
    ArtNetNode* m_node;
    int m_interfaceIndex = -1;
    bitvector m_listened;
};
