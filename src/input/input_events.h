#pragma once
// Hands the host events meant for the input state to it: the wheel to the
// key states, touch points to the gestures. Keyboard, mouse and controller
// levels need no routing; the input polls them from its source.
#include <cstdint>

#include "input/input.h"
#include "input/multi_touch.h"
#include "host/host_event.h"

namespace velnora {

// True when the event was taken.
bool routeInputEvent(const host::CHostEvent& event, CInput& input, CMultiTouch& touch, uint32_t now);

} // namespace velnora
