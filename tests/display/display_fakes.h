/*
 * Test doubles for the display code. CFakeMouse reports whatever a test puts in its public fields.
 * CFakeRenderer implements IGraphicsRenderer by counting clears and frames and recording each
 * drawLayer call instead of drawing. Layers it creates are real CLayer objects bound to this
 * renderer and its mouse field, so their draws land in the recorded list.
 */
#pragma once
// A renderer that records what it is asked to draw, and a mouse the test moves.
#include <memory>
#include <vector>

#include "display/layer.h"
#include "display/mouse_state.h"
#include "gfx/graphics_renderer.h"
#include "gfx/memory_surface.h"

namespace velnora::test {

class CFakeMouse : public IMouseState {
public:
    // Starts at (-1, -1), so no layer is hit until a test moves the mouse.
    TPointF pos { -1.0f, -1.0f };
    bool pressed = false;
    bool down = false;
    bool decided = false;

    TPointF getMousePos() const override { return pos; }
    bool isLeftPressed() const override { return pressed; }
    bool isLeftDown() const override { return down; }
    bool isLeftDecided() const override { return decided; }

    // Ends the edges of a frame.
    void settle()
    {
        // down is left alone, so a button held down carries into the next frame.
        pressed = false;
        decided = false;
    }
};

class CFakeRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CFakeRenderer> {
public:
    struct CDraw {
        const ISurface* surface;
        const ISurface* target;
        CLayerDrawState state;
    };

    std::vector<CDraw> draws;
    int clears = 0;
    int frames = 0;
    int32_t width = 640;
    int32_t height = 480;
    ISurface* target = nullptr;
    int32_t clearPending = 0;
    std::shared_ptr<IMouseState> mouse;
    bool failSurfaces = false;

    bool initialize(host::IHostWindow*) override { return false; }
    bool beginFrame() override
    {
        ++frames;
        return false;
    }
    void endFrame() override { }
    void clear() override { ++clears; }
    int32_t getWidth() const override { return width; }
    int32_t getHeight() const override { return height; }
    ISurface* getRenderTarget() const override { return target; }
    void setRenderTarget(ISurface* surface) override { target = surface; }
    void captureScreen(ISurface&) override { }
    int32_t getClearPending() const override { return clearPending; }
    void setClearPending(int32_t value) override { clearPending = value; }
    // shared_from_this needs the renderer itself to be owned by a std::shared_ptr before this is
    // called.
    std::shared_ptr<ILayer> createLayer() override { return std::make_shared<CLayer>(shared_from_this(), mouse); }
    std::shared_ptr<ISurface> createSurface() override
    {
        // Lets a test make surface creation fail.
        if (failSurfaces)
            return nullptr;
        return std::make_shared<CSurface>();
    }
    void drawLayer(const ISurface& surface, const ISurface*, const CLayerDrawState& state) override
    {
        // A draw to a set render target resets the pending clear count; a draw with no target
        // leaves it.
        if (target)
            clearPending = 0;
        // Records the render target as it is at the moment of the draw.
        draws.push_back({ &surface, target, state });
    }
};

inline std::shared_ptr<CSurface> makeSurface(int32_t w, int32_t h, uint32_t fill = 0xff808080u,
                                             int32_t format = ISurface::FORMAT_A8R8G8B8)
{
    // Creates a w by h surface in the given format, filled with fill.
    auto s = std::make_shared<CSurface>();
    s->create(w, h, format);
    s->fill(fill);
    return s;
}

} // namespace velnora::test
