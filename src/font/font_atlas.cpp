/*
 * Packs glyph cells into 512 x 512 A8R8G8B8 pages on shelves. Cells go left to right along a
 * shelf, and a full shelf starts a new one below the tallest cell placed on it. A full page is
 * replaced by a fresh one, after which all later cells come from the new page.
 */
#include "font/font_renderer.h"

#include "gfx/memory_surface.h"

#include <algorithm>

namespace velnora {

CFontRenderer::CAtlas::CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, size_t* byteCounter)
    : m_renderer(std::move(renderer))
    , m_byteCounter(byteCounter)
{
}

bool CFontRenderer::CAtlas::newPage()
{
    SurfacePtr page = m_renderer ? m_renderer->createSurface() : std::make_shared<CSurface>();
    // newPage reports failure as true; a new page is locked and cleared before any cell on it is
    // handed out.
    if (!page || page->create(m_width, m_height, ISurface::FORMAT_A8R8G8B8))
        return true;
    page->lock();
    page->clear();
    m_page = std::move(page);
    m_x = m_y = 0;
    m_shelfHeight = 0;
    // Each page adds 512 * 512 * 4 = 1,048,576 bytes to the shared counter.
    if (m_byteCounter)
        *m_byteCounter += static_cast<size_t>(m_width) * m_height * 4;
    return false;
}

CFontRenderer::CClippedSurface CFontRenderer::CAtlas::allocate(int32_t width, int32_t height)
{
    // A cell larger than a page would be written past its edge.
    if (width < 0 || height < 0 || width > m_width || height > m_height)
        return {};
    if (!m_page && newPage())
        return {};
    if (m_x + width > m_width) {
        // The + 1 is the spare row between shelves; e.g. a shelf of height 24 at y 0 puts the next
        // at y 25.
        m_y += m_shelfHeight + 1;
        m_x = 0;
        m_shelfHeight = 0;
    }
    // A cell past the bottom goes to a fresh page, where newPage has reset x, y and the shelf
    // height to 0.
    if (m_y + height > m_height && newPage())
        return {};
    m_shelfHeight = std::max(m_shelfHeight, height);
    CClippedSurface cell(m_page, TRect<float>(static_cast<float>(m_x), static_cast<float>(m_y),
                                              static_cast<float>(width), static_cast<float>(height)));
    // The + 1 is the spare column between cells.
    m_x += width + 1;
    return cell;
}

} // namespace velnora
