// Scroll mode: the backlog as a layer of the tree, every page laid out one
// below the other, text layers only for the pages inside the visible area.
#include "text/backlog/back_log.h"

#include "display/script/engine_stage.h"
#include "display/script/velnora_layer.h"

#include <algorithm>
#include <cmath>

namespace velnora {

namespace {

// Indexes the four-float rectangles, both the pages' placed boxes and the visible area, in left,
// top, right, bottom order.
enum EDGE { LEFT, TOP, RIGHT, BOTTOM };

} // namespace

// Returns true with nothing changed when there are no pages, so bind refuses. Otherwise it drops
// every page layer and resets the displayed range to -1, which makes the next prepareContent run
// firstLayout again.
bool CBackLog::resetDisplay()
{
    if (m_pages.empty())
        return true;
    dropPageLayers();
    // A new binding starts at the top whatever the last one scrolled to;
    // setTop itself ignores the call while scroll max is not negative.
    CDisplayObject::setTop(0.0f);
    // Page mode and scroll mode exclude each other: prepareContent and drawContent skip all scroll
    // work while this layer is set.
    m_pageModeLayer.reset();
    return false;
}

// Fails without a stage or pages. On success, a new layer wrapping this backlog replaces whatever
// child the root held under `name`, and the name is kept so isBound turns true.
bool CBackLog::bind(const std::string& name)
{
    if (!m_stage || resetDisplay())
        return true;
    m_stage->stage().getRoot()->setChild(name, m_stage->newLayer(std::static_pointer_cast<IDisplayObject>(shared_from_this())));
    m_boundName = name;
    return false;
}

void CBackLog::unbind(const std::string& name)
{
    if (m_stage) {
        // Only our own node: another layer of that name is not ours to drop.
        const std::shared_ptr<CLayerSet> node = m_stage->stage().getRoot()->findLayer(name);
        if (node && node->getBackDisplayObject().get() == static_cast<IDisplayObject*>(this))
            m_stage->stage().getRoot()->setChild(name, nullptr);
    }
    // The name is cleared and page mode closed even when the node was not ours.
    m_boundName.clear();
    close();
}

std::shared_ptr<IDisplayObject> CBackLog::clone(bool)
{
    // There is one backlog: both pages of its tree node show it.
    return shared_from_this();
}

// Scrolling exists only after a layout left scroll max negative, meaning the content is taller
// than the area. Example: with scroll max -300, setTop(-500) gives -300 and setTop(20) gives 0.
// Only a real change reaches the base setter.
void CBackLog::setTop(float value)
{
    if (m_scrollMax >= 0.0f || !std::isfinite(value))
        return;
    value = std::clamp(value, m_scrollMax, 0.0f);
    if (value != getTop())
        CDisplayObject::setTop(value);
}

uint32_t CBackLog::getChangeFlags() const
{
    uint32_t flags = CDisplayObject::getChangeFlags();
    // With nothing laid out, or with page mode active, only the node's own flags count.
    if (m_displayedMin < 0 || m_pageModeLayer)
        return flags;
    for (int32_t i = m_displayedMin; i <= m_displayedMax; ++i)
        if (const LAYER_PTR& layer = m_pages[static_cast<size_t>(i)].pageLayer)
            if (layer->getChangeFlags() != 0)
                flags |= CHANGE_CONTENT;
    return flags;
}

void CBackLog::clearDrawnFlags()
{
    CDisplayObject::clearDrawnFlags();
    // Every page layer is cleared, not just those in the displayed range.
    for (CPage& page : m_pages)
        if (page.pageLayer)
            page.pageLayer->clearDrawnFlags();
}

bool CBackLog::intersects(int32_t page, const std::array<float, 4>& area) const
{
    const std::array<float, 4>& r = m_pages[static_cast<size_t>(page)].placed;
    // Inclusive on all four edges, so a page that only touches the area counts as visible.
    return r[LEFT] <= area[RIGHT] && r[RIGHT] >= area[LEFT] && r[TOP] <= area[BOTTOM] && r[BOTTOM] >= area[TOP];
}

// The page layer is made at most once. The template is cloned with its properties, its text
// cleared, the page run in scroll mode and the layer moved to the page offset. Without a template,
// or when the clone is not a linkable text layer, the page stays without a layer.
void CBackLog::showPage(int32_t page)
{
    CPage& entry = m_pages[static_cast<size_t>(page)];
    if (entry.pageLayer)
        return;
    const LAYER_PTR& pattern = templateLayer();
    if (!pattern)
        return;
    LAYER_PTR layer = std::dynamic_pointer_cast<CLinkableTextLayer>(pattern->clone(true));
    if (!layer)
        return;
    layer->clearNow();
    const size_t index = static_cast<size_t>(page);
    renderPage(m_fontStacks[index], m_blockLists[index], true, *layer);
    layer->setTop(entry.pageOffset);
    entry.pageLayer = std::move(layer);
    addChangeFlags(CHANGE_CONTENT);
}

void CBackLog::dropPage(int32_t page)
{
    // Out-of-range pages are ignored, so callers can pass the range ends unchecked.
    if (page < 0 || page >= pageCount())
        return;
    CPage& entry = m_pages[static_cast<size_t>(page)];
    if (entry.pageLayer) {
        entry.pageLayer.reset();
        addChangeFlags(CHANGE_CONTENT);
    }
}

void CBackLog::dropPageLayers()
{
    for (CPage& page : m_pages)
        page.pageLayer.reset();
    // A redraw is requested only if something had been displayed.
    if (m_displayedMin >= 0 || m_displayedMax >= 0)
        addChangeFlags(CHANGE_CONTENT);
    m_displayedMin = -1;
    m_displayedMax = -1;
    m_scrollMax = 0.0f;
}

// The renderer's output rectangle, inset by the display fit offsets, is mapped back through the
// inverse world matrix. The bounding box of the four corners keeps the rectangle well formed under
// rotation or flips. The -1 makes the corners inclusive pixel coordinates.
std::array<float, 4> CBackLog::visibleArea(const CMatrix2D& world) const
{
    float outWidth = 0.0f;
    float outHeight = 0.0f;
    float e = 0.0f;
    float d = 0.0f;
    if (m_stage) {
        const CStage& stage = m_stage->stage();
        outWidth = static_cast<float>(stage.getRenderer()->getWidth());
        outHeight = static_cast<float>(stage.getRenderer()->getHeight());
        e = stage.getDisplayFit().offsetX;
        d = stage.getDisplayFit().offsetY;
    }
    const CMatrix2D inverse = world.inverse();
    const TPointF corners[4] = {
        inverse.transform(e, d),
        inverse.transform(outWidth - e - 1.0f, d),
        inverse.transform(e, outHeight - d - 1.0f),
        inverse.transform(outWidth - e - 1.0f, outHeight - d - 1.0f),
    };
    std::array<float, 4> area { corners[0].x, corners[0].y, corners[0].x, corners[0].y };
    for (const TPointF& p : corners) {
        area[LEFT] = std::min(area[LEFT], p.x);
        area[TOP] = std::min(area[TOP], p.y);
        area[RIGHT] = std::max(area[RIGHT], p.x);
        area[BOTTOM] = std::max(area[BOTTOM], p.y);
    }
    return area;
}

// Pages are stacked from the top margin, each (bottom - top + 1) tall, with the middle margin
// after each one, the last included. Example: top margin 10, middle 5, page heights 100 and 50:
// offsets are 10 and 115, and the result is 170 plus the bottom margin. Only the last page gets a
// layer, because the view starts scrolled to the end.
float CBackLog::firstLayout()
{
    m_displayedMin = m_displayedMax = pageCount() - 1;
    float y = m_marginTop;
    for (CPage& page : m_pages) {
        page.pageOffset = y;
        // Page layers are drawn with the text box's top left out (renderPage
        // in scroll mode), so the text begins at the page offset itself.
        page.placed = { page.left, y, page.right, y + (page.bottom - page.top) };
        y += (page.bottom - page.top + 1.0f) + m_marginMiddle;
    }
    showPage(m_displayedMax);
    return y + m_marginBottom;
}

void CBackLog::prepareContent(const CMatrix2D& world, float alpha, uint32_t)
{
    if (m_pages.empty() || m_pageModeLayer)
        return;
    std::array<float, 4> area = visibleArea(world);
    if (m_displayedMin < 0 && m_displayedMax < 0) {
        const float contentHeight = firstLayout();
        const float oldTop = getTop();
        // Area height minus content height. Example: area rows 0 to 719 (720) with content 1000
        // gives -280, and setTop moves to the bottom. Content that fits gives a value of zero or
        // more, so setTop ignores it and nothing scrolls.
        m_scrollMax = (area[BOTTOM] - area[TOP] + 1.0f) - contentHeight;
        setTop(m_scrollMax);
        // This frame's matrix predates the move: shift the area by it.
        const float moved = getTop() - oldTop;
        area[TOP] -= moved;
        area[BOTTOM] -= moved;
    }
    int32_t& lo = m_displayedMin;
    int32_t& hi = m_displayedMax;
    // Shrinks the range from both ends, dropping pages that left the area, but always keeps at
    // least one page.
    while (lo < hi && !intersects(lo, area))
        dropPage(lo++);
    while (lo < hi && !intersects(hi, area))
        dropPage(hi--);
    // After a long jump even the last page is outside. The first intersecting page from the top
    // starts a new range; if none intersects, the old page stays.
    if (lo == hi && !intersects(lo, area)) {
        for (int32_t i = 0; i < pageCount(); ++i)
            if (intersects(i, area)) {
                dropPage(lo);
                lo = hi = i;
                showPage(i);
                break;
            }
    }
    // Grows outward while neighbours intersect. This keeps the range contiguous, which relies on
    // the pages being laid out in order from top to bottom.
    for (int32_t i = lo - 1; i >= 0 && intersects(i, area); --i) {
        lo = i;
        showPage(i);
    }
    for (int32_t i = hi + 1; i < pageCount() && intersects(i, area); ++i) {
        hi = i;
        showPage(i);
    }
    for (int32_t i = lo; i <= hi; ++i)
        if (const LAYER_PTR& layer = m_pages[static_cast<size_t>(i)].pageLayer)
            layer->update(world, alpha);
}

void CBackLog::drawContent(const CMatrix2D& world, float alpha, uint32_t)
{
    if (m_displayedMin < 0 || m_pageModeLayer)
        return;
    // The pageCount bound keeps the loop inside the page list even if the range is stale.
    for (int32_t i = m_displayedMin; i <= m_displayedMax && i < pageCount(); ++i)
        if (const LAYER_PTR& layer = m_pages[static_cast<size_t>(i)].pageLayer)
            layer->draw(world, alpha);
}

} // namespace velnora
