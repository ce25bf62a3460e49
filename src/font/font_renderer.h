#pragma once
// CFontRenderer: picks the first font back-end that loads a face, styles each
// glyph and keeps it in a cell of a shared 512 x 512 atlas page. Finished
// glyphs live in the process-wide glyph cache (font/glyph_cache.h).
#include "geometry/rect.h"
#include "font/font.h"
#include "fs/file_factory.h"
#include "gfx/graphics_renderer.h"
#include "gfx/image/image_loaders.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

class CGlyphCache;

class CFontRenderer {
public:
    enum STYLE : uint8_t {
        STYLE_BOLD = 0x01,
        STYLE_ITALIC = 0x02,
        STYLE_UNDERLINE = 0x04,
        STYLE_STRIKEOUT = 0x08,
        STYLE_SHADOW = 0x10,
        STYLE_OUTLINE = 0x20,
        STYLE_ONE_BIT = 0x40, // never set: cleared by setFont
    };

    // A glyph: a page and the cell on it. Empty (no surface) for a missing glyph.
    class CClippedSurface {
    public:
        CClippedSurface() = default;
        CClippedSurface(SurfacePtr surface, TRect<float> rect) : surface(std::move(surface)), rect(rect) { }
        bool empty() const { return !surface; }

        SurfacePtr surface;
        TRect<float> rect;
    };

    // Shelf packing of cells into pages, one spare pixel between cells.
    class CAtlas {
    public:
        static constexpr int32_t kPageSize = 512;

        // New pages come from `renderer` (memory surfaces when null) and add
        // their bytes to `*byteCounter` when given.
        CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, size_t* byteCounter);
        // A cell of the size on the current page, opening a new page when the
        // cell does not fit. Empty when no page can be made or the cell is
        // larger than a page.
        CClippedSurface allocate(int32_t width, int32_t height);

        const SurfacePtr& page() const { return m_page; }

    private:
        [[nodiscard]] bool newPage();

        std::shared_ptr<IGraphicsRenderer> m_renderer;
        size_t* m_byteCounter;
        int32_t m_width = kPageSize;
        int32_t m_height = kPageSize;
        SurfacePtr m_page;
        int32_t m_x = 0;
        int32_t m_y = 0;
        int32_t m_shelfHeight = 0;
    };

    // Finished glyphs go to `glyphs`, the game's cache (never null).
    // The three back-ends, in order: game font files, ".rft" files, installed fonts.
    CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CGlyphCache> glyphs,
                  std::shared_ptr<CFileFactory> files, std::shared_ptr<CImageLoaders> loaders);
    // Back-ends of the caller's choosing, tried in the given order.
    CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CGlyphCache> glyphs,
                  std::vector<std::shared_ptr<CFont>> fonts);

    // Stores face and size even when nothing loads, sets the four style bits
    // and loads the face on the first back-end that can. True when none can;
    // the previous back-end then stays selected.
    [[nodiscard]] bool setFont(std::string_view face, uint8_t size, bool bold, bool italic, bool underline, bool strikeout);
    // The character code at the start of `text` under the renderer's encoding.
    uint16_t getCharCode(std::string_view text) const;
    CClippedSurface renderGlyph(uint16_t code, uint32_t colour, uint32_t shadowColour, uint32_t outlineColour);

    int32_t getCharset() const { return m_encoding; }
    // Also sets every back-end's encoding.
    void setCharset(int32_t code);
    const std::string& getFace() const { return m_face; }
    uint8_t getSize() const { return m_size; }
    uint8_t getStyle() const { return m_style; }
    void setShadow(bool on) { setBit(STYLE_SHADOW, on); }
    void setOutline(bool on) { setBit(STYLE_OUTLINE, on); }
    const std::shared_ptr<CFont>& selectedFont() const { return m_selected; }

private:
    void setBit(uint8_t bit, bool on) { m_style = on ? (m_style | bit) : (m_style & ~bit); }
    bool isUndrawnSpace(uint16_t code) const;

    std::vector<std::shared_ptr<CFont>> m_fonts;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CGlyphCache> m_glyphs;
    std::shared_ptr<CFont> m_selected;
    int32_t m_encoding;
    std::string m_face;
    uint8_t m_size = 0;
    uint8_t m_style = 0;
};

} // namespace velnora
