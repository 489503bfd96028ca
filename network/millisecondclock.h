#pragma once

#include <QtGlobal>

#include <functional>

// Milliseconds of the monotonic clock since the first call in this process.
// Safe to call from any thread.
qint64 monotonicMilliseconds();

// The clock a receiver reads its time-outs from; tests hand in a clock they advance.
using MillisecondClock = std::function<qint64()>;
