/*
 * Implements an image layer that draws one surface through the renderer and turns the shared mouse
 * state into click, rollover, rollout and drag events. Each frame, updateWorldMatrix caches the
 * inverse of the world matrix. prepareContent then hit-tests the mouse through that inverse and
 * fires events and drag steps. drawContent hands the surface, mask and a filled draw state to the
 * renderer. Setters raise change flags so the next draw knows what to refresh, and a drag is
 * active while m_dragMouse differs from the (-1, -1) sentinel.
 */
#include "display/layer.h"

#include <algorithm>
#include <cmath>

#include "geometry/layer_draw_state.h"

namespace velnora {

namespace {

bool isKind(int32_t kind)
{
    return kind >= 0 && kind < ILayer::EVENT_COUNT;
}

size_t slot(int32_t kind)
{
    return static_cast<size_t>(kind);
}

} // namespace

CLayer::CLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IMouseState> mouse)
    : m_renderer(std::move(renderer))
    , m_mouse(std::move(mouse))
{
}

CLayer::FACTORY CLayer::factory(std::shared_ptr<IMouseState> mouse)
{
    return [mouse](const std::shared_ptr<IGraphicsRenderer>& renderer) -> std::shared_ptr<ILayer> {
        return std::make_shared<CLayer>(renderer, mouse);
    };
}

std::shared_ptr<IDisplayObject> CLayer::clone(bool copyProperties)
{
    auto copy = std::make_shared<CLayer>(m_renderer, m_mouse);
    if (!copyProperties)
        return copy;
    copyPropertiesTo(*copy);
    copy->m_surface = m_surface;
    copy->m_mask = m_mask;
    copy->m_colorKey = m_colorKey;
    copy->m_vague = m_vague;
    copy->m_step = m_step;
    copy->m_clickableThreshold = m_clickableThreshold;
    copy->m_draggable = m_draggable;
    copy->m_dragArea = m_dragArea;
    // The drag anchor, inverse matrix and move listener stay at their defaults, so a copy starts
    // not dragging, gets no hit until its own updateWorldMatrix, and moves itself until a listener
    // is set.
    copy->m_handlers = m_handlers;
    copy->m_enabled = m_enabled;
    copy->m_wasUnderMouse = m_wasUnderMouse;
    return copy;
}

ILayer::EVENT_HANDLER CLayer::getEventHandler(int32_t kind) const
{
    return isKind(kind) ? m_handlers[slot(kind)] : EVENT_HANDLER();
}

bool CLayer::isEventEnabled(int32_t kind) const
{
    return isKind(kind) && m_enabled[slot(kind)];
}

void CLayer::setSurface(std::shared_ptr<ISurface> surface)
{
    m_surface = std::move(surface);
    // A mask must match the surface's size, so any old mask is dropped rather than checked against
    // the new surface.
    m_mask.reset();
    // In colour-key mode the keyed pixels depend on the surface, so the colour-key flag is raised
    // too.
    addChangeFlags(CHANGE_CONTENT | (getLayerMode() == LAYER_MODE_COLORKEY ? CHANGE_COLORKEY : 0u));
}

void CLayer::setMask(std::shared_ptr<ISurface> mask)
{
    if (!mask) {
        if (m_mask)
            addChangeFlags(CHANGE_CONTENT);
        m_mask.reset();
        return;
    }
    // A rejected mask leaves the current one in place and raises no flag; with no surface nothing
    // can be accepted, since there is no size to compare.
    if (!m_surface || mask->getFormat() != ISurface::FORMAT_A8 || mask->getWidth() != m_surface->getWidth()
        || mask->getHeight() != m_surface->getHeight())
        return;
    if (mask != m_mask)
        addChangeFlags(CHANGE_CONTENT);
    m_mask = std::move(mask);
}

void CLayer::setColorKey(uint32_t rgb)
{
    if (rgb == m_colorKey)
        return;
    m_colorKey = rgb;
    addChangeFlags(CHANGE_COLORKEY);
}

void CLayer::setMaskTransition(int32_t vague, int32_t step)
{
    if (vague == m_vague && step == m_step)
        return;
    m_vague = vague;
    m_step = step;
    addChangeFlags(CHANGE_CONTENT);
}

void CLayer::setEventHandler(int32_t kind, EVENT_HANDLER handler)
{
    if (!isKind(kind))
        return;
    // The first handler of a visible layer learns where the mouse is now, so
    // that its first frame fires no spurious rollover or rollout.
    const bool hadNone = std::none_of(m_handlers.begin(), m_handlers.end(), [](const EVENT_HANDLER& h) { return bool(h); });
    if (kind == EVENT_ROLLOUT && handler && isVisible() && !m_draggable && hadNone)
        m_wasUnderMouse = isUnderMouse();
    m_handlers[slot(kind)] = std::move(handler);
}

void CLayer::setEventEnabled(int32_t kind, bool enabled)
{
    if (isKind(kind))
        m_enabled[slot(kind)] = enabled;
}

void CLayer::beginDrag()
{
    if (!m_mouse)
        return;
    m_dragMouse = m_mouse->getMousePos();
    m_dragOrigin = TPointF(getLeft(), getTop());
    fire(EVENT_DRAGIN);
}

float CLayer::getWidth() const
{
    const TRectF clip = getClip();
    // A clip with one zero side counts as no clip: a 0 x 40 clip on a 320 x 200 surface gives
    // width 320.
    if (clip.width != 0.0f && clip.height != 0.0f)
        return clip.width;
    return m_surface ? static_cast<float>(m_surface->getWidth()) : 0.0f;
}

float CLayer::getHeight() const
{
    const TRectF clip = getClip();
    if (clip.width != 0.0f && clip.height != 0.0f)
        return clip.height;
    return m_surface ? static_cast<float>(m_surface->getHeight()) : 0.0f;
}

void CLayer::setVisible(bool value)
{
    // A hidden layer stops any drag it had.
    if (!value)
        m_dragMouse = TPointF(-1.0f, -1.0f);
    CDisplayObject::setVisible(value);
}

void CLayer::updateWorldMatrix()
{
    CDisplayObject::updateWorldMatrix();
    const CMatrix2D& world = getWorldMatrix();
    // A singular matrix, such as one with a zero scale, has no inverse; the flag makes
    // isUnderMouse report no hit instead of using it.
    m_inverseValid = world.determinant() != 0.0f;
    m_inverseWorld = world.inverse();
}

int32_t CLayer::pixelAlpha(TPointI pixel) const
{
    // A negative value from getPixel is passed on as -1, which fails every positive threshold, so
    // such a pixel is never a hit.
    const int64_t value = m_surface->getPixel(pixel);
    if (value < 0)
        return -1;
    // A8 keeps alpha in the low byte; X8R8G8B8 has none, so its pixels are opaque unless they
    // match the colour key; other formats take alpha from the top byte, zero for keyed pixels.
    // Only the low 24 bits are compared with the key.
    switch (m_surface->getFormat()) {
    case ISurface::FORMAT_A8:
        return static_cast<int32_t>(value & 0xff);
    case ISurface::FORMAT_X8R8G8B8:
        break;
    default:
        if (getLayerMode() == LAYER_MODE_COLORKEY && (static_cast<uint32_t>(value) & 0xffffffu) == m_colorKey)
            return 0;
        return static_cast<int32_t>((static_cast<uint32_t>(value) >> 24) & 0xff);
    }
    if (getLayerMode() == LAYER_MODE_COLORKEY && (static_cast<uint32_t>(value) & 0xffffffu) == m_colorKey)
        return 0;
    return 255;
}

bool CLayer::isUnderMouse() const
{
    if (!m_mouse || !m_surface || !m_inverseValid)
        return false;
    // The world matrix includes the display fit: the mouse in output pixels.
    const TPointF mouse = m_mouse->getWindowMousePos();
    // Adding 0.5 tests the centre of the mouse's pixel: mouse (10, 20) under a world matrix that
    // only translates by (4, 8) gives local (6.5, 12.5).
    const TPointF local = m_inverseWorld.transform(mouse.x + 0.5f, mouse.y + 0.5f);
    if (!(local.x >= 0.0f) || !(local.y >= 0.0f) || local.x >= getWidth() || local.y >= getHeight())
        return false;
    const TRectF clip = getClip();
    // Local coordinates start at the clip's corner, so adding the clip offset gives surface
    // pixels: with clip left 100 and top 50, local (6.5, 12.5) becomes pixel (106, 62). A clip
    // reaching past the surface can pass the first test, hence the second bounds check.
    const double px = std::trunc(static_cast<double>(clip.left) + local.x);
    const double py = std::trunc(static_cast<double>(clip.top) + local.y);
    if (px < 0.0 || py < 0.0 || px >= m_surface->getWidth() || py >= m_surface->getHeight())
        return false;
    if (m_clickableThreshold == 0)
        return true;
    const int32_t alpha = pixelAlpha(TPointI(static_cast<int32_t>(px), static_cast<int32_t>(py)));
    return alpha >= m_clickableThreshold;
}

bool CLayer::isHandlerActive(int32_t kind) const
{
    return m_handlers[slot(kind)] && m_enabled[slot(kind)];
}

void CLayer::fire(int32_t kind)
{
    if (!isHandlerActive(kind))
        return;
    // A copy: the handler may replace itself.
    EVENT_HANDLER handler = m_handlers[slot(kind)];
    handler();
}

void CLayer::continueDrag()
{
    const TPointF mouse = m_mouse->getMousePos();
    // The new position is the drag origin plus the mouse's movement: a drag begun at mouse (100,
    // 100) with the layer at (10, 20) puts it at (40, 10) when the mouse reaches (130, 90).
    float left = mouse.x - m_dragMouse.x + m_dragOrigin.x;
    float top = mouse.y - m_dragMouse.y + m_dragOrigin.y;
    // An all-zero drag area means no limit. std::max keeps each upper bound at least the lower
    // one, as std::clamp requires, so an area with right below left pins the layer at left.
    if (!m_dragArea.isZero()) {
        left = std::clamp(left, m_dragArea.left, std::max(m_dragArea.left, m_dragArea.right));
        top = std::clamp(top, m_dragArea.top, std::max(m_dragArea.top, m_dragArea.bottom));
    }
    // Move the matrix built for this frame along, through the parent's scale
    // and rotation, so that drawing this frame already shows the new place.
    const float dl = left - getLeft();
    const float dt = top - getTop();
    const CMatrix2D& parent = getParentMatrix();
    CMatrix2D& world = worldMatrix();
    world.tx += parent.a * dl + parent.b * dt;
    world.ty += parent.c * dl + parent.d * dt;
    m_inverseValid = world.determinant() != 0.0f;
    m_inverseWorld = world.inverse();
    if (m_moveListener) {
        const MOVE_LISTENER listener = m_moveListener;
        listener(left, top);
    } else {
        setLeft(left);
        setTop(top);
    }
    // Releasing the left button ends the drag after this last move: the sentinel makes isDragging
    // false, and dragout fires instead of drag.
    if (!m_mouse->isLeftDown()) {
        m_dragMouse = TPointF(-1.0f, -1.0f);
        fire(EVENT_DRAGOUT);
    } else {
        fire(EVENT_DRAG);
    }
}

void CLayer::prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    if (!m_mouse)
        return;
    // When nothing would use the hit test it is skipped and m_wasUnderMouse keeps its old value;
    // setEventHandler refreshes it when the first rollout handler arrives.
    if (!m_draggable && !isHandlerActive(EVENT_CLICK) && !isHandlerActive(EVENT_ROLLOVER)
        && !isHandlerActive(EVENT_ROLLOUT))
        return;
    const bool over = isUnderMouse();
    // A draggable layer never fires click; the left button starts a drag instead.
    if (over && !m_draggable && m_mouse->isLeftDecided())
        fire(EVENT_CLICK);
    // Rollover and rollout fire only on a change from the previous frame's result, which is stored
    // at the end of this method.
    if (over && !m_wasUnderMouse)
        fire(EVENT_ROLLOVER);
    if (!over && m_wasUnderMouse)
        fire(EVENT_ROLLOUT);
    if (m_draggable) {
        // A drag in progress continues even when the mouse is no longer over the layer.
        if (isDragging())
            continueDrag();
        else if (over && m_mouse->isLeftPressed())
            beginDrag();
    }
    m_wasUnderMouse = over;
}

void CLayer::drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    if (!m_surface || !m_renderer)
        return;
    CLayerDrawState state;
    state.world = world;
    state.alpha = std::clamp(alpha, 0.0f, 1.0f);
    state.clip = getClip();
    state.layerMode = getLayerMode();
    state.negative = getNegative();
    state.grayscale = getGrayscale();
    state.colorMultiply = getColorMultiply();
    state.colorKey = m_colorKey;
    state.vague = m_vague;
    state.step = m_step;
    state.changeFlags = changeFlags;
    m_renderer->drawLayer(*m_surface, m_mask.get(), state);
    if (state.layerMode == LAYER_MODE_COLORKEY)
        addDrawnFlags(DRAWN_COLORKEY);
}

} // namespace velnora
