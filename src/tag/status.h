#pragma once
// The engine status: whether the interpreter runs, and what it waits for.
#include <cstdint>

namespace velnora {

enum ENGINE_STATUS : int32_t {
    STATUS_RUNNING = 0,
    STATUS_CLICK_WAIT = 1,
    STATUS_TRANSITION = 2,
    STATUS_STOPPED = 3,
    STATUS_WAITING = 4,
    STATUS_HIDDEN = 5,
    STATUS_BACKLOG = 6,
    STATUS_VIDEO = 7,
    STATUS_HTTP = 8,
    STATUS_DIALOG = 9,
    STATUS_LOCKED = 13, // no further change is accepted
    STATUS_ENDED = 14,  // the program closes
};

} // namespace velnora
