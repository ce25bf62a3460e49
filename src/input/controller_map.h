#pragma once
// Which of the controller codes 256-319 a controller state holds down.
#include <cstdint>

#include "host/controller_state.h"

namespace velnora {

// Buttons count while pressed; an axis code past 499 in its direction; a hat
// code when the hat points within its quarter (diagonals fall to one side).
bool isControllerCodeDown(const host::CControllerState& state, int32_t code);

} // namespace velnora
