#pragma once
// The renderer on OpenGL 3.3 core. Layers are drawn by the passes of the
// pass table: onto the back buffer and opaque targets with fixed-function
// blending (direct family), onto targets with alpha by reading a copy of the
// target (back family). The back buffer is a framebuffer object of the
// output size, presented to the window by a flipped blit, so captures read
// it whatever the window system did with its own buffers.
//
//  [X] render targets of every format (framebuffer objects; 8-bit ones are not drawn into, as in software)
//  [X] surfaces made and filled on any thread (GL work deferred to the drawing thread)
//  [X] surfaces that are not the renderer's own (uploaded, or mirrored when they are the target)
//  [ ] device loss: GL keeps its objects; a resize re-creates only the back buffer
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/graphics_renderer.h"
#include "platform/gl/gpu_context.h"
#include "platform/gl/gpu_device.h"
#include "platform/gl/gpu_effect.h"
#include "platform/gl/gpu_surface.h"

namespace velnora {

class CGpuRenderer : public IGraphicsRenderer {
public:
    using LayerFactory = std::function<std::shared_ptr<ILayer>(const std::shared_ptr<IGraphicsRenderer>&)>;

    explicit CGpuRenderer(std::shared_ptr<IGpuContext> context);
    ~CGpuRenderer() override;
    CGpuRenderer(const CGpuRenderer&) = delete;
    CGpuRenderer& operator=(const CGpuRenderer&) = delete;

    // The window only matters when minimised (restored first); the size is the context's drawable.
    bool initialize(host::IHostWindow* window) override;
    bool beginFrame() override;
    void endFrame() override;
    void clear() override;
    int32_t getWidth() const override { return m_backBuffer.getWidth(); }
    int32_t getHeight() const override { return m_backBuffer.getHeight(); }
    ISurface* getRenderTarget() const override { return m_target; }
    void setRenderTarget(ISurface* target) override { m_target = target; }
    void captureScreen(ISurface& surface) override;
    int32_t getClearPending() const override { return m_clearPending; }
    void setClearPending(int32_t value) override { m_clearPending = value; }
    std::shared_ptr<ILayer> createLayer() override;
    std::shared_ptr<ISurface> createSurface() override;
    void drawLayer(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state) override;

    // Without a window. True on failure (no context, below GL 3.3, a pass that does not compile).
    bool initialize();
    // The drawable changed size: a new back buffer (contents lost). True on failure.
    bool resize();
    // Why the last initialize failed, for the log.
    const std::string& getLastError() const { return m_error; }
    // GL_RENDERER of the context, once initialised ("llvmpipe (LLVM 15...)").
    const std::string& getDeviceName() const { return m_deviceName; }
    uint64_t createdTextureBytes() const override { return m_device ? m_device->textureBytes() : 0; }

    void setLayerFactory(LayerFactory factory) { m_layerFactory = std::move(factory); }
    void setSelf(const std::weak_ptr<IGraphicsRenderer>& self) { m_self = self; }
    // Waits until the GPU has finished every command (benchmarks).
    void finish();

private:
    CGpuSurface* resolveTarget();
    void finishTarget(CGpuSurface& target);
    CGpuSurface* gpuSurface(const ISurface& surface, CGpuSurface& scratch);
    uint32_t foreTexture(CGpuSurface& surface, const CLayerDrawState& state);
    void draw(CGpuSurface& target, const CGpuLayer& layer, uint32_t fore, uint32_t mask);
    void clearTarget(CGpuSurface& target);
    void deleteReleased();
    void releaseAll();

    std::shared_ptr<IGpuContext> m_context;
    std::shared_ptr<gpu::CGpuDevice> m_device;
    gpu::CGpuEffect m_effect;
    CGpuSurface m_backBuffer;
    CGpuSurface m_scratchTarget; // mirrors a target that is not a GPU surface
    CGpuSurface m_scratchFore;   // uploads of sources that are not GPU surfaces
    CGpuSurface m_scratchMask;
    uint32_t m_vertexArray = 0;
    uint32_t m_vertexBuffer = 0;
    bool m_ready = false;
    ISurface* m_target = nullptr;
    int32_t m_clearPending = 0;
    LayerFactory m_layerFactory;
    std::weak_ptr<IGraphicsRenderer> m_self;
    std::string m_error;
    std::string m_deviceName;
    std::vector<uint32_t> m_releasedTextures;
    std::vector<uint32_t> m_releasedFramebuffers;
};

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU
// (Mesa's llvmpipe, softpipe, swrast): there the software renderer is faster.
bool isSoftwareRasteriser(std::string_view deviceName);

// A renderer on `context`, not yet initialised: initialize reports whether
// the caller must fall back to the software renderer.
std::shared_ptr<CGpuRenderer> createGpuRenderer(std::shared_ptr<IGpuContext> context);

} // namespace velnora
