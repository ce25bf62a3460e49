#pragma once
// The millisecond clock every engine time is measured on. Like the system
// timer it wraps after about 49.7 days; compare times by their difference.
#include <cstdint>

namespace velnora::host {

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t timeGetTime() = 0;
    // Calendar time, seconds since 1970-01-01 UTC (dates shown to scripts).
    virtual int64_t unixTime() = 0;
};

} // namespace velnora::host
