/*
 * Offers a host event to the input first and, only if unused, to touch.
 */
#include "input/input_events.h"

namespace velnora {

bool routeInputEvent(const host::CHostEvent& event, CInput& input, CMultiTouch& touch, uint32_t now)
{
    return input.handleEvent(event) || touch.handleEvent(event, now);
}

} // namespace velnora
