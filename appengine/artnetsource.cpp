/*
 * Connects an AbstractDmxSource to an Art-Net node. configure stores the interface and the
 * listened universes, and startProtocol registers one handler per listened Port-Address, each
 * feeding the base class's ring through pushFrame, before starting the node. stopProtocol stops
 * the node and resets those handlers and the statistics. poll lets the node deliver at most as
 * many frames as the ring has free slots.
 */
#include "artnetsource.h"

#include "artnetnode.h"

#include <QCoreApplication>

// A null node falls back to the process-wide instance.
ArtNetSource::ArtNetSource(DmxSink* sink, ArtNetNode* node, QObject* parent)
    : AbstractDmxSource(sink, parent), m_node(node ? node : &ArtNetNode::instance()),
      m_listened(kUniverseCount)
{
}

ArtNetSource::~ArtNetSource()
{
    // The joined protocol thread runs stopProtocol, so no handler capturing this outlives the
    // object.
    stop();
}

void ArtNetSource::configure(int interfaceIndex, const bitvector& listenedUniverses)
{
    m_interfaceIndex = interfaceIndex;
    m_listened = listenedUniverses;
}

// Protocol thread.
bool ArtNetSource::startProtocol()
{
    // Handlers are registered before start, so frames arriving at once already have a handler.
    for (int u = m_listened.findFirst(); u != bitvector::npos; u = m_listened.findNext(u)) {
        // Port-Addresses are 15 bits; anything above cannot arrive.
        if (u > 0x7FFF)
            break;
        m_node->setUniverseHandler(static_cast<quint16>(u),
                                   [this](quint16 portAddress, const quint8* values, quint32 count) {
                                       pushFrame(portAddress, values, count);
                                   });
    }
    m_node->setStatistics(networkStatistics());
    return m_node->start(m_interfaceIndex, ArtNet::kOemUnregistered, ArtNet::kEstaPrototype,
                         QCoreApplication::applicationName().toUtf8());
}

// Protocol thread.
QString ArtNetSource::protocolStartError() const
{
    return m_node->startError();
}

// Protocol thread.
QString ArtNetSource::protocolStartWarning() const
{
    return m_node->startWarning();
}

// Protocol thread.
void ArtNetSource::stopProtocol()
{
    m_node->stop();
    m_node->setStatistics(nullptr);
    for (int u = m_listened.findFirst(); u != bitvector::npos; u = m_listened.findNext(u)) {
        if (u > 0x7FFF)
            break;
        // An empty handler replaces each registered one; the same 0x7FFF cut-off resets exactly
        // the Port-Addresses that were registered.
        m_node->setUniverseHandler(static_cast<quint16>(u), ArtNetUniverseHandler());
    }
}

// Protocol thread.
bool ArtNetSource::poll()
{
    // Frames the ring has no room for wait in the socket instead of being dropped.
    return m_node->poll(static_cast<int>(kRingSize - queuedCount()));
}

// Protocol thread.
bool ArtNetSource::waitForData(int timeoutMs)
{
    return m_node->waitForData(timeoutMs);
}
