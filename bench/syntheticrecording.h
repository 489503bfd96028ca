#pragma once

#include <QString>

class QuorvelProject;
class RecordingStore;

// Recordings written straight into a project's store rather than captured, so that a
// benchmark's input is the same in every run. Main thread only.
namespace SyntheticRecording {

enum class Pattern
{
    // A busy show: a few dozen channels of each universe fade a little every frame and
    // one channel counts, so every frame is a change and becomes a record.
    BusyShow,
    // Every frame numbered in its first two channels (low byte first) and one moving
    // channel set, so that a received copy's frames can be matched to these one by one.
    NumberedFrames,
};

// Starts a recording of universes 0 .. universes - 1 without a source in project; its
// store, opened, or nullptr.
RecordingStore* begin(QuorvelProject& project, int universes);

// Writes frames frames of every universe, fps apart in time, from time 0.
void write(RecordingStore* store, int universes, int fps, qint64 frames, Pattern pattern);

// begin() and write(), then stops and saves the recording as path with a description.
bool writeFile(const QString& path, int universes, int fps, qint64 frames, Pattern pattern);

} // namespace SyntheticRecording
