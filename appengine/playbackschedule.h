#pragma once

#include <QtGlobal>

// When each stored record of a recording is due when it is played at a rate: one
// absolute schedule, start + (t - from) / rate on the steady clock, so that no error
// accumulates however long the show. Pass n of a looped range starts n range lengths
// (scaled) after the first. Pure arithmetic: the caller reads and sleeps on its clock.
class PlaybackSchedule
{
public:
    static constexpr double kMinRate = 0.1;
    static constexpr double kMaxRate = 10.0;
    // An unchanged universe is sent again this long after its last frame (real time), so
    // that receivers do not time out.
    static constexpr qint64 kKeepAliveNs = 1000000000;

    // startNs: the steady time at which recording time fromNs goes out. Records from
    // fromNs to toNs (inclusive) are played.
    PlaybackSchedule(qint64 startNs, qint64 fromNs, qint64 toNs, double rate);

    qint64 fromNs() const { return m_from; }
    qint64 toNs() const { return m_to; }
    double rate() const { return m_rate; }

    // The steady time at which the record at recording time t goes out in pass `pass`
    // (0 for the first); times before fromNs go out at the pass's start.
    qint64 dueTime(qint64 recordNs, int pass = 0) const;
    // The recording time the first pass has reached at steady time steadyNs, within
    // fromNs..toNs: where playing goes on when the rate changes.
    qint64 positionAt(qint64 steadyNs) const;
    // The steady time at which pass `pass` ends (its toNs).
    qint64 passEnd(int pass) const { return dueTime(m_to, pass); }
    // The time a frame sent at lastSentNs is sent again when it does not change.
    static qint64 keepAliveDue(qint64 lastSentNs) { return lastSentNs + kKeepAliveNs; }
    // The rate within the player's range.
    static double clampRate(double rate);

private:
    qint64 m_start;
    qint64 m_from;
    qint64 m_to;
    double m_rate;
};
