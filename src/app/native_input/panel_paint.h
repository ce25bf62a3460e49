#pragma once
// Drawing of the engine-hosted controls: an installed font measured and
// drawn line by line into a 32-bit surface, rectangles, and the finished
// surface put on the renderer's output in window pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "geometry/rect.h"
#include "gfx/graphics_renderer.h"
#include "gfx/surface.h"

namespace velnora {

class CSystemFont;

class CPanelFont {
public:
    // An installed face by name; a missing face resolves to the closest
    // installed one that covers Japanese.
    CPanelFont(std::string face, int32_t size);
    ~CPanelFont();
    CPanelFont(const CPanelFont&) = delete;
    CPanelFont& operator=(const CPanelFont&) = delete;

    int32_t size() const { return m_size; }
    // Width of one line in pixels. Without a usable face every character
    // counts half the size, so layouts stay sensible.
    int32_t measure(std::string_view utf8);
    // Draws one line with the top of its cells at `y`, touching only pixels
    // inside `clip`; returns where the pen ends.
    int32_t draw(ISurface& target, int32_t x, int32_t y, std::string_view utf8, uint32_t rgb, const TRectI& clip);

private:
    bool ready();
    int32_t advanceOf(char32_t code);

    std::string m_face;
    int32_t m_size;
    std::unique_ptr<CSystemFont> m_font;
    bool m_tried = false;
    bool m_loaded = false;
    std::unordered_map<char32_t, int32_t> m_advances;
};

namespace paint {

// 0xRRGGBB colours, drawn opaque into a 32-bit surface, clipped to it.
void fillRect(ISurface& target, const TRectI& rect, uint32_t rgb);
void frameRect(ISurface& target, const TRectI& rect, uint32_t rgb);
// A one-pixel line on row `y` from `left` up to `right`, for composition text.
void underline(ISurface& target, int32_t left, int32_t right, int32_t y, uint32_t rgb);
// Puts `surface` on the renderer's output with its top-left corner at (x, y)
// output pixels, whatever the renderer's current target is.
void present(IGraphicsRenderer& renderer, const ISurface& surface, int32_t x, int32_t y);

} // namespace paint

} // namespace velnora
