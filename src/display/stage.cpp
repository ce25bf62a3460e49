/*
 * Runs the per-frame work of the display and owns what sits beside the layer tree. update passes
 * the fit's view matrix to the root tree, then to the UI map objects and the registry objects that
 * are not hidden. render first checks power saving, then draws in this order: root, running
 * transition, UI map, visible registry, overlay, side layers. Every setter that changes what is
 * shown calls requestFrame, so a power-saving stage still draws that change once. m_fit is set in
 * the constructor and in updateDisplayFit, and it supplies the view matrix and the capture
 * offsets.
 */
#include "display/stage.h"

#include <vector>

#include "gfx/memory_surface.h"
#include "gfx/surface_ops.h"

namespace velnora {

namespace {

// dynamic_cast gives null both for an empty pointer and for a layer that is not a display object,
// so callers skip either case.
IDisplayObject* asObject(const std::shared_ptr<ILayer>& layer)
{
    return dynamic_cast<IDisplayObject*>(layer.get());
}

// Draws an object of the UI map, the registry or the overlay on its own.
void drawAlone(IDisplayObject& object, const CMatrix2D& matrix)
{
    // Draws at full opacity and clears the drawn flags at once, so these objects need no later
    // clearDrawnFlags pass.
    object.draw(matrix, 1.0f);
    object.clearDrawnFlags();
}

} // namespace

CStage::CStage(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IMouseState> mouse,
               int32_t screenWidth, int32_t screenHeight)
    : m_renderer(std::move(renderer))
    , m_mouse(std::move(mouse))
    , m_screenWidth(screenWidth)
    , m_screenHeight(screenHeight)
{
    // A size of zero or less in either dimension takes the renderer's output size for both, e.g. 0
    // x 600 becomes the output's width and height.
    if (m_renderer && (m_screenWidth <= 0 || m_screenHeight <= 0)) {
        m_screenWidth = m_renderer->getWidth();
        m_screenHeight = m_renderer->getHeight();
    }
    if (m_renderer) {
        // The first fit always uses side cut; updateDisplayFit later stores the caller's choice.
        m_fit = CDisplayFit::compute(m_renderer->getWidth(), m_renderer->getHeight(), m_screenWidth, m_screenHeight,
                                     true);
        m_capture = m_renderer->createSurface();
    }
    // Runs last, so a default CLayerSet gets the renderer that was already moved in.
    resetRoot();
}

void CStage::resetRoot()
{
    // A factory that returns null falls back to a plain CLayerSet, so m_root is never null after
    // this.
    m_root = m_rootFactory ? m_rootFactory(*this) : nullptr;
    if (!m_root)
        m_root = std::make_shared<CLayerSet>(this, m_renderer);
    requestFrame();
}

std::shared_ptr<ILayer> CStage::createLayer() const
{
    return m_renderer ? m_renderer->createLayer() : nullptr;
}

void CStage::update()
{
    // Cleared before the transition check, so during a transition wasClockRead stays false.
    m_clockRead = false;
    if (isTransitionRunning())
        return;
    const CMatrix2D& view = m_fit.view;
    // The local copy keeps the old tree alive if a handler calls resetRoot during the update.
    const std::shared_ptr<CLayerSet> root = m_root;
    root->update(view, 1.0f);
    // The objects are taken first: handlers may change the maps while they
    // run. Only the pointers are copied, not the maps with their names.
    std::vector<std::shared_ptr<IDisplayObject>> objects;
    objects.reserve(m_uiMap.size() + m_registry.size());
    for (const auto& entry : m_uiMap)
        objects.push_back(entry.second);
    for (const auto& entry : m_registry) {
        if (!entry.second.hidden)
            objects.push_back(entry.second.object);
    }
    for (const auto& object : objects)
        object->update(view, 1.0f);
}

bool CStage::hasChanges() const
{
    // Only the root, the transition, the UI map and visible registry objects are checked; the
    // overlay and side layers instead call requestFrame when they change.
    if (m_root->isPageChanged(true) || isTransitionRunning())
        return true;
    for (const auto& entry : m_uiMap) {
        if (entry.second->getChangeFlags() != 0)
            return true;
    }
    for (const auto& entry : m_registry) {
        if (!entry.second.hidden && entry.second.object->getChangeFlags() != 0)
            return true;
    }
    return false;
}

void CStage::requestFrame()
{
    // OFF stays OFF, which already draws every frame. ON becomes DRAW_ONE; render then draws once
    // even without changes and returns to ON. So ON, requestFrame, render, render draws one frame
    // and then skips the next if nothing changed.
    if (m_powerSaving != POWER_SAVING_OFF)
        m_powerSaving = POWER_SAVING_DRAW_ONE;
}

bool CStage::render()
{
    if (!m_renderer)
        return false;
    if (m_powerSaving == POWER_SAVING_ON && !hasChanges())
        return false;
    if (m_powerSaving == POWER_SAVING_DRAW_ONE)
        m_powerSaving = POWER_SAVING_ON;
    // A true result from beginFrame re-fits with the last stored side settings.
    if (m_renderer->beginFrame())
        updateDisplayFit(m_sideCut, m_sidePicture);
    // m_initialClear starts at 2, so the first two drawn frames always clear; after that, clearing
    // happens only while the root has no front children.
    if (m_initialClear > 0 || m_root->getFrontChildMap().empty()) {
        if (m_initialClear > 0)
            --m_initialClear;
        m_renderer->clear();
    }
    const std::shared_ptr<CLayerSet> root = m_root;
    root->draw(m_fit.view, 1.0f);
    // Drawn after the root and before the overlays, so the overlays stay above the back page.
    if (isTransitionRunning())
        m_transition->draw(*this, m_fit.view);
    root->clearDrawnFlags();
    drawOverlays();
    m_renderer->endFrame();
    return true;
}

void CStage::commitFlip()
{
    // The transition is left before the commit, so its layer is no longer drawn over the new front
    // page.
    if (m_transition)
        m_transition->leave();
    m_root->commit();
    requestFrame();
}

void CStage::captureScreen()
{
    if (!m_renderer || !m_capture)
        return;
    m_renderer->captureScreen(*m_capture);
    // The offsets are kept from the moment of capture, so a later updateDisplayFit does not move
    // the crop of makeScreenshot.
    m_captureOffsets = TPointF(m_fit.offsetX, m_fit.offsetY);
}

std::shared_ptr<ISurface> CStage::makeScreenshot(int32_t width, int32_t height) const
{
    if (!m_capture || m_capture->getWidth() < 1 || m_capture->getHeight() < 1)
        return nullptr;
    auto shot = std::make_shared<CSurface>();
    if (shot->create(width, height, ISurface::FORMAT_X8R8G8B8))
        return nullptr;
    // With side cut the offsets are negative: the rectangle reaches past the
    // capture and scaleSurface repeats its edge pixels there.
    const float left = m_captureOffsets.x;
    const float top = m_captureOffsets.y;
    // The margins are cut on both sides. For example, a 1280-wide capture with offset 160 gives a
    // source starting at x 160 that is 960 wide.
    const TRectF source(left, top, static_cast<float>(m_capture->getWidth()) - 2.0f * left,
                        static_cast<float>(m_capture->getHeight()) - 2.0f * top);
    m_capture->lock();
    scaleSurface(width, height, source, TPointI(0, 0), *m_capture, *shot);
    return shot;
}

void CStage::drawOverlays()
{
    const CMatrix2D& view = m_fit.view;
    for (const auto& entry : m_uiMap)
        drawAlone(*entry.second, view);
    for (const auto& entry : m_registry) {
        if (!entry.second.hidden)
            drawAlone(*entry.second.object, view);
    }
    if (m_overlay)
        drawAlone(*m_overlay, view);
    for (const auto& side : m_sideLayers) {
        // Side layers are drawn with the identity matrix: they are placed in output coordinates,
        // not through the view.
        if (IDisplayObject* object = asObject(side))
            drawAlone(*object, CMatrix2D());
    }
}

void CStage::setNamedObject(const std::string& name, std::shared_ptr<IDisplayObject> object)
{
    if (!object) {
        removeNamedObject(name);
        return;
    }
    // operator[] keeps an existing entry's hidden flag when its object is replaced; a new name
    // starts visible.
    m_registry[name].object = std::move(object);
    requestFrame();
}

void CStage::removeNamedObject(const std::string& name)
{
    // A frame is requested only when an entry was erased; the name's tween ids stay in
    // m_tweenSets.
    if (m_registry.erase(name))
        requestFrame();
}

std::shared_ptr<IDisplayObject> CStage::findNamedObject(const std::string& name) const
{
    const auto it = m_registry.find(name);
    return it == m_registry.end() ? nullptr : it->second.object;
}

bool CStage::setNamedObjectHidden(const std::string& name, bool hidden)
{
    const auto it = m_registry.find(name);
    if (it == m_registry.end())
        return false;
    if (it->second.hidden != hidden)
        requestFrame();
    it->second.hidden = hidden;
    return true;
}

CStage::TWEEN_IDS CStage::takeTweenIds(const std::string& name)
{
    const auto it = m_tweenSets.find(name);
    if (it == m_tweenSets.end())
        return {};
    // The entry is erased, so a second call for the same name returns an empty set.
    TWEEN_IDS ids = std::move(it->second);
    m_tweenSets.erase(it);
    return ids;
}

void CStage::setUiObject(const std::string& id, std::shared_ptr<IDisplayObject> object)
{
    if (!object) {
        removeUiObject(id);
        return;
    }
    m_uiMap[id] = std::move(object);
    requestFrame();
}

void CStage::removeUiObject(const std::string& id)
{
    if (m_uiMap.erase(id))
        requestFrame();
}

void CStage::setOverlay(std::shared_ptr<IDisplayObject> overlay)
{
    // Appearing or going away changes the picture even when nothing else does.
    if (overlay != m_overlay)
        requestFrame();
    m_overlay = std::move(overlay);
}

void CStage::updateDisplayFit(bool sideCut, std::shared_ptr<ISurface> sidePicture)
{
    if (!m_renderer)
        return;
    m_sideCut = sideCut;
    m_sidePicture = sidePicture;
    m_fit = CDisplayFit::compute(m_renderer->getWidth(), m_renderer->getHeight(), m_screenWidth, m_screenHeight,
                                 sideCut);
    buildSideLayers(sidePicture);
    // Both flags go on the root so the next frame redraws it with the new view.
    m_root->addChangeFlags(CHANGE_TRANSFORM | CHANGE_CONTENT);
    requestFrame();
}

void CStage::buildSideLayers(const std::shared_ptr<ISurface>& sidePicture)
{
    for (auto& side : m_sideLayers) {
        if (!side)
            side = m_renderer->createLayer();
    }
    if (!m_sideSurface)
        m_sideSurface = m_renderer->createSurface();
    // A zero result from buildSideSurface shows the sides; no surface or a nonzero result hides
    // both layers.
    const bool shown = m_sideSurface && !m_fit.buildSideSurface(*m_sideSurface, sidePicture.get());
    for (int i = 0; i < 2; ++i) {
        IDisplayObject* object = asObject(m_sideLayers[i]);
        if (!object)
            continue;
        object->setVisible(shown);
        if (!shown)
            continue;
        m_sideLayers[i]->setSurface(m_sideSurface);
        // The first side is always at the output's origin; the second takes the fit's second-side
        // position.
        object->setLeft(i == 0 ? 0.0f : static_cast<float>(m_fit.secondSideLeft));
        object->setTop(i == 0 ? 0.0f : static_cast<float>(m_fit.secondSideTop));
    }
}

} // namespace velnora
