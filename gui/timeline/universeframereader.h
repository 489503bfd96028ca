#pragma once

#include <QtGlobal>

#include <chrono>

// Reads the 512 channel values of one universe at a recording time. The channel sheet
// reads through this, once per cursor change, so that it never holds the store itself.
// GUI thread only.
class UniverseFrameReader
{
public:
    virtual ~UniverseFrameReader() = default;

    // Fills values (512 bytes); false when there is no frame for that universe and time.
    virtual bool readFrame(quint16 universe, std::chrono::milliseconds time, quint8* values) = 0;
    // False for a universe that was recorded without a single frame (or not at all): its
    // grid says so instead of showing zeros, which would read as a blackout.
    virtual bool hasFrames(quint16 universe) const
    {
        Q_UNUSED(universe)
        return true;
    }
};
