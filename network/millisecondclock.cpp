/*
 * The origin is fixed by the first call, which therefore returns 0.
 */
#include "millisecondclock.h"

#include <chrono>

qint64 monotonicMilliseconds()
{
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - origin).count();
}
