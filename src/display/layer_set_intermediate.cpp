// Intermediate render: a container draws its children into an offscreen
// surface, redrawn only when something below changed, and shows that surface
// as one layer with the container's clip, mask, layer mode and filters.
#include <cmath>

#include "display/layer_set.h"

namespace velnora {

namespace {

// Null when the layer is null or the renderer's layer type is not also a display object.
IDisplayObject* asObject(const std::shared_ptr<ILayer>& layer)
{
    return dynamic_cast<IDisplayObject*>(layer.get());
}

// Rounds a size up to whole pixels, so 12.2 gives 13. Zero, negative or NaN input gives 0, and so
// does a size above 1e6, which makes the caller skip rendering.
int32_t ceilSize(float value)
{
    if (!(value > 0.0f))
        return 0;
    const double size = std::ceil(static_cast<double>(value));
    return size > 1e6 ? 0 : static_cast<int32_t>(size);
}

} // namespace

// Slot 0 serves the front page and slot 1 the back page.
void CLayerSet::createIntermediateLayers()
{
    if (!m_renderer)
        return;
    // Only empty slots are filled, so existing layers keep their surfaces.
    for (auto& layer : m_intermediate) {
        if (!layer)
            layer = m_renderer->createLayer();
    }
    // A renderer that cannot make layers leaves intermediate render off.
    if (!asObject(m_intermediate[0]) || !asObject(m_intermediate[1]))
        m_intermediate = {};
}

void CLayerSet::setIntermediateRender(bool on)
{
    // Only containers can render their children offscreen.
    if (m_kind != KIND_CONTAINER)
        return;
    if (on)
        createIntermediateLayers();
    else
        m_intermediate = {};
    // Both pages are marked so that each one is redrawn on its next draw.
    m_pending |= PENDING_FRONT | PENDING_BACK;
    addChangeFlags(CHANGE_CONTENT);
}

void CLayerSet::setIntermediateFormat(int32_t format)
{
    if (format == m_intermediateFormat)
        return;
    m_intermediateFormat = format;
    if (!isIntermediateRender())
        return;
    // Dropping the surfaces makes renderIntermediateSurface create new ones in the new format.
    for (const auto& layer : m_intermediate)
        layer->setSurface(nullptr);
    m_pending |= PENDING_FRONT | PENDING_BACK;
    addChangeFlags(CHANGE_CONTENT);
}

void CLayerSet::setIntermediateMask(std::shared_ptr<ISurface> mask)
{
    m_intermediateMask = std::move(mask);
    m_pending |= PENDING_FRONT | PENDING_BACK;
    addChangeFlags(CHANGE_CONTENT);
}

// Both intermediate layers must exist. A redraw is needed when the page's pending bit is set, the
// page's content changed, the intermediate layer has any change flag, or a child changed.
bool CLayerSet::intermediateNeedsRedraw(bool backPage) const
{
    const uint32_t bit = backPage ? PENDING_BACK : PENDING_FRONT;
    const IDisplayObject& object = *m_objects[backPage ? m_back : m_front];
    const IDisplayObject* layer = asObject(m_intermediate[backPage ? 1 : 0]);
    return (m_pending & bit) || (object.getChangeFlags() & CHANGE_CONTENT) || layer->getChangeFlags() != 0
        || isChildChanged(backPage);
}

void CLayerSet::drawIntermediate(const CMatrix2D& world, float alpha)
{
    const bool back = m_drawingBack;
    const std::shared_ptr<ILayer> layer = m_intermediate[back ? 1 : 0];
    const uint32_t bit = back ? PENDING_BACK : PENDING_FRONT;
    if (intermediateNeedsRedraw(back)) {
        // If rendering fails, the bit is set again and the container shows nothing this frame.
        m_pending &= ~bit;
        if (!renderIntermediateSurface(*layer, back)) {
            m_pending |= bit; // try again next frame
            return;
        }
    }
    IDisplayObject& target = *asObject(layer);
    const IDisplayObject& page = *m_objects[back ? m_back : m_front];
    // The page's layer mode, negative, grayscale and color multiply are applied to the whole
    // offscreen picture, not to each child.
    target.setLayerMode(page.getLayerMode());
    target.setNegative(page.getNegative());
    target.setGrayscale(page.getGrayscale());
    target.setColorMultiply(page.getColorMultiply());
    target.draw(world, alpha);
}

// Draws the children of the page into the layer's offscreen surface. False
// when there is nothing to draw or no surface could be made.
bool CLayerSet::renderIntermediateSurface(ILayer& layer, bool backPage)
{
    const IDisplayObject& page = *m_objects[backPage ? m_back : m_front];
    const TRectF clip = page.getClip();
    const bool hasClip = clip.width > 0.0f && clip.height > 0.0f;
    TPointF origin;
    int32_t width = 0;
    int32_t height = 0;
    // Size comes from the mask if there is one, at origin (0,0) and the mask's exact size.
    // Otherwise it comes from the clip, else from the children's bounds. A clip at (10,20) of
    // 100.5 by 50 gives origin (10,20) and a 101 by 50 surface.
    if (m_intermediateMask) {
        width = m_intermediateMask->getWidth();
        height = m_intermediateMask->getHeight();
    } else if (hasClip) {
        origin = TPointF(clip.left, clip.top);
        width = ceilSize(clip.width);
        height = ceilSize(clip.height);
    } else {
        TRectF bounds;
        addChildrenBoundingRects(bounds, CMatrix2D());
        origin = TPointF(bounds.left, bounds.top);
        width = ceilSize(bounds.width);
        height = ceilSize(bounds.height);
    }
    if (width <= 0 || height <= 0)
        return false;

    std::shared_ptr<ISurface> surface = layer.getSurface();
    // A masked surface must match the mask size exactly. Otherwise any surface at least as large
    // is reused. In both cases the format must match.
    const bool fits = surface
        && (m_intermediateMask ? surface->getWidth() == width && surface->getHeight() == height
                               : surface->getWidth() >= width && surface->getHeight() >= height)
        && surface->getFormat() == m_intermediateFormat;
    if (!fits) {
        surface = m_renderer->createSurface();
        if (!surface)
            return false;
        // A nonzero result from create counts as failure. A render-target surface is tried first,
        // then a plain one, and nothing is rendered only when both fail.
        if (surface->create(width, height, m_intermediateFormat, ISurface::CREATE_RENDER_TARGET)
            && surface->create(width, height, m_intermediateFormat, 0))
            return false;
    }

    // The renderer's target and clear-pending value are saved and restored afterwards, so the
    // outer drawing continues as before.
    ISurface* previousTarget = m_renderer->getRenderTarget();
    const int32_t previousClear = m_renderer->getClearPending();
    m_renderer->setRenderTarget(surface.get());
    // A clear-pending value of 1 is checked again after drawing to tell whether any child drew.
    m_renderer->setClearPending(1);
    // Shifting by -origin maps the top-left of the measured area to surface pixel (0,0). Alpha 1
    // is used because alpha is applied when the surface itself is drawn.
    const CMatrix2D shifted = CMatrix2D::translation(-origin.x, -origin.y);
    const bool previousBack = m_drawingBack;
    // During the draw, m_drawingBack follows the page being rendered; it is restored afterwards.
    m_drawingBack = backPage;
    for (const auto& entry : activeChildMap()) {
        if (backPage)
            entry.second->drawBack(shifted, 1.0f);
        else
            entry.second->draw(shifted, 1.0f);
    }
    m_drawingBack = previousBack;
    // Nothing was drawn: the old picture must not stay.
    if (m_renderer->getClearPending() == 1)
        surface->clear();
    m_renderer->setRenderTarget(previousTarget);
    m_renderer->setClearPending(previousClear);

    if (layer.getSurface() != surface)
        layer.setSurface(surface);
    // The mask is set on every render, so removing the mask also removes it from the layer.
    layer.setMask(m_intermediateMask);
    IDisplayObject& target = *asObject(m_intermediate[backPage ? 1 : 0]);
    // With a clip, the layer sits at (0,0). Without one, the layer is moved back to origin and
    // clipped to width by height, since a reused surface may be larger than the area drawn.
    if (hasClip) {
        target.setLeft(0.0f);
        target.setTop(0.0f);
        target.setClip(m_intermediateMask ? clip : TRectF(0.0f, 0.0f, clip.width, clip.height));
    } else {
        target.setLeft(origin.x);
        target.setTop(origin.y);
        target.setClip(TRectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    }
    // Marks the target so its next draw uses the new pixels.
    target.addChangeFlags(CHANGE_CONTENT);
    return true;
}

} // namespace velnora
