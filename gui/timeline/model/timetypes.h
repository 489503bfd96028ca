#pragma once

#include <QMetaType>

#include <chrono>

// Times and durations outside the capture path are signed 64-bit milliseconds. Signals
// carry them under the name "std::chrono::milliseconds", so queued connections and
// QSignalSpy can copy them.
Q_DECLARE_METATYPE(std::chrono::milliseconds)

// Registers "std::chrono::milliseconds" with the meta-type system; safe to call
// repeatedly from any thread. The time models call it on construction.
void registerTimeMetaTypes();
