/*
 * Keeps the traced channels of the sheet's universe and fills each trace's series on a background
 * thread. add appends a trace without a series and calls read, which starts a thread that collects
 * the channel's values at its change times from the summary and the store's stream file, then
 * posts the series back to the GUI thread. A shared cancel flag and m_generation tie each thread
 * to one recording: stopReading cancels and joins every thread and bumps the generation, so late
 * results for an earlier recording are dropped. Changes to the list emit tracesChanged, and
 * messages reach the user through setStatus only when they differ.
 */
#include "traceset.h"

#include "channelsummary.h"
#include "recordingstore.h"
#include "streamformat.h"
#include "universechannelsheet.h"
#include "universenumbers.h"

#include <QAction>
#include <QFile>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>

// The value of the last sample at or before t, or 0 before the first: with times {0, 100, 300}, t
// = 200 returns the value stored at 100.
quint16 TraceSeries::valueAt(qint64 t) const
{
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    return it == times.begin() ? 0 : values[static_cast<size_t>(it - times.begin() - 1)];
}

TraceSet::TraceSet(UniverseChannelSheet* sheet, QObject* parent)
    : QObject(parent), m_sheet(sheet), m_toggle(new QAction(this)), m_pair(new QAction(this))
{
    m_toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_pair->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    // Ctrl+T trims elsewhere in the window: the grid takes it while it has the focus
    // (UniverseChannelSheet::addGridAction), so the actions' own shortcuts stay local.
    m_toggle->setShortcutContext(Qt::WidgetShortcut);
    m_pair->setShortcutContext(Qt::WidgetShortcut);
    connect(m_toggle, &QAction::triggered, this, [this] { toggleSelected(); });
    connect(m_pair, &QAction::triggered, this, [this] { tracePair(); });
    retranslate();
}

TraceSet::~TraceSet()
{
    stopReading();
}

void TraceSet::retranslate()
{
    m_toggle->setText(tr("Trace Selected Channels"));
    m_pair->setText(tr("Trace as 16-Bit Pair"));
}

void TraceSet::stopReading()
{
    *m_cancel = true;
    for (std::thread& reader : m_readers)
        reader.join();
    m_readers.clear();
    // A new flag so later readers do not start out cancelled; the generation bump makes deliveries
    // already queued by old readers be ignored.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    ++m_generation;
}

void TraceSet::setRecording(const RecordingStore* store, std::shared_ptr<const ChannelSummary> summary,
                            DmxProtocol protocol)
{
    // Readers are stopped before the store and summary they use are replaced.
    stopReading();
    m_store = store;
    m_summary = std::move(summary);
    m_protocol = protocol;
    // tracesChanged is emitted only when traces were actually cleared.
    const bool had = !m_traces.empty();
    m_traces.clear();
    setStatus(QString());
    if (had)
        emit tracesChanged();
}

QString TraceSet::name(const Trace& trace) const
{
    const QString universe = QString::number(UniverseNumbers::shownValue(trace.universe, m_protocol));
    // Channels are shown 1-based, and a pair shows both, so channels 2 and 3 read "3+4".
    const QString channels = trace.isPair() ? tr("%1+%2").arg(trace.channel + 1).arg(trace.fineChannel + 1)
                                            : QString::number(trace.channel + 1);
    return tr("U%1 ch %2").arg(universe, channels);
}

bool TraceSet::toggleSelected()
{
    const int universe = m_sheet->universe();
    if (universe < 0 || !m_store || !m_summary) {
        setStatus(tr("No recording's changes to trace yet."));
        return false;
    }
    std::vector<int> channels = m_sheet->selection().selected();
    // With nothing selected, the current channel is toggled alone.
    if (channels.empty())
        channels.push_back(m_sheet->selection().current());
    bool changed = false;
    for (int channel : channels) {
        // Only a single-channel trace of that channel toggles off; a pair that contains the
        // channel is left alone.
        const auto found = std::find_if(m_traces.begin(), m_traces.end(), [&](const Trace& t) {
            return t.universe == universe && t.channel == channel && !t.isPair();
        });
        if (found != m_traces.end()) {
            m_traces.erase(found);
            changed = true;
        } else if (!add(static_cast<UniverseIndex>(universe), channel, -1)) {
            // Stops at the first channel add refuses, which has already set the status; changes
            // made before it are kept and announced.
            break;
        } else {
            changed = true;
        }
    }
    if (changed)
        emit tracesChanged();
    return changed;
}

bool TraceSet::tracePair()
{
    const std::vector<int> channels = m_sheet->selection().selected();
    const int universe = m_sheet->universe();
    if (universe < 0 || !m_store || !m_summary) {
        setStatus(tr("No recording's changes to trace yet."));
        return false;
    }
    if (channels.size() != 2) {
        setStatus(tr("Select a coarse and a fine channel for a 16-bit trace."));
        return false;
    }
    // The selection's order decides the roles: the first channel is the coarse one, the second the
    // fine one.
    if (!add(static_cast<UniverseIndex>(universe), channels[0], channels[1]))
        return false;
    emit tracesChanged();
    return true;
}

void TraceSet::remove(int index)
{
    if (index < 0 || index >= static_cast<int>(m_traces.size()))
        return;
    m_traces.erase(m_traces.begin() + index);
    setStatus(QString());
    emit tracesChanged();
}

int TraceSet::freeColour() const
{
    // The lowest colour slot no trace uses; add calls this only with fewer than kMaxTraces traces,
    // so a free slot exists then.
    for (int c = 0; c < kMaxTraces; ++c) {
        if (std::none_of(m_traces.begin(), m_traces.end(), [c](const Trace& t) { return t.colour == c; }))
            return c;
    }
    return 0;
}

bool TraceSet::add(UniverseIndex universe, int channel, int fineChannel)
{
    if (static_cast<int>(m_traces.size()) >= kMaxTraces) {
        setStatus(tr("At most %1 traces; remove one from the legend first.").arg(kMaxTraces));
        return false;
    }
    Trace trace;
    trace.universe = universe;
    trace.channel = channel;
    trace.fineChannel = fineChannel;
    trace.colour = freeColour();
    m_traces.push_back(trace);
    setStatus(QString());
    // The trace is appended without a series; read copies its fields by value, so later growth of
    // the vector cannot affect the reader.
    read(m_traces.back());
    return true;
}

void TraceSet::read(Trace& trace)
{
    // Finished readers still hold their stacks until joined; they are quick, so a long
    // session of toggling joins them now and then.
    if (m_readers.size() >= 4 * kMaxTraces) {
        // Joining here waits for any reader still running.
        for (std::thread& reader : m_readers)
            reader.join();
        m_readers.clear();
    }
    // Each member the thread needs is copied first, so the reader never touches the set's state
    // off the GUI thread except through the queued delivery.
    const RecordingStore* store = m_store;
    const std::shared_ptr<const ChannelSummary> summary = m_summary;
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    const quint64 generation = m_generation;
    const UniverseIndex universe = trace.universe;
    const int channel = trace.channel;
    const int fine = trace.fineChannel;
    m_readers.emplace_back([this, store, summary, cancel, generation, universe, channel, fine] {
        // Only the records at which the channels changed: the summary knows their times,
        // the store's index their places in the stream file.
        std::vector<qint64> times =
            summary->changeTimes(universe, channel, 0, std::numeric_limits<qint64>::max());
        if (fine >= 0) {
            const std::vector<qint64> more =
                summary->changeTimes(universe, fine, 0, std::numeric_limits<qint64>::max());
            std::vector<qint64> both;
            // set_union needs both lists sorted and gives one sorted list, with a time both
            // channels changed at kept once.
            std::set_union(times.begin(), times.end(), more.begin(), more.end(), std::back_inserter(both));
            times.swap(both);
        }
        auto series = std::make_shared<TraceSeries>();
        // A sample of 0 at time 0 means valueAt and columns always find a value, even when no
        // record can be read.
        series->times.push_back(0);
        series->values.push_back(0);
        const UniverseStream* stream = store->stream(universe);
        QFile file(store->filePath(universe));
        if (stream && file.open(QIODevice::ReadOnly)) {
            std::array<quint8, kDmxChannels> values{};
            for (qint64 t : times) {
                // A cancelled reader returns without delivering anything.
                if (*cancel)
                    return;
                const std::optional<StreamFormat::IndexEntry> entry = store->findEntry(universe, t);
                // Times without an index entry at exactly that time, or whose seek fails, are
                // skipped.
                if (!entry || entry->first != t || !file.seek(entry->second))
                    continue;
                const QByteArray line = file.readLine(2 * kDmxChannels + 2);
                // Cleared per record so channels a short line leaves out read as 0 instead of
                // keeping the previous record's values.
                values.fill(0);
                StreamFormat::decodeHex(line.constData(), line.size(), values.data(), kDmxChannels);
                // A pair combines coarse and fine as coarse * 256 + fine: coarse 1 and fine 44
                // give 300.
                const quint16 value = fine >= 0
                                          ? quint16(values[size_t(channel)] * 256 + values[size_t(fine)])
                                          : values[size_t(channel)];
                // A record at time 0 replaces the seeded sample; later records add a sample only
                // when the value differs, so the series holds just the steps.
                if (t == 0)
                    series->values.front() = value;
                else if (value != series->values.back()) {
                    series->times.push_back(t);
                    series->values.push_back(value);
                }
            }
        }
        // Delivered on the GUI thread; dropped with the set or when the recording changed.
        QMetaObject::invokeMethod(
            this,
            [this, generation, universe, channel, fine, series] {
                // A result from before the last stopReading is dropped.
                if (generation != m_generation)
                    return;
                for (Trace& t : m_traces) {
                    // Fills every matching trace still without a series; a trace removed meanwhile
                    // gets nothing.
                    if (t.universe == universe && t.channel == channel && t.fineChannel == fine && !t.series)
                        t.series = series;
                }
                emit tracesChanged();
            },
            Qt::QueuedConnection);
    });
}

void TraceSet::setStatus(const QString& status)
{
    // Equal messages are not re-emitted, so repeated clears cost nothing.
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(status);
}
