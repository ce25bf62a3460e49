/*
 * Draws the back page over the front page through one layer whose surface is a screen-sized render
 * target. draw re-renders the back page into that surface when it changed, applies the rule mask
 * and the current step in the rule state, then draws the layer. Tweens write alpha or step in
 * between frames. setRule must come before beginRule, because draw uses whatever mask is stored.
 * leave resets the state and forces a new capture for the next transition.
 */
#include "display/transition/stage_transition.h"

#include "gfx/surface_ops.h"

namespace velnora {

CStageTransition::CStageTransition(std::shared_ptr<IGraphicsRenderer> renderer, int32_t screenWidth,
                                   int32_t screenHeight)
    : m_renderer(std::move(renderer))
    , m_screenWidth(screenWidth)
    , m_screenHeight(screenHeight)
{
    if (!m_renderer)
        return;
    m_layer = m_renderer->createLayer();
    m_surface = m_renderer->createSurface();
    m_ruleMask = m_renderer->createSurface();
    // A nonzero result from create drops the surface, and the layer is then given a null surface.
    if (m_surface
        && m_surface->create(screenWidth, screenHeight, ISurface::FORMAT_X8R8G8B8, ISurface::CREATE_RENDER_TARGET))
        m_surface.reset();
    if (m_layer)
        m_layer->setSurface(m_surface);
}

IDisplayObject* CStageTransition::layerObject() const
{
    return dynamic_cast<IDisplayObject*>(m_layer.get());
}

void CStageTransition::setAlpha(float alpha)
{
    if (IDisplayObject* object = layerObject())
        object->setAlpha(alpha);
}

void CStageTransition::beginCrossfade()
{
    m_state = STATE_CROSSFADE;
    setAlpha(0.0f);
}

CStageTransition::RULE_ERROR CStageTransition::setRule(const std::shared_ptr<ISurface>& image)
{
    if (!image || image->getFormat() != ISurface::FORMAT_A8)
        return RULE_NOT_GREY;
    // An image of exactly the screen size is shared as it is, with no copy.
    if (image->getWidth() == m_screenWidth && image->getHeight() == m_screenHeight) {
        m_ruleMask = image;
        return RULE_OK;
    }
    std::shared_ptr<ISurface> mask = m_renderer ? m_renderer->createSurface() : nullptr;
    if (!mask || mask->create(m_screenWidth, m_screenHeight, ISurface::FORMAT_A8))
        return RULE_NO_MEMORY;
    mask->lock();
    image->lock();
    // A smaller rule repeats, e.g. 320 x 240 into 640 x 480 gives 2 x 2 copies.
    tileSurface(*mask, *image);
    m_ruleMask = std::move(mask);
    return RULE_OK;
}

void CStageTransition::beginRule(int32_t vague)
{
    m_state = STATE_RULE;
    m_vague = vague;
    // For example, vague 32 starts the step at -32.
    m_step = -vague;
}

void CStageTransition::leave()
{
    // The mask is detached only in the rule state; a crossfade never set one.
    if (m_state == STATE_RULE && m_layer) {
        m_layer->setMask(nullptr);
        m_layer->setMaskTransition(-1, 0);
    }
    m_state = STATE_NONE;
    // Forces the next transition to render the back page again rather than reuse this surface.
    m_captureNeeded = true;
}

void CStageTransition::cancel()
{
    leave();
    // A crossfade leaves the alpha where its tween stopped; setting it back to 1 keeps later draws
    // of the layer opaque.
    setAlpha(1.0f);
}

void CStageTransition::captureBackPage(CStage& stage)
{
    CLayerSet& root = *stage.getRoot();
    const std::shared_ptr<IDisplayObject> back = root.getBackDisplayObject();
    // Re-rendering happens only when it is forced, when the back object changed, or when the root
    // reports a changed child.
    const bool changed = m_captureNeeded || (back && back->getChangeFlags() != 0) || root.isChildChanged(true);
    if (!changed || !m_surface)
        return;
    m_captureNeeded = false;
    ISurface* previous = m_renderer->getRenderTarget();
    const int32_t pending = m_renderer->getClearPending();
    // The renderer's target and pending clear are saved here and restored after the back page is
    // drawn, so the stage's frame continues unchanged.
    m_renderer->setRenderTarget(m_surface.get());
    m_renderer->setClearPending(1);
    // Drawn with the identity matrix: the surface holds the page in screen coordinates, and the
    // view is applied when the layer is drawn.
    root.drawBack(CMatrix2D(), 1.0f);
    // An empty back page drew nothing: it is black all the same, and the
    // pending clear must not reach the next target.
    if (m_renderer->getClearPending() == 1)
        m_renderer->clear();
    m_renderer->setClearPending(pending);
    m_renderer->setRenderTarget(previous);
}

void CStageTransition::draw(CStage& stage, const CMatrix2D& view)
{
    IDisplayObject* object = layerObject();
    if (m_state == STATE_NONE || !m_renderer || !object)
        return;
    captureBackPage(stage);
    if (m_state == STATE_RULE) {
        // Set on every frame because the tween changes the step between frames.
        m_layer->setMask(m_ruleMask);
        m_layer->setMaskTransition(m_vague, m_step);
    }
    object->draw(view, 1.0f);
    object->clearDrawnFlags();
}

} // namespace velnora
