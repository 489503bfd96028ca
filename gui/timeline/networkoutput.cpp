#include "networkoutput.h"

#include "playbacksender.h"
#include "sacnpacket.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "trimregion.h"
#include "universenumbers.h"

#include <QAction>

using std::chrono::milliseconds;

namespace {

constexpr qint64 kNsPerMs = 1000000;

std::unique_ptr<DmxSender> realSender(DmxProtocol protocol)
{
    return makePlaybackSender(protocol, ArtNetSender::Destination::PolledNodes, Sacn::kDefaultPriority);
}

} // namespace

NetworkOutput::NetworkOutput(TimeCursor* cursor, TimelinePlayer* player, QObject* parent)
    : NetworkOutput(cursor, player, &realSender, parent)
{
}

NetworkOutput::NetworkOutput(TimeCursor* cursor, TimelinePlayer* player, SenderFactory factory,
                             QObject* parent)
    : QObject(parent), m_cursor(cursor), m_player(player), m_factory(std::move(factory)),
      m_action(new QAction(this)), m_universes(kUniverseCount)
{
    m_action->setCheckable(true);
    m_action->setEnabled(false);
    connect(m_action, &QAction::toggled, this, &NetworkOutput::turn);
    connect(m_cursor, &TimeCursor::timeChanged, this, &NetworkOutput::cursorMoved);
    if (m_player) {
        connect(m_player, &TimelinePlayer::playingChanged, this, &NetworkOutput::playingChanged);
        connect(m_player, &TimelinePlayer::rateTextChanged, this, [this] {
            if (m_sender && m_playing)
                m_sender->setRate(double(m_player->rate()));
        });
    }
    retranslate();
}

NetworkOutput::~NetworkOutput()
{
    stopSender();
}

void NetworkOutput::setRecording(SourceFactory source, const bitvector& universes, DmxProtocol recorded)
{
    m_action->setChecked(false);
    stopSender();
    m_source = std::move(source);
    m_universes = m_source ? universes : bitvector(kUniverseCount);
    m_recorded = recorded;
    m_action->setEnabled(bool(m_source));
}

void NetworkOutput::setSettings(const Settings& settings)
{
    m_settings = settings;
    if (isOn()) {
        stopSender();
        if (!startSender()) {
            m_action->setChecked(false);
            emit stateChanged();
        }
    }
}

QString NetworkOutput::lastError() const
{
    if (m_lastError.isEmpty() && m_sender)
        return m_sender->lastError();
    return m_lastError;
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
    if (!m_source)
        return false;
    const std::optional<std::map<UniverseIndex, quint16>> numbers = UniverseNumbers::sendingNumbers(
        m_settings.map, m_universes, m_recorded, m_settings.protocol, &m_lastError);
    if (!numbers)
        return false;
    std::unique_ptr<DmxSender> sender = m_factory(m_settings.protocol);
    if (!sender->start(m_settings.interfaceIndex)) {
        m_lastError = sender->lastError();
        return false;
    }
    m_sender = std::make_unique<PlaybackSender>(m_source(), std::move(sender), *numbers);
    m_playing = false;
    if (m_player && m_player->isPlaying())
        play(m_cursor->time());
    else
        m_sender->show(m_cursor->time().count() * kNsPerMs);
    return true;
}

void NetworkOutput::stopSender()
{
    m_sender.reset();
    m_playing = false;
}

void NetworkOutput::play(milliseconds from)
{
    // The region's last millisecond runs to its end, as the frame shown there does.
    const qint64 toNs = m_player->region()->end().count() * kNsPerMs + kNsPerMs - 1;
    m_sender->play(from.count() * kNsPerMs, toNs, double(m_player->rate()));
    m_playing = true;
}

void NetworkOutput::cursorMoved(milliseconds time)
{
    if (!m_sender)
        return;
    const TimelinePlayer::CursorMove move =
        m_player ? m_player->cursorMove() : TimelinePlayer::CursorMove::Other;
    switch (move) {
    case TimelinePlayer::CursorMove::Step:
        // The sender keeps its own schedule.
        return;
    case TimelinePlayer::CursorMove::Return:
        // Playback ends: the sender plays on to the region's end if it has not yet got
        // there, and the look stays; the start does not go out.
        m_playing = false;
        return;
    case TimelinePlayer::CursorMove::Other:
        break;
    }
    if (m_playing)
        play(time); // a jump or a drag while playing: on from there
    else
        m_sender->show(time.count() * kNsPerMs);
}

void NetworkOutput::playingChanged(bool playing)
{
    if (!m_sender)
        return;
    if (playing) {
        play(m_cursor->time());
    } else if (m_playing) {
        // Paused, stopped or Escape: the look reached stays.
        m_sender->hold();
        m_playing = false;
    }
}

void NetworkOutput::retranslate()
{
    m_action->setText(tr("Play to network"));
    m_action->setToolTip(tr("Send the frames under the cursor onto the network"));
}
