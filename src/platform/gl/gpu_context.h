#pragma once
// What the OpenGL renderer needs from whoever owns the GL context: a window
// (SDL) or an off-screen context (EGL). Kept free of GL headers so that the
// window code can implement it without seeing the renderer's internals.
//
//  [X] OpenGL 3.3 core context made current on the drawing thread
//  [X] window framebuffer presented by swapBuffers (optional)
//  [ ] shared contexts for loader threads: surfaces defer all GL work to the drawing thread
#include "geometry/point.h"

namespace velnora {

class IGpuContext {
public:
    virtual ~IGpuContext() = default;
    // Makes the context current on the calling thread. True on failure.
    virtual bool makeCurrent() = 0;
    // Presents the window framebuffer; nothing for an off-screen context.
    virtual void swapBuffers() = 0;
    // Size in pixels of what the renderer draws (the window's drawable area).
    virtual TPointI getDrawableSize() const = 0;
    // False for an off-screen context: frames then stay in the renderer's back buffer.
    virtual bool hasWindowFramebuffer() const = 0;
};

} // namespace velnora
