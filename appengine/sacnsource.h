#pragma once

#include "dmxsource.h"

class SacnReceiver;

// Frames from the process-wide sACN receiver: universe index + 1 is the universe number.
class SacnSource : public AbstractDmxSource
{
    Q_OBJECT
public:
    // A receiver other than the process-wide one serves tests.
    explicit SacnSource(DmxSink* sink, SacnReceiver* receiver = nullptr, QObject* parent = nullptr);
    ~SacnSource() override;

protected:
    void configure(int interfaceIndex, const bitvector& listenedUniverses) override;
    bool startProtocol() override;
    void stopProtocol() override;
    bool poll() override;
    bool waitForData(int timeoutMs) override;

private:
    SacnReceiver* m_receiver;
    int m_interfaceIndex = -1;
    bitvector m_listened;
};
