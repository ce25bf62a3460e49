#pragma once
// [X] millisecond clock (monotonic, unaffected by changes of the wall clock)
#include "host/clock.h"

namespace velnora::os {

class CSystemClock : public host::IClock {
public:
    uint32_t timeGetTime() override;
    int64_t unixTime() override;
};

} // namespace velnora::os
