/*
 * Reports whether one controller key code is held in a controller state. Button codes read the
 * button directly, axis codes apply a threshold to their axis, and hat codes check which quarter
 * the hat's angle lies in.
 */
#include "input/controller_map.h"

#include <cstddef>

namespace velnora {
namespace {

// An axis code counts as down from 500 outward, past half of the -1000..1000 range.
constexpr int32_t AXIS_THRESHOLD = 499;

bool isHatDirection(int32_t angle, int32_t direction)
{
    if (angle < 0 || angle >= 36000)
        return false; // centred
    // Each quarter includes its clockwise start, so a diagonal such as 4500 (up-right) reads only
    // as right.
    switch (direction) {
    case host::HAT_LEFT:
        return angle >= 22500 && angle <= 31499;
    case host::HAT_UP:
        return angle <= 4499 || angle >= 31500;
    case host::HAT_RIGHT:
        return angle >= 4500 && angle <= 13499;
    default:
        return angle >= 13500 && angle <= 22499;
    }
}

} // namespace

bool isControllerCodeDown(const host::CControllerState& state, int32_t code)
{
    if (code >= KEY_PAD_BUTTON_FIRST && code <= KEY_PAD_BUTTON_LAST)
        return state.buttons[static_cast<size_t>(code - KEY_PAD_BUTTON_FIRST)];
    if (code >= KEY_PAD_AXIS_FIRST && code <= KEY_PAD_AXIS_LAST) {
        const host::CAxisCode axis = host::CONTROLLER_AXIS_CODES[static_cast<size_t>(code - KEY_PAD_AXIS_FIRST)];
        const int32_t value = state.axes[static_cast<size_t>(axis.axis)];
        return axis.positive ? value > AXIS_THRESHOLD : value < -AXIS_THRESHOLD;
    }
    if (code >= KEY_PAD_HAT_FIRST && code <= KEY_PAD_HAT_LAST) {
        // There are four codes per hat. Code 305 is index 1, which is hat 0, direction 1 (up).
        const int32_t index = code - KEY_PAD_HAT_FIRST;
        return isHatDirection(state.hats[static_cast<size_t>(index / 4)], index % 4);
    }
    return false;
}

} // namespace velnora
