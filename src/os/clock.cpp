/*
 * Reads the monotonic clock as milliseconds cut to 32 bits, so it wraps about every 49.7 days, and
 * wall-clock seconds since 1970.
 */
#include "os/clock.h"

#include <time.h>

namespace velnora::os {

uint32_t CSystemClock::timeGetTime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms); // wraps like the system timer
}

int64_t CSystemClock::unixTime()
{
    return static_cast<int64_t>(::time(nullptr));
}

} // namespace velnora::os
