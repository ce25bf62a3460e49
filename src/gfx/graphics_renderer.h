#pragma once
// The output of the engine: back buffer, current render target, frame begin
// and end, screen capture; and the factory of layers and surfaces. Everything
// above the graphics back-end works through this interface only.
#include <cstdint>
#include <memory>

#include "geometry/layer_draw_state.h"
#include "gfx/surface.h"

namespace velnora {

class ILayer;

namespace host {
class IHostWindow;
}

class IGraphicsRenderer {
public:
    virtual ~IGraphicsRenderer() = default;
    // Creates the output for the window's client area. True on failure.
    [[nodiscard]] virtual bool initialize(host::IHostWindow* window) = 0;
    // True when the caller must recreate the renderer.
    virtual bool beginFrame() = 0;
    // Finishes and presents the frame.
    virtual void endFrame() = 0;
    // Clears the current target to transparent black.
    virtual void clear() = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // Null for the back buffer.
    virtual ISurface* getRenderTarget() const = 0;
    virtual void setRenderTarget(ISurface* target) = 0;
    // Re-creates `surface` as format 1 at the output size with the back buffer's pixels.
    virtual void captureScreen(ISurface& surface) = 0;
    // 1: the next layer drawn into a target first clears it; reset after that draw.
    virtual int32_t getClearPending() const = 0;
    virtual void setClearPending(int32_t value) = 0;
    virtual std::shared_ptr<ILayer> createLayer() = 0;
    virtual std::shared_ptr<ISurface> createSurface() = 0;
    // Draws one image layer into the current target: the surface through the
    // state's world matrix, alpha, mode and filters, with an optional 8-bit mask
    // of the surface's size.
    virtual void drawLayer(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state) = 0;
    // Bytes of the textures the renderer has made on a device (width x height
    // x 4 each, never lowered); renderers without textures have none.
    virtual uint64_t createdTextureBytes() const { return 0; }
    // True for the software renderer, under which a script cannot switch the
    // window to fullscreen.
    virtual bool isSoftware() const { return false; }
};

} // namespace velnora
