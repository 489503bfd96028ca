/*
 * Moves a TimeCursor between the channel changes in a ChannelSummary. The cursor counts
 * milliseconds, while the summary counts nanoseconds. step uses the sheet's selected channels, or
 * all channels when none are selected, and asks the summary for the next or previous change. It
 * moves the cursor to that change's millisecond and marks every channel that changed within it.
 * When nothing moves, the reason goes into a status that any cursor move clears.
 */
#include "changenavigator.h"

#include "channelsummary.h"
#include "channelsummaryloader.h"
#include "timecursor.h"
#include "universechannelsheet.h"

#include <QAction>

#include <numeric>

namespace {
constexpr qint64 kNsPerMs = 1000000;
}

ChangeNavigator::ChangeNavigator(TimeCursor* cursor, UniverseChannelSheet* sheet,
                                 const ChannelSummaryLoader* summary, QObject* parent)
    : QObject(parent), m_cursor(cursor), m_sheet(sheet), m_summary(summary), m_next(new QAction(this)),
      m_previous(new QAction(this))
{
    m_next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    m_previous->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    connect(m_next, &QAction::triggered, this, [this] { step(Direction::Next); });
    connect(m_previous, &QAction::triggered, this, [this] { step(Direction::Previous); });
    // A status about one position is stale once the cursor moves elsewhere.
    connect(m_cursor, &TimeCursor::timeChanged, this, [this] { setStatus(QString()); });
    retranslate();
}

void ChangeNavigator::retranslate()
{
    m_next->setText(tr("Next Change"));
    m_previous->setText(tr("Previous Change"));
}

bool ChangeNavigator::step(Direction direction)
{
    const ChannelSummary* summary = m_summary->summary();
    const int universe = m_sheet->universe();
    // A negative universe means none is shown; returns without a status.
    if (universe < 0)
        return false;
    if (!summary) {
        setStatus(tr("The recording's changes are still being read."));
        return false;
    }
    std::vector<int> channels = m_sheet->selection().selected();
    if (channels.empty()) {
        channels.resize(UniverseChannelSheet::kChannels);
        std::iota(channels.begin(), channels.end(), 0);
    }
    const auto u = static_cast<UniverseIndex>(universe);
    // The cursor's millisecond shows every record inside it, so the next change is one after it.
    const qint64 ms = m_cursor->time().count();
    const std::optional<qint64> found = direction == Direction::Next
                                            ? summary->nextChange(u, channels, (ms + 1) * kNsPerMs)
                                            : summary->previousChange(u, channels, ms * kNsPerMs);
    if (!found) {
        setStatus(direction == Direction::Next ? tr("No later change") : tr("No earlier change"));
        return false;
    }
    // Truncates to whole milliseconds: a change at 12 345 678 ns puts the cursor at 12 ms.
    const qint64 targetMs = *found / kNsPerMs;
    m_cursor->setTime(std::chrono::milliseconds(targetMs));
    std::vector<int> changed;
    // Marks every channel of the universe that changed in the target millisecond, not only the
    // searched ones.
    for (int c = 0; c < UniverseChannelSheet::kChannels; ++c)
        if (summary->changedWithin(u, c, targetMs * kNsPerMs, (targetMs + 1) * kNsPerMs))
            changed.push_back(c);
    m_sheet->setChangeMarks(changed);
    return true;
}

void ChangeNavigator::setStatus(const QString& status)
{
    // A repeated status emits nothing.
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(status);
}
