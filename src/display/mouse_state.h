#pragma once
// What layers need of the input state: the mouse in picture coordinates and
// the left button's edges for this frame. The engine adapts its input object.
#include "geometry/point.h"

namespace velnora {

class IMouseState {
public:
    virtual ~IMouseState() = default;
    virtual TPointF getMousePos() const = 0;
    // In output (window) pixels, before the display fit's mapping; sources
    // without a display fit may leave it as the picture position.
    virtual TPointF getWindowMousePos() const { return getMousePos(); }
    // Went down this frame.
    virtual bool isLeftPressed() const = 0;
    virtual bool isLeftDown() const = 0;
    // The decide edge: press or release, as the key configuration says.
    virtual bool isLeftDecided() const = 0;
};

} // namespace velnora
