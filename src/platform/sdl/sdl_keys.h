#pragma once
// SDL's keys and mouse buttons in the engine's key codes. Letters and digits
// follow the keyboard layout (the key that types "A" is 65, as scripts
// expect); every other key goes by its position. Plain integers so that no
// SDL header is needed to use or test the mapping.
#include <cstdint>

namespace velnora::sdl {

// 0 when the key has no code.
int32_t keyCodeFromSdl(int32_t scancode, int32_t keycode);
// SDL_BUTTON_LEFT.. to 1 left, 2 right, 4 middle, 5 and 6; 0 for others.
int32_t mouseButtonFromSdl(int32_t button);

} // namespace velnora::sdl
