/*
 * Draws and drives a slider made of two image layers, a track and a knob. setup validates its
 * typed settings, decodes both images, places the track and puts the knob at the current value.
 * prepareContent then follows the left button, starting a drag only on a press over the track.
 * While dragging it moves the knob along one axis within the track and turns its offset into an
 * integer passed to the setter. drawContent paints track then knob, and change flags combine all
 * three objects.
 */
#include "display/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

namespace velnora {

namespace {

// Null when the key is absent or holds another alternative, so "x" stored as an int32_t is not
// found as float.
template <class T>
const T* find(const CUISlider::SETUP& values, const char* key)
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

// Null for a layer that is not also a display object.
IDisplayObject* asObject(const std::shared_ptr<ILayer>& layer)
{
    return dynamic_cast<IDisplayObject*>(layer.get());
}

} // namespace

CUISlider::CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders,
                     std::shared_ptr<IMouseState> mouse)
    : m_renderer(std::move(renderer))
    , m_loaders(std::move(loaders))
    , m_mouse(std::move(mouse))
{
}

IDisplayObject* CUISlider::getBackground() const { return asObject(m_background); }
IDisplayObject* CUISlider::getController() const { return asObject(m_controller); }

std::shared_ptr<ILayer> CUISlider::loadLayer(const std::string& path)
{
    if (!m_renderer || !m_loaders)
        return nullptr;
    // Decoded here, not shared through the surface cache.
    std::shared_ptr<ISurface> surface = m_renderer->createSurface();
    std::shared_ptr<ILayer> layer = m_renderer->createLayer();
    // A nonzero loadByName result counts as failure; any failed step yields null.
    if (!surface || !layer || !asObject(layer) || m_loaders->loadByName(*surface, path))
        return nullptr;
    layer->setSurface(surface);
    return layer;
}

bool CUISlider::setup(const SETUP& values)
{
    ORIENTATION orientation;
    // width wins when both width and height are present.
    if (values.count("width"))
        orientation = ORIENTATION_HORIZONTAL;
    else if (values.count("height"))
        orientation = ORIENTATION_VERTICAL;
    else
        return true;
    const float* x = find<float>(values, "x");
    const float* y = find<float>(values, "y");
    const std::string* backgroundPath = find<std::string>(values, "background_path");
    const std::string* controllerPath = find<std::string>(values, "controller_path");
    const int32_t* minimum = find<int32_t>(values, "var_min");
    const int32_t* maximum = find<int32_t>(values, "var_max");
    const int32_t* now = find<int32_t>(values, "var_now");
    const SETTER* setter = find<SETTER>(values, "onslide");
    if (!x || !y || !backgroundPath || !controllerPath || !minimum || !maximum || !now || !setter)
        return true;
    // Both images are loaded before any member changes, so a failed setup leaves the slider as it
    // was.
    std::shared_ptr<ILayer> background = loadLayer(*backgroundPath);
    if (!background)
        return true;
    std::shared_ptr<ILayer> controller = loadLayer(*controllerPath);
    if (!controller)
        return true;

    m_orientation = orientation;
    m_minimum = *minimum;
    // Computed in 64 bits: min -10 and max 10 give 20.
    m_range = static_cast<int32_t>(static_cast<int64_t>(*maximum) - *minimum);
    m_setter = *setter;
    m_background = std::move(background);
    m_controller = std::move(controller);
    IDisplayObject& track = *getBackground();
    IDisplayObject& knob = *getController();
    track.setLeft(*x);
    track.setTop(*y);
    const bool horizontal = m_orientation == ORIENTATION_HORIZONTAL;
    // The travel is the track length left for the knob: a 200-wide track and a 20-wide knob give
    // 180.
    m_travel = horizontal ? track.getWidth() - knob.getWidth() : track.getHeight() - knob.getHeight();
    // An empty range has no position to show: the knob starts at the track's start.
    const float offset = m_range == 0 ? 0.0f
                                       : static_cast<float>(static_cast<int64_t>(*now) - m_minimum) * m_travel
            / static_cast<float>(m_range);
    // With min 0, range 100, travel 180 and now 50, the offset is 90, so the knob sits 90 past the
    // track's start on the slider's axis.
    knob.setLeft(horizontal ? *x + offset : *x);
    knob.setTop(horizontal ? *y : *y + offset);
    // Any drag in progress is dropped.
    m_dragging = false;
    m_lastPosition = 0.0f;
    return false;
}

// copyProperties is ignored; the copy has no track or knob until setup is called on it.
std::shared_ptr<IDisplayObject> CUISlider::clone(bool copyProperties)
{
    // Sliders live in the UI map only; a copy shares nothing of the drag.
    return std::make_shared<CUISlider>(m_renderer, m_loaders, m_mouse);
}

uint32_t CUISlider::getChangeFlags() const
{
    // The slider counts as changed when it, its track or its knob has changed.
    uint32_t flags = CDisplayObject::getChangeFlags();
    if (const IDisplayObject* track = getBackground())
        flags |= track->getChangeFlags();
    if (const IDisplayObject* knob = getController())
        flags |= knob->getChangeFlags();
    return flags;
}

void CUISlider::clearDrawnFlags()
{
    CDisplayObject::clearDrawnFlags();
    if (IDisplayObject* track = getBackground())
        track->clearDrawnFlags();
    if (IDisplayObject* knob = getController())
        knob->clearDrawnFlags();
}

float CUISlider::along(const IDisplayObject& object) const
{
    // The coordinate on the slider's axis.
    return m_orientation == ORIENTATION_HORIZONTAL ? object.getLeft() : object.getTop();
}

void CUISlider::moveKnob(float position)
{
    IDisplayObject& knob = *getController();
    if (m_orientation == ORIENTATION_HORIZONTAL)
        knob.setLeft(position);
    else
        knob.setTop(position);
}

void CUISlider::prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    IDisplayObject* track = getBackground();
    IDisplayObject* knob = getController();
    // Without a mouse or both images the slider does nothing.
    if (!m_mouse || !track || !knob)
        return;
    // Releasing the button ends any drag.
    if (!m_mouse->isLeftDown()) {
        m_dragging = false;
        return;
    }
    const bool horizontal = m_orientation == ORIENTATION_HORIZONTAL;
    const TPointF window = m_mouse->getWindowMousePos();
    // The pointer is moved to the pixel centre and mapped through the inverse world matrix into
    // the slider's coordinates.
    TPointF local = world.inverse().transform(window.x + 0.5f, window.y + 0.5f);
    // The knob's centre follows the pointer.
    if (horizontal)
        local.x -= knob->getWidth() * 0.5f;
    else
        local.y -= knob->getHeight() * 0.5f;
    // A drag starts only on the press itself over the track, and that call moves nothing.
    if (!m_dragging) {
        m_dragging = m_mouse->isLeftPressed() && track->getLeft() <= local.x && local.x <= track->getRight()
            && track->getTop() <= local.y && local.y <= track->getBottom();
        return;
    }
    const float p = horizontal ? local.x : local.y;
    // An unchanged position skips both moving the knob and calling the setter.
    if (p == m_lastPosition)
        return;
    m_lastPosition = p;
    const float start = along(*track);
    // Positions before the track pin the knob at its start, and positions past the travel pin it
    // at the track's far end.
    if (start <= p && p < start + m_travel)
        moveKnob(p);
    else if (p < start)
        moveKnob(start);
    else
        moveKnob(horizontal ? track->getRight() - knob->getWidth() + 1.0f : track->getBottom() - knob->getHeight() + 1.0f);
    // A knob as long as the track has nowhere to go: it stays at the minimum.
    const double fraction = m_travel == 0.0f ? 0.0 : (along(*knob) - start) * static_cast<double>(m_range) / m_travel;
    // Truncated toward zero: a knob 90 past the start, with range 100 and travel 180, gives min +
    // 50.
    const double value = static_cast<double>(m_minimum) + std::trunc(fraction);
    if (m_setter)
        m_setter(static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0)));
}

void CUISlider::drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    // The knob is drawn after the track, over it.
    if (IDisplayObject* track = getBackground())
        track->draw(world, alpha);
    if (IDisplayObject* knob = getController())
        knob->draw(world, alpha);
}

} // namespace velnora
