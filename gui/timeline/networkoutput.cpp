#include "networkoutput.h"

#include "playbacksender.h"
#include "sacnpacket.h"
#include "timecursor.h"
#include "universeframereader.h"
#include "universenumbers.h"

#include <QAction>
#include <QEvent>

namespace {

constexpr int kChannels = 512;

std::unique_ptr<DmxSender> realSender(DmxProtocol protocol)
{
    return makePlaybackSender(protocol, ArtNetSender::Destination::PolledNodes, Sacn::kDefaultPriority);
}

} // namespace

NetworkOutput::NetworkOutput(TimeCursor* cursor, QObject* parent)
    : NetworkOutput(cursor, &realSender, &monotonicMilliseconds, parent)
{
}

NetworkOutput::NetworkOutput(TimeCursor* cursor, SenderFactory factory, MillisecondClock clock,
                             QObject* parent)
    : QObject(parent), m_cursor(cursor), m_factory(std::move(factory)), m_clock(std::move(clock)),
      m_action(new QAction(this)), m_universes(kUniverseCount)
{
    m_action->setCheckable(true);
    m_action->setEnabled(false);
    connect(m_action, &QAction::toggled, this, &NetworkOutput::turn);
    connect(m_cursor, &TimeCursor::timeChanged, this, [this](std::chrono::milliseconds time) {
        if (isOn())
            sendFramesAt(time);
    });
    m_timer.setInterval(kServiceIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NetworkOutput::service);
    retranslate();
}

NetworkOutput::~NetworkOutput()
{
    stopSender();
}

void NetworkOutput::setRecording(UniverseFrameReader* reader, const bitvector& universes)
{
    m_action->setChecked(false);
    m_reader = reader;
    m_universes = reader ? universes : bitvector(kUniverseCount);
    m_action->setEnabled(reader != nullptr);
}

void NetworkOutput::setSettings(const Settings& settings)
{
    m_settings = settings;
    if (isOn()) {
        stopSender();
        if (!startSender())
            m_action->setChecked(false);
    }
}

qint64 NetworkOutput::sentNumber(UniverseIndex universe, const Settings& settings)
{
    const auto mapped = settings.map.find(universe);
    const std::optional<quint16> number = UniverseNumbers::sentNumber(
        mapped == settings.map.end() ? universe : mapped->second, settings.protocol);
    return number ? qint64(*number) : -1;
}

void NetworkOutput::turn(bool on)
{
    if (on == isOn())
        return;
    if (!on) {
        stopSender();
        emit stateChanged();
        return;
    }
    if (!startSender()) {
        // Unchecking re-enters turn(false), which finds the output already off.
        m_action->setChecked(false);
        emit stateChanged();
        return;
    }
    emit stateChanged();
}

bool NetworkOutput::startSender()
{
    m_lastError.clear();
    if (!m_reader)
        return false;
    std::unique_ptr<DmxSender> sender = m_factory(m_settings.protocol);
    if (!sender->start(m_settings.interfaceIndex)) {
        m_lastError = sender->lastError();
        return false;
    }
    m_sender = std::move(sender);
    m_current.clear();
    m_lastSentTime = -1;
    m_timer.start();
    sendFramesAt(m_cursor->time());
    return true;
}

void NetworkOutput::stopSender()
{
    m_timer.stop();
    if (m_sender)
        m_sender->stop();
    m_sender.reset();
    m_current.clear();
}

void NetworkOutput::sendFramesAt(std::chrono::milliseconds time)
{
    // The player and a drag may report the same position twice; it went out already.
    if (time.count() == m_lastSentTime)
        return;
    m_lastSentTime = time.count();
    QByteArray values(kChannels, '\0');
    for (int u = m_universes.findFirst(); u != bitvector::npos; u = m_universes.findNext(u)) {
        const qint64 number = sentNumber(UniverseIndex(u), m_settings);
        if (number < 0)
            continue;
        if (!m_reader->readFrame(quint16(u), time, reinterpret_cast<quint8*>(values.data()))) {
            // Nothing recorded yet at this time: receivers keep what they had.
            m_current.erase(UniverseIndex(u));
            continue;
        }
        Current& current = m_current[UniverseIndex(u)];
        current.number = quint16(number);
        current.values = values;
        send(current);
    }
}

void NetworkOutput::send(Current& current)
{
    current.sentAtMs = m_clock();
    if (!m_sender->sendDmx(current.number, reinterpret_cast<const quint8*>(current.values.constData()),
                           current.values.size()))
        m_lastError = m_sender->lastError();
}

void NetworkOutput::service()
{
    if (!m_sender)
        return;
    m_sender->service();
    const qint64 now = m_clock();
    for (auto& pair : m_current) {
        if (now - pair.second.sentAtMs >= kKeepAliveMs)
            send(pair.second);
    }
}

void NetworkOutput::retranslate()
{
    m_action->setText(tr("Play to network"));
    m_action->setToolTip(tr("Send the frames under the cursor onto the network"));
}
