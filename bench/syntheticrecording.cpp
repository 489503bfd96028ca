/*
 * Builds recordings without a capture: begin() starts a sourceless recording and opens its store,
 * write() feeds it repeatable frames universe by universe, and writeFile() wraps both with stop,
 * flush and save.
 */
#include "syntheticrecording.h"

#include "quorvelproject.h"
#include "recordingsettings.h"
#include "recordingstore.h"

#include <QRandomGenerator>

#include <array>
#include <vector>

namespace SyntheticRecording {

RecordingStore* begin(QuorvelProject& project, int universes)
{
    RecordingSettings settings;
    settings.protocol = DmxProtocol::None; // a chain without a source: written directly
    for (int u = 0; u < universes; ++u)
        settings.universes.set(u);
    project.startRecording(settings);
    RecordingStore* store = project.store();
    return store && store->open(true) ? store : nullptr;
}

void write(RecordingStore* store, int universes, int fps, qint64 frames, Pattern pattern)
{
    // A fixed seed, so that BusyShow produces the same values in every run.
    QRandomGenerator random(7);
    std::vector<std::array<quint8, 512>> values(size_t(universes), std::array<quint8, 512>{});
    for (qint64 k = 0; k < frames; ++k) {
        // Frame times in nanoseconds: at 40 fps frame 3 is at 75000000.
        const qint64 t = k * 1000000000 / fps;
        for (int u = 0; u < universes; ++u) {
            std::array<quint8, 512>& v = values[size_t(u)];
            if (pattern == Pattern::BusyShow) {
                for (int i = 0; i < 48; ++i) {
                    const int channel = int(random.bounded(511));
                    // Random channels 0 to 510 move by -4 to +4, wrapping through quint8, while
                    // channel 511 takes the frame's low byte below.
                    v[size_t(channel)] = quint8(v[size_t(channel)] + int(random.bounded(9)) - 4);
                }
                v[511] = quint8(k);
            } else {
                v.fill(0);
                v[0] = quint8(k);
                v[1] = quint8(k >> 8);
                // The set channel runs over 2 to 501 and differs per universe: frame 600 of
                // universe 3 holds 88 and 2 in its first channels and sets channel 105.
                v[size_t(2 + (k + u) % 500)] = 255;
            }
            store->writeFrame(UniverseIndex(u), v.data(), 512, t);
        }
    }
}

bool writeFile(const QString& path, int universes, int fps, qint64 frames, Pattern pattern)
{
    QuorvelProject project(true);
    RecordingStore* store = begin(project, universes);
    if (!store)
        return false;
    write(store, universes, fps, frames, pattern);
    project.stopRecording();
    store->flush();
    project.setDescription(QStringLiteral("Benchmark recording"));
    return project.save(path);
}

} // namespace SyntheticRecording
