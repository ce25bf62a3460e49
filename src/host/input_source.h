#pragma once
// The input devices as the input state polls them once a frame: which keys
// are down, where the cursor is, the game controller. The engine's input
// state machine turns these levels into edges.
#include <cstdint>

#include "host/controller_state.h"

namespace velnora::host {

struct CCursor {
    int32_t x = -1; // client pixels; may lie outside the client area
    int32_t y = -1;
    bool inClient = false;
};

class IInputSource {
public:
    virtual ~IInputSource() = default;
    // Input counts only while the game window has the focus.
    virtual bool isForeground() const = 0;
    // Keys 0-255, mouse buttons as 1, 2, 4, 5, 6. A key pressed and released
    // since the last acknowledge() still reads as down once.
    virtual bool isKeyDown(int32_t key) const = 0;
    virtual CCursor cursor() const = 0;
    // Set when the user's system swaps the left and right buttons and the
    // platform reports physical buttons.
    virtual bool areMouseButtonsSwapped() const = 0;
    // The first attached controller, null when there is none.
    virtual const CControllerState* controller() const = 0;
    // Moves the system cursor to a client position.
    virtual void moveCursor(int32_t x, int32_t y) = 0;
    // The input state has read this frame; forget presses already released.
    virtual void acknowledge() = 0;
};

} // namespace velnora::host
