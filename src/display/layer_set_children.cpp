// The children of a container: updating, drawing and measuring them in child
// order on the front page, or on the back page while it is being drawn.
#include <vector>

#include "display/layer_set.h"

namespace velnora {

// The copy is bound to the same set as this holder, so both draw that set's children; properties
// are copied only when asked.
std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::clone(bool copyProperties)
{
    auto copy = std::make_shared<CPropertyHolder>(m_set);
    if (copyProperties)
        copyPropertiesTo(*copy);
    return copy;
}

// Unlike clone, this binds the copy to another set and always copies properties.
std::shared_ptr<CLayerSet::CPropertyHolder> CLayerSet::CPropertyHolder::cloneFor(CLayerSet* set) const
{
    auto copy = std::make_shared<CPropertyHolder>(set);
    copyPropertiesTo(*copy);
    return copy;
}

// Updating the holder updates the set's children; changeFlags is not used.
void CLayerSet::CPropertyHolder::prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    m_set->updateChildren(world, alpha);
}

void CLayerSet::CPropertyHolder::drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    m_set->drawChildren(world, alpha);
}

// When the matrix does not yet include this holder's own transform, it is applied to a copy first.
// Children are then passed false so that each applies its own.
void CLayerSet::CPropertyHolder::addBoundingRect(TRectF& rect, const CMatrix2D& matrix, bool transformed)
{
    CMatrix2D m = matrix;
    if (!transformed)
        applyLocalTransform(m);
    m_set->addChildrenBoundingRects(rect, m);
}

void CLayerSet::CPropertyHolder::addHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix, bool transformed)
{
    CMatrix2D m = matrix;
    if (!transformed)
        applyLocalTransform(m);
    m_set->addChildrenHitPolygons(list, m);
}

// Children are updated in map order on the page that m_drawingBack selects, read once before the
// walk, so a handler that switches it does not change the page for the remaining children.
void CLayerSet::updateChildren(const CMatrix2D& world, float alpha)
{
    // Mouse events run here and their handlers may change the tree: walk a
    // snapshot that keeps every child alive.
    const bool back = m_drawingBack;
    const CHILD_MAP& map = activeChildMap();
    // Walking the map itself would break if a handler inserted or erased a child during the loop.
    std::vector<std::shared_ptr<CLayerSet>> children;
    children.reserve(map.size());
    for (const auto& entry : map)
        children.push_back(entry.second);
    for (const auto& child : children) {
        if (back)
            child->updateBack(world, alpha);
        else
            child->update(world, alpha);
    }
}

void CLayerSet::drawChildren(const CMatrix2D& world, float alpha)
{
    // With intermediate render on, drawIntermediate draws the children into an offscreen surface
    // instead of drawing them here.
    if (isIntermediateRender()) {
        drawIntermediate(world, alpha);
        return;
    }
    const bool back = m_drawingBack;
    for (const auto& entry : activeChildMap()) {
        if (back)
            entry.second->drawBack(world, alpha);
        else
            entry.second->draw(world, alpha);
    }
}

// Each child adds its own bounds under matrix. rect accumulates across all children, so its
// starting value comes from the caller; renderIntermediateSurface passes an identity matrix.
void CLayerSet::addChildrenBoundingRects(TRectF& rect, const CMatrix2D& matrix)
{
    const bool back = m_drawingBack;
    for (const auto& entry : activeChildMap()) {
        if (back)
            entry.second->addBoundingRectBack(rect, matrix, false);
        else
            entry.second->addBoundingRect(rect, matrix, false);
    }
}

// Hit polygons are appended on the same page and in the same order as drawing.
void CLayerSet::addChildrenHitPolygons(POLYGON_LIST& list, const CMatrix2D& matrix)
{
    const bool back = m_drawingBack;
    for (const auto& entry : activeChildMap()) {
        if (back)
            entry.second->addHitPolygonsBack(list, matrix, false);
        else
            entry.second->addHitPolygons(list, matrix, false);
    }
}

} // namespace velnora
