#pragma once
// The stage's transition: an image layer showing the back page over the front
// page, either faded in by its alpha (crossfade) or revealed through a rule
// mask (rule transition). The back page is rendered into an opaque surface of
// the screen size whenever something on it changed, so animations on the
// back page keep moving during the transition.
#include <cstdint>
#include <memory>

#include "display/layer.h"
#include "display/stage.h"
#include "gfx/graphics_renderer.h"

namespace velnora {

class CStageTransition : public IStageTransition {
public:
    enum STATE : int32_t {
        STATE_NONE = 0,
        STATE_CROSSFADE = 1,
        STATE_RULE = 2,
    };
    enum RULE_ERROR : int32_t {
        RULE_OK = 0,
        RULE_NOT_GREY = 1,   // not a single-channel image
        RULE_NO_MEMORY = 2,  // the screen-sized mask could not be made
    };
    static constexpr int32_t kInitialVague = 32;

    // Creates the transition layer and its surface (screen size, format 1,
    // render target) and the empty rule mask through the renderer.
    CStageTransition(std::shared_ptr<IGraphicsRenderer> renderer, int32_t screenWidth, int32_t screenHeight);

    bool isRunning() const override { return m_state != STATE_NONE; }
    void draw(CStage& stage, const CMatrix2D& view) override;
    void leave() override;

    // State 1 with the layer's alpha at 0; the caller's tween raises it.
    void beginCrossfade();
    // Makes the rule mask from a decoded rule image: taken as it is when it
    // has the screen's size, else tiled from the top-left corner into a mask
    // of the screen's size. Nothing changes on failure.
    RULE_ERROR setRule(const std::shared_ptr<ISurface>& image);
    // State 2 with the given soft-edge half width; step starts at -vague.
    void beginRule(int32_t vague);
    // Leaves without a commit (a reset while a transition runs); the layer's
    // alpha goes back to 1 for the next transition.
    void cancel();

    // Written by the transition tweens.
    void setAlpha(float alpha);
    void setStep(int32_t step) { m_step = step; }
    // The back page must be rendered again (a new output size).
    void setCaptureNeeded() { m_captureNeeded = true; }

    STATE getState() const { return m_state; }
    int32_t getStep() const { return m_step; }
    int32_t getVague() const { return m_vague; }
    bool isCaptureNeeded() const { return m_captureNeeded; }
    const std::shared_ptr<ILayer>& getLayer() const { return m_layer; }
    const std::shared_ptr<ISurface>& getRuleMask() const { return m_ruleMask; }
    const std::shared_ptr<ISurface>& getSurface() const { return m_surface; }

private:
    void captureBackPage(CStage& stage);
    IDisplayObject* layerObject() const;

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    std::shared_ptr<ILayer> m_layer;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ISurface> m_ruleMask;
    STATE m_state = STATE_NONE;
    int32_t m_step = 0;
    int32_t m_vague = kInitialVague;
    bool m_captureNeeded = true;
};

} // namespace velnora
