#pragma once
// A host window on a real desktop: where it is, the display it is on, its
// frame and its drawable. The window rules (centring, shrink-to-fit, fixed
// aspect, fullscreen and back) work on this; the headless window has none of it.
#include <cstdint>
#include <vector>

#include "host/host_window.h"

namespace velnora::host {

struct CRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const CRect&) const = default;
};

// The window manager's decorations around the client area.
struct CFrameExtents {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return left + right; }
    int32_t height() const { return top + bottom; }
};

// An OpenGL context bound to the window, for the GPU renderer.
class IGlSurface {
public:
    virtual ~IGlSurface() = default;
    // True on failure.
    [[nodiscard]] virtual bool makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    // The framebuffer in pixels (larger than the client on high-DPI screens).
    virtual int32_t drawableWidth() const = 0;
    virtual int32_t drawableHeight() const = 0;
    // Function addresses of the context's driver; null when missing.
    virtual void* procAddress(const char* name) = 0;
};

// The coordinates the engine works in: a desktop point p of the client area
// is engine pixel floor(p * scale + offset). Engine clients are either the game
// picture (a presenter that scales it into the window) or the drawable.
struct CEngineView {
    int32_t width = 0;
    int32_t height = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool operator==(const CEngineView&) const = default;
};

// Rows of 32-bit pixels, bytes B, G, R, X (the software renderer's back buffer).
struct CPictureView {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

class IDesktopWindow : public IHostWindow {
public:
    // Usable area of the display the window is (mostly) on, in desktop units.
    virtual CRect desktopBounds() const = 0;
    // Whole area of that display, what desktop fullscreen covers.
    virtual CRect displayBounds() const = 0;
    // Decorations; zero before the window manager has framed the window.
    virtual CFrameExtents frameExtents() const = 0;
    // Client area: position on the desktop and size, in desktop units.
    virtual CRect clientRect() const = 0;
    virtual void setClientRect(const CRect& rect) = 0;
    virtual void setResizable(bool on) = 0;
    virtual bool isMaximised() const = 0;
    // Takes back a maximise the window manager has already done.
    virtual void unmaximise() = 0;
    // The drawable in pixels; the display fit is computed on it.
    virtual int32_t drawableWidth() const = 0;
    virtual int32_t drawableHeight() const = 0;
    // Null unless the window was opened for OpenGL.
    virtual IGlSurface* glSurface() = 0;

    // Events, clientWidth() and clientHeight() are in this view from now on.
    virtual void setEngineView(const CEngineView& view) = 0;
    // Shows the picture scaled into `target` (drawable pixels) over black.
    // True on failure (no presenter, as in a window opened for OpenGL).
    [[nodiscard]] virtual bool presentPicture(const CPictureView& picture, const CRect& target) = 0;
    // A picture tiled, unscaled, into the margins the target leaves, from
    // each margin's top-left corner; an empty view leaves them black. The
    // pixels are copied. Presenters without margins ignore it.
    virtual void setMarginPicture(const CPictureView& picture) { (void)picture; }
    // The last presented output at the drawable size, B, G, R, X rows without
    // padding. True on failure.
    [[nodiscard]] virtual bool readOutput(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) = 0;
    // The desktop's own screen saver may start while the window is open.
    virtual void setScreenSaverAllowed(bool allowed) = 0;
};

} // namespace velnora::host
