#pragma once
// The renderer in software: the back buffer is a memory surface of format 1;
// layers are rasterised and blended with the 8-bit formulas. Presenting the
// back buffer is left to a hook set by the platform. The back buffer is a
// member rather than a base: ISurface::clear and IGraphicsRenderer::clear
// would otherwise be one function with two meanings.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gfx/graphics_renderer.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/blitters_simd.h"
#include "gfx/soft/layer_raster.h"
#include "gfx/soft/pixel_formulas.h"

namespace velnora {

class CSoftwareRenderer : public IGraphicsRenderer {
public:
    using LayerFactory = std::function<std::shared_ptr<ILayer>(const std::shared_ptr<IGraphicsRenderer>&)>;
    using PresentHook = std::function<void(const ISurface& backBuffer)>;

    CSoftwareRenderer() = default;

    [[nodiscard]] bool initialize(host::IHostWindow* window) override;
    bool beginFrame() override;
    void endFrame() override;
    void clear() override;
    bool isSoftware() const override { return true; }
    int32_t getWidth() const override { return m_backBuffer.getWidth(); }
    int32_t getHeight() const override { return m_backBuffer.getHeight(); }
    ISurface* getRenderTarget() const override { return m_target; }
    void setRenderTarget(ISurface* target) override;
    void captureScreen(ISurface& surface) override;
    int32_t getClearPending() const override { return m_clearPending; }
    void setClearPending(int32_t value) override;
    std::shared_ptr<ILayer> createLayer() override;
    std::shared_ptr<ISurface> createSurface() override;
    void drawLayer(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state) override;

    // Without a window: an output of this size (headless runs and tests). True on failure.
    [[nodiscard]] bool initialize(int32_t width, int32_t height);
    // The display layer registers how its layers are made; the renderer owns no layer class.
    void setLayerFactory(LayerFactory factory) { m_layerFactory = std::move(factory); }
    void setPresentHook(PresentHook hook) { m_present = std::move(hook); }
    // The renderer itself as a shared handle, for the layers it creates.
    void setSelf(const std::weak_ptr<IGraphicsRenderer>& self) { m_self = self; }
    ISurface& backBuffer() { return m_backBuffer; }
    // The vector kernels in use; lowering it (to compare or measure) is always allowed.
    void setSimdLevel(soft::SIMD_LEVEL level) { m_simdLevel = std::min(level, soft::detectSimdLevel()); }
    soft::SIMD_LEVEL getSimdLevel() const { return m_simdLevel; }
    const ISurface& backBuffer() const { return m_backBuffer; }
    // Whether the last frame was left out because it would have drawn the
    // picture that the back buffer already holds (nothing was presented).
    bool wasFrameUnchanged() const { return m_frameUnchanged; }

private:
    // One operation of a frame, kept until the frame ends. The surfaces are
    // held weakly with their write counts, so the next frame can tell that
    // it would read the very same pixels.
    struct CCommand {
        enum KIND { DRAW, CLEAR, TARGET, CLEAR_PENDING } kind = DRAW;
        const ISurface* surface = nullptr; // DRAW: the layer; TARGET: the new target (null: back buffer)
        const ISurface* mask = nullptr;
        std::weak_ptr<const ISurface> surfaceRef;
        std::weak_ptr<const ISurface> maskRef;
        std::optional<uint64_t> surfaceWrites;
        std::optional<uint64_t> maskWrites;
        CLayerDrawState state;
        int32_t value = 0; // CLEAR_PENDING
    };
    bool isSameFrame() const;
    void runCommands();
    void noteWrites();
    void executeDraw(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state);
    // A drawing call outside a frame: the next frame cannot be left out.
    void drawnOutsideFrame() { m_fixedPoint = false; m_last.clear(); }

    ISurface& currentTarget() { return m_target ? *m_target : m_backBuffer; }
    void drawFirst(ISurface& target, const soft::CLayerRaster& raster, int32_t layerMode, int32_t alpha,
                   bool readSource);
    // `readSource`: rows may be read from the layer's surface in place (it is not the target).
    void drawBlended(ISurface& target, const soft::CLayerRaster& raster, int32_t layerMode, int32_t alpha,
                     bool readSource);
    soft::CPixel* targetRow(ISurface& target, int32_t y, int32_t x0);

    CSurface m_backBuffer;
    host::IHostWindow* m_window = nullptr;
    ISurface* m_target = nullptr;
    int32_t m_clearPending = 0;
    LayerFactory m_layerFactory;
    PresentHook m_present;
    std::weak_ptr<IGraphicsRenderer> m_self;
    std::vector<soft::CPixel> m_row;
    CSurface m_transitionMask;
    soft::SIMD_LEVEL m_simdLevel = soft::detectSimdLevel();

    // Between beginFrame and endFrame the operations are kept, not run: a
    // frame whose operations, surfaces and their write counts equal the last
    // run frame's, once that frame changed no pixel of any target, would draw
    // exactly what is there.
    bool m_recording = false;
    std::vector<CCommand> m_commands;
    std::vector<CCommand> m_last;
    std::optional<uint64_t> m_backBufferWrites; // after the last run frame
    bool m_fixedPoint = false;
    bool m_frameUnchanged = false;
    std::vector<std::vector<uint8_t>> m_snapshots;
};

} // namespace velnora
