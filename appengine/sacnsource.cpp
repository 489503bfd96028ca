#include "sacnsource.h"

#include "sacnreceiver.h"

#include <QCoreApplication>

namespace {
// sACN universe numbers run from 1 to 63999.
constexpr int kLastSacnIndex = 63998;
} // namespace

SacnSource::SacnSource(DmxSink* sink, SacnReceiver* receiver, QObject* parent)
    : AbstractDmxSource(sink, parent), m_receiver(receiver ? receiver : &SacnReceiver::instance()),
      m_listened(kUniverseCount)
{
}

SacnSource::~SacnSource()
{
    stop();
}

void SacnSource::configure(int interfaceIndex, const bitvector& listenedUniverses)
{
    m_interfaceIndex = interfaceIndex;
    m_listened = listenedUniverses;
}

// Protocol thread.
bool SacnSource::startProtocol()
{
    for (int u = m_listened.findFirst(); u != bitvector::npos && u <= kLastSacnIndex;
         u = m_listened.findNext(u)) {
        m_receiver->setUniverseHandler(static_cast<quint16>(u + 1),
                                       [this](quint32 universe, const quint8* values, quint32 count) {
                                           pushFrame(universe - 1, values, count);
                                       });
    }
    m_receiver->setStatistics(networkStatistics());
    return m_receiver->start(m_interfaceIndex, Sacn::Cid{}, QCoreApplication::applicationName().toUtf8());
}

// Protocol thread.
void SacnSource::stopProtocol()
{
    m_receiver->stop();
    m_receiver->setStatistics(nullptr);
    for (int u = m_listened.findFirst(); u != bitvector::npos && u <= kLastSacnIndex;
         u = m_listened.findNext(u))
        m_receiver->setUniverseHandler(static_cast<quint16>(u + 1), SacnUniverseHandler());
}

// Protocol thread.
bool SacnSource::poll()
{
    // Frames the ring has no room for wait in the socket instead of being dropped.
    return m_receiver->poll(static_cast<int>(kRingSize - queuedCount()));
}

// Protocol thread.
bool SacnSource::waitForData(int timeoutMs)
{
    return m_receiver->waitForData(timeoutMs);
}
