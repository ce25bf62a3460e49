#pragma once
// Change flags record what changed on a display object since it was last
// drawn; drawn flags record which of them one frame has dealt with. At the end
// of a frame the drawn bits leave the change flags, so a change stays pending
// until a frame has really handled it.
#include <cstdint>

namespace velnora {

enum CHANGE_FLAG : uint32_t {
    CHANGE_TRANSFORM = 0x01,
    CHANGE_ALPHA = 0x02,
    CHANGE_CONTENT = 0x04,
    CHANGE_LAYERMODE = 0x08,
    CHANGE_COLORKEY = 0x10,
    CHANGE_VISIBILITY = 0x20,
};

// A new object must build its matrix and draw its content once.
inline constexpr uint32_t CHANGE_INITIAL = CHANGE_TRANSFORM | CHANGE_CONTENT;

enum DRAWN_FLAG : uint32_t {
    DRAWN_MATRIX = 0x01,      // world matrix rebuilt
    DRAWN_ATTEMPT = 0x02,     // with DRAWN_ATTEMPT_MODE: a visible draw was tried
    DRAWN_CONTENT = 0x04,     // actually drawn
    DRAWN_ATTEMPT_MODE = 0x08,
    DRAWN_COLORKEY = 0x10,    // colour key applied to the pixels
    DRAWN_VISITED = 0x20,     // reached by update or draw
};

} // namespace velnora
