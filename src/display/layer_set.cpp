/*
 * Implements a double-buffered node of the named display tree. The node's own display object and
 * its child map each live in two-slot arrays picked by front and back indices. While the indices
 * are equal there is one page; getWritable and writableChildMap copy the front slot into the other
 * on the first write, and commit swaps them recursively. Setters reach both pages while getters
 * read the front, and m_drawingBack is raised during back-page passes so that child walks read the
 * back map.
 */
#include "display/layer_set.h"

#include <algorithm>
#include <cassert>

namespace velnora {

// --- Construction and pages ---

CLayerSet::CLayerSet(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer)
    : m_owner(owner)
    , m_renderer(std::move(renderer))
    , m_kind(KIND_CONTAINER)
{
    // A container's own object is a holder that points back at this set through a raw pointer, so
    // its drawing works on this set's children.
    m_objects[0] = std::make_shared<CPropertyHolder>(this);
}

CLayerSet::CLayerSet(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer,
                     std::shared_ptr<IDisplayObject> object)
    : m_owner(owner)
    , m_renderer(std::move(renderer))
    , m_kind(KIND_OBJECT)
{
    assert(object);
    m_objects[0] = std::move(object);
}

CLayerSet::CLayerSet(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<ILayer> layer)
    : m_owner(owner)
    , m_renderer(std::move(renderer))
    , m_kind(KIND_LAYER)
{
    // Both arrays point at the same wrapped object; the cast yields null, tripping the assert,
    // when the layer is not also a display object.
    m_objects[0] = std::dynamic_pointer_cast<IDisplayObject>(layer);
    assert(m_objects[0]);
    m_layers[0] = std::move(layer);
    listenToMoves(m_layers[0]);
}

void CLayerSet::listenToMoves(const std::shared_ptr<ILayer>& layer)
{
    // Only a CLayer takes a move listener; other ILayer types get none.
    auto* image = dynamic_cast<CLayer*>(layer.get());
    if (!image)
        return;
    // The listener holds only a weak pointer to m_alive, so once this set is destroyed lock fails
    // and a drag of a layer that outlived it changes nothing; while alive it routes moves through
    // this set's setLeft and setTop, which reach both pages.
    std::weak_ptr<CLayerSet*> alive = m_alive;
    image->setMoveListener([alive](float left, float top) {
        if (const auto node = alive.lock()) {
            (*node)->setLeft(left);
            (*node)->setTop(top);
        }
    });
}

std::shared_ptr<IDisplayObject> CLayerSet::getWritable()
{
    // Equal indices mean no back page yet in this commit cycle, so the first write clones the
    // front into the other slot (front 0 gives back 1); later writes reuse that clone until
    // commit.
    if (m_front == m_back) {
        m_back = 1 - m_front;
        m_objects[m_back] = m_objects[m_front]->clone(true);
        // CLayer::clone leaves the move listener unset, so the cloned layer is cached as an ILayer
        // and given its own listener.
        if (m_kind == KIND_LAYER) {
            m_layers[m_back] = std::dynamic_pointer_cast<ILayer>(m_objects[m_back]);
            listenToMoves(m_layers[m_back]);
        }
    }
    return m_objects[m_back];
}

CLayerSet::CHILD_MAP& CLayerSet::writableChildMap()
{
    if (m_frontChildren == m_backChildren) {
        m_backChildren = 1 - m_frontChildren;
        // Copying the map copies only shared pointers: both maps name the same child nodes until
        // one of them is changed.
        m_children[m_backChildren] = m_children[m_frontChildren];
    }
    return m_children[m_backChildren];
}

void CLayerSet::commit()
{
    // Children commit first, from the back map that is about to become the front one.
    for (const auto& entry : getBackChildMap())
        entry.second->commit();
    // Taken before the indices are merged, since afterwards each pair is equal.
    const bool changed = m_front != m_back || m_frontChildren != m_backChildren;
    if (m_front != m_back) {
        m_objects[m_front].reset();
        m_layers[m_front].reset();
        m_front = m_back;
    }
    if (m_frontChildren != m_backChildren) {
        // Clearing the old front map drops its references, so removed children can be freed.
        m_children[m_frontChildren].clear();
        m_frontChildren = m_backChildren;
    }
    if (changed) {
        // The front offscreen picture shows the old page: draw it again.
        m_pending |= PENDING_FRONT | PENDING_BACK;
        m_childListChanged = true;
    }
}

std::shared_ptr<CLayerSet> CLayerSet::newContainer()
{
    return std::make_shared<CLayerSet>(m_owner, m_renderer);
}

std::shared_ptr<IDisplayObject> CLayerSet::clone(bool copyProperties)
{
    std::shared_ptr<CLayerSet> copy;
    if (m_kind == KIND_CONTAINER) {
        copy = newContainer();
        if (copyProperties) {
            // cloneFor gives the copy a holder that points at the copy rather than at this set;
            // without copyProperties the copy keeps its fresh holder.
            copy->m_objects[0] = std::static_pointer_cast<CPropertyHolder>(m_objects[m_front])->cloneFor(copy.get());
        }
        // The copy shares this node's front children instead of cloning them.
        copy->m_children[0] = getFrontChildMap();
    } else if (m_kind == KIND_LAYER) {
        auto layer = std::dynamic_pointer_cast<ILayer>(m_objects[m_front]->clone(copyProperties));
        copy = std::make_shared<CLayerSet>(m_owner, m_renderer, layer);
    } else {
        copy = std::make_shared<CLayerSet>(m_owner, m_renderer, m_objects[m_front]->clone(copyProperties));
    }
    return copy;
}

// --- ILayer forwarding ---

std::shared_ptr<ISurface> CLayerSet::getSurface() const
{
    return m_kind == KIND_LAYER ? m_layers[m_front]->getSurface() : nullptr;
}

std::shared_ptr<ISurface> CLayerSet::getMask() const
{
    return m_kind == KIND_LAYER ? m_layers[m_front]->getMask() : nullptr;
}

uint32_t CLayerSet::getColorKey() const
{
    return m_kind == KIND_LAYER ? m_layers[m_front]->getColorKey() : 0u;
}

ILayer::MASK_TRANSITION CLayerSet::getMaskTransition() const
{
    // Non-layer nodes report the defaults a new CLayer has: no surface or mask, key 0, transition
    // (-1, 0), threshold 0, not draggable.
    return m_kind == KIND_LAYER ? m_layers[m_front]->getMaskTransition() : MASK_TRANSITION(-1, 0);
}

int32_t CLayerSet::getClickableThreshold() const
{
    return m_kind == KIND_LAYER ? m_layers[m_front]->getClickableThreshold() : 0;
}

bool CLayerSet::isDraggable() const
{
    return m_kind == KIND_LAYER && m_layers[m_front]->isDraggable();
}

TRectF CLayerSet::getDragArea() const
{
    return m_kind == KIND_LAYER ? m_layers[m_front]->getDragArea() : TRectF();
}

ILayer::EVENT_HANDLER CLayerSet::getEventHandler(int32_t kind) const
{
    return m_kind == KIND_LAYER ? m_layers[m_front]->getEventHandler(kind) : EVENT_HANDLER();
}

bool CLayerSet::isEventEnabled(int32_t kind) const
{
    if (m_kind == KIND_LAYER)
        return m_layers[m_front]->isEventEnabled(kind);
    // Other kinds report every valid kind as enabled, as a new CLayer does.
    return kind >= 0 && kind < EVENT_COUNT;
}

void CLayerSet::setSurface(std::shared_ptr<ISurface> surface)
{
    forBothLayers([&](ILayer& l) { l.setSurface(surface); });
}

void CLayerSet::setMask(std::shared_ptr<ISurface> mask)
{
    forBothLayers([&](ILayer& l) { l.setMask(mask); });
}

void CLayerSet::setColorKey(uint32_t rgb)
{
    forBothLayers([&](ILayer& l) { l.setColorKey(rgb); });
}

void CLayerSet::setMaskTransition(int32_t vague, int32_t step)
{
    forBothLayers([&](ILayer& l) { l.setMaskTransition(vague, step); });
}

void CLayerSet::setClickableThreshold(int32_t threshold)
{
    forBothLayers([&](ILayer& l) { l.setClickableThreshold(threshold); });
}

void CLayerSet::setDraggable(bool draggable)
{
    forBothLayers([&](ILayer& l) { l.setDraggable(draggable); });
}

void CLayerSet::setDragArea(const TRectF& area)
{
    forBothLayers([&](ILayer& l) { l.setDragArea(area); });
}

void CLayerSet::setEventHandler(int32_t kind, EVENT_HANDLER handler)
{
    forBothLayers([&](ILayer& l) { l.setEventHandler(kind, handler); });
}

void CLayerSet::setEventEnabled(int32_t kind, bool enabled)
{
    forBothLayers([&](ILayer& l) { l.setEventEnabled(kind, enabled); });
}

void CLayerSet::beginDrag()
{
    // The drag moves the layer on screen; the front page's layer tracks it.
    if (m_kind == KIND_LAYER)
        m_layers[m_front]->beginDrag();
}

// --- IDisplayObject forwarding ---

void CLayerSet::update(const CMatrix2D& parentMatrix, float parentAlpha)
{
    // Held here: an event handler may replace the page while it runs.
    const std::shared_ptr<IDisplayObject> object = m_objects[m_front];
    object->update(parentMatrix, parentAlpha);
}

void CLayerSet::draw(const CMatrix2D& parentMatrix, float parentAlpha)
{
    const std::shared_ptr<IDisplayObject> object = m_objects[m_front];
    object->draw(parentMatrix, parentAlpha);
}

void CLayerSet::updateBack(const CMatrix2D& parentMatrix, float parentAlpha)
{
    const std::shared_ptr<IDisplayObject> object = m_objects[m_back];
    // The previous value is restored rather than cleared, so a back pass nested inside another
    // keeps the flag up for child walks through activeChildMap.
    const bool previous = m_drawingBack;
    m_drawingBack = true;
    object->update(parentMatrix, parentAlpha);
    m_drawingBack = previous;
}

void CLayerSet::drawBack(const CMatrix2D& parentMatrix, float parentAlpha)
{
    const std::shared_ptr<IDisplayObject> object = m_objects[m_back];
    const bool previous = m_drawingBack;
    m_drawingBack = true;
    object->draw(parentMatrix, parentAlpha);
    m_drawingBack = previous;
}

void CLayerSet::setLeft(float value)
{
    // Updating the back page too means a later commit does not jump back to the value the clone
    // was made with.
    forBothPages([&](IDisplayObject& o) { o.setLeft(value); });
}

void CLayerSet::setTop(float value)
{
    forBothPages([&](IDisplayObject& o) { o.setTop(value); });
}

void CLayerSet::setAlpha(float value)
{
    forBothPages([&](IDisplayObject& o) { o.setAlpha(value); });
}

void CLayerSet::setAnchorX(float value)
{
    forBothPages([&](IDisplayObject& o) { o.setAnchorX(value); });
}

void CLayerSet::setAnchorY(float value)
{
    forBothPages([&](IDisplayObject& o) { o.setAnchorY(value); });
}

void CLayerSet::setXScale(float value)
{
    forBothPages([&](IDisplayObject& o) { o.setXScale(value); });
}

void CLayerSet::setYScale(float value)
{
    forBothPages([&](IDisplayObject& o) { o.setYScale(value); });
}

void CLayerSet::setRotate(float degrees)
{
    forBothPages([&](IDisplayObject& o) { o.setRotate(degrees); });
}

void CLayerSet::setReverseX(bool value)
{
    forBothPages([&](IDisplayObject& o) { o.setReverseX(value); });
}

void CLayerSet::setReverseY(bool value)
{
    forBothPages([&](IDisplayObject& o) { o.setReverseY(value); });
}

void CLayerSet::setClip(const TRectF& clip)
{
    forBothPages([&](IDisplayObject& o) { o.setClip(clip); });
}

void CLayerSet::setLayerMode(int32_t mode)
{
    forBothPages([&](IDisplayObject& o) { o.setLayerMode(mode); });
}

void CLayerSet::setNegative(bool value)
{
    forBothPages([&](IDisplayObject& o) { o.setNegative(value); });
}

void CLayerSet::setGrayscale(bool value)
{
    forBothPages([&](IDisplayObject& o) { o.setGrayscale(value); });
}

void CLayerSet::setColorMultiply(uint32_t rgb)
{
    forBothPages([&](IDisplayObject& o) { o.setColorMultiply(rgb); });
}

void CLayerSet::setVisible(bool value)
{
    forBothPages([&](IDisplayObject& o) { o.setVisible(value); });
}

void CLayerSet::addChangeFlags(uint32_t bits)
{
    forBothPages([&](IDisplayObject& o) { o.addChangeFlags(bits); });
}

void CLayerSet::addBoundingRect(TRectF& rect, const CMatrix2D& matrix, bool transformed)
{
    // Bounds and hit polygons come from the front page only; the Back variants below give the back
    // page's.
    m_objects[m_front]->addBoundingRect(rect, matrix, transformed);
}

void CLayerSet::addHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed)
{
    m_objects[m_front]->addHitPolygons(list, matrix, transformed);
}

void CLayerSet::addBoundingRectBack(TRectF& rect, const CMatrix2D& matrix, bool transformed)
{
    const bool previous = m_drawingBack;
    m_drawingBack = true;
    m_objects[m_back]->addBoundingRect(rect, matrix, transformed);
    m_drawingBack = previous;
}

void CLayerSet::addHitPolygonsBack(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed)
{
    const bool previous = m_drawingBack;
    m_drawingBack = true;
    m_objects[m_back]->addHitPolygons(list, matrix, transformed);
    m_drawingBack = previous;
}

void CLayerSet::clearDrawnFlags()
{
    for (const auto& object : m_objects) {
        if (object)
            object->clearDrawnFlags();
    }
    for (const auto& layer : m_intermediate) {
        if (auto object = std::dynamic_pointer_cast<IDisplayObject>(layer))
            object->clearDrawnFlags();
    }
    for (const auto& entry : getFrontChildMap())
        entry.second->clearDrawnFlags();
    // When the back map is the same map, its children were just visited.
    if (m_backChildren != m_frontChildren) {
        for (const auto& entry : getBackChildMap())
            entry.second->clearDrawnFlags();
    }
    // The changed-list flag lasts until drawn flags are cleared, so isPageChanged reports it for
    // both pages in between.
    m_childListChanged = false;
}

// --- Tree operations ---

std::shared_ptr<CLayerSet> CLayerSet::findLayer(std::string_view path)
{
    // For "a.b.c" the name is "a" and the rest "b.c"; with no dot, substr(0, npos) takes the whole
    // path.
    const size_t dot = path.find('.');
    const std::string_view name = path.substr(0, dot);
    // Searches the back map, so nodes bound since the last commit are found.
    const CHILD_MAP& children = getBackChildMap();
    const auto it = children.find(name);
    if (it == children.end())
        return nullptr;
    if (dot == std::string_view::npos)
        return it->second;
    if (it->second->isLeaf())
        return nullptr;
    return it->second->findLayer(path.substr(dot + 1));
}

void CLayerSet::setChild(std::string_view path, std::shared_ptr<CLayerSet> layer)
{
    // A path with 256 or more dots, more than 256 names, is refused, as is binding a node directly
    // under itself or under a leaf.
    if (isLeaf() || layer.get() == this
        || static_cast<size_t>(std::count(path.begin(), path.end(), '.')) >= kMaxDepth)
        return;
    const size_t dot = path.find('.');
    const std::string_view name = path.substr(0, dot);
    const auto it = getBackChildMap().find(name);
    if (dot != std::string_view::npos) {
        const std::string_view rest = path.substr(dot + 1);
        // An existing leaf in the middle of the path ends the call without change.
        if (it != getBackChildMap().end()) {
            const std::shared_ptr<CLayerSet> child = it->second;
            if (!child->isLeaf())
                child->setChild(rest, std::move(layer));
            return;
        }
        if (!layer)
            return;
        std::shared_ptr<CLayerSet> container = newContainer();
        // The new container goes into the writable map before the rest of the path is bound inside
        // it.
        writableChildMap().emplace(std::string(name), container);
        m_pending |= PENDING_BACK;
        m_childListChanged = true;
        container->setChild(rest, std::move(layer));
        return;
    }
    if (!layer) {
        if (it == getBackChildMap().end())
            return;
        // Looked up again because writableChildMap may have just copied the map, which leaves `it`
        // pointing into the other one.
        CHILD_MAP& children = writableChildMap();
        children.erase(children.find(name));
    } else {
        writableChildMap().insert_or_assign(std::string(name), std::move(layer));
    }
    m_pending |= PENDING_BACK;
    m_childListChanged = true;
}

bool CLayerSet::isPageChanged(bool backPage) const
{
    const auto& object = m_objects[backPage ? m_back : m_front];
    // Recurses through every child of the same page, so a change anywhere below marks this page
    // changed.
    return object->getChangeFlags() != 0 || m_childListChanged || isChildChanged(backPage);
}

bool CLayerSet::isChildChanged(bool backPage) const
{
    const CHILD_MAP& children = backPage ? getBackChildMap() : getFrontChildMap();
    for (const auto& entry : children) {
        if (entry.second->isPageChanged(backPage))
            return true;
    }
    return false;
}

} // namespace velnora
