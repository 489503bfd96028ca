/*
 * Compares each snapshot with what was last seen per universe and reports only changes. One case
 * is a universe going from at most one active sender to several. The other is its summed count of
 * skipped sequence numbers rising while it was not already losing. Each universe's state sits in
 * m_seen, created at zero the first time the universe appears.
 */
#include "networkwatch.h"

#include "universenumbers.h"

QStringList NetworkWatch::update(const NetworkStatistics::Snapshot& statistics)
{
    QStringList warnings;
    for (const NetworkStatistics::Universe& u : statistics.universes) {
        Seen& seen = m_seen[u.index];
        const QString universe = UniverseNumbers::shownNumber(u.index, m_protocol);
        const int sources = u.activeSenders();
        if (sources > 1 && seen.sources <= 1)
            warnings << tr("Universe %1 has %2 sources.").arg(universe).arg(sources);
        seen.sources = sources;

        quint64 lost = 0;
        for (const NetworkStatistics::Sender& s : u.senders)
            lost += s.skipped;
        if (lost > seen.lost) {
            if (!seen.losing)
                warnings << tr("Universe %1 is losing packets (%2 lost so far).").arg(universe).arg(lost);
            seen.losing = true;
            seen.lastLossNs = statistics.takenNs;
        } else if (seen.losing && statistics.takenNs - seen.lastLossNs >= kQuietNs) {
            seen.losing = false;
        }
        seen.lost = lost;
    }
    return warnings;
}
