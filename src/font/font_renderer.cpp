/*
 * Turns text into character codes under the renderer's encoding, and codes into styled glyph
 * cells. setFont picks the back-end. renderGlyph builds a key from the face, the three colours,
 * the style, the size and the code, and returns the cached cell on a hit. Otherwise it asks the
 * selected back-end for pixels, takes a cell from the cache's atlas for the size class, paints it
 * and stores it. renderGlyph returns nothing until some setFont has succeeded, since m_selected
 * starts null.
 */
#include "font/font_renderer.h"

#include "font/free_type_font.h"
#include "font/glyph_cache.h"
#include "font/glyph_painter.h"
#include "font/rendered_font.h"
#include "font/system_font.h"

namespace velnora {

CFontRenderer::CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CGlyphCache> glyphs,
                             std::shared_ptr<CFileFactory> files, std::shared_ptr<CImageLoaders> loaders)
    : CFontRenderer(std::move(renderer), std::move(glyphs),
                    { std::make_shared<CFreeTypeFont>(files ? files->create() : nullptr),
                      std::make_shared<CRenderedFont>(std::move(loaders), files), std::make_shared<CSystemFont>() })
{
}

CFontRenderer::CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CGlyphCache> glyphs,
                             std::vector<std::shared_ptr<CFont>> fonts)
    : m_fonts(std::move(fonts))
    , m_renderer(std::move(renderer))
    , m_glyphs(std::move(glyphs))
    , m_encoding(processEncodingFallback())
{
}

void CFontRenderer::setCharset(int32_t code)
{
    m_encoding = code;
    // Each back-end gets the same encoding so its unicodeOf conversions agree with getCharCode.
    for (const auto& font : m_fonts)
        font->setCharset(code);
}

bool CFontRenderer::setFont(std::string_view face, uint8_t size, bool bold, bool italic, bool underline, bool strikeout)
{
    m_face = std::string(face);
    m_size = size;
    setBit(STYLE_BOLD, bold);
    setBit(STYLE_ITALIC, italic);
    setBit(STYLE_UNDERLINE, underline);
    setBit(STYLE_STRIKEOUT, strikeout);
    // Shadow and outline are left alone here; only setShadow and setOutline change them.
    setBit(STYLE_ONE_BIT, false);
    for (const auto& font : m_fonts) {
        // Every back-end is asked with the Shift-JIS charset whatever m_encoding is, and with
        // monochrome off; the first that loads wins.
        if (!font->load(face, CSystemFont::CHARSET_SHIFTJIS, size, bold, italic, false)) {
            m_selected = font;
            return false;
        }
    }
    return true;
}

uint16_t CFontRenderer::getCharCode(std::string_view text) const
{
    if (text.empty())
        return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    // A lone lead byte pairs with 0, e.g. "\x82" alone gives 0x8200.
    const uint8_t next = text.size() > 1 ? byte(1) : 0;
    switch (m_encoding) {
    case ENCODING_SJIS:
        // Shift-JIS lead bytes start a two-byte code, e.g. 82 A0 gives 0x82A0.
        if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))
            return static_cast<uint16_t>(lead << 8 | next);
        return lead;
    case ENCODING_EUCJP:
        if ((lead >= 0xA1 && lead <= 0xF4) || lead == 0x8E)
            return static_cast<uint16_t>(lead << 8 | next);
        return lead;
    case ENCODING_UTF8:
        if (lead >= 0x80) {
            const size_t length = charLength(text, 0, ENCODING_UTF8);
            // E.g. C3 A9 gives 0xE9; a sequence that converts to 0 falls back to the lead byte.
            if (uint16_t unit = firstUtf16Unit(text.substr(0, length)))
                return unit;
        }
        return lead;
    default: return lead;
    }
}

bool CFontRenderer::isUndrawnSpace(uint16_t code) const
{
    const bool space = code == 0x20 || code == fullWidthSpace(m_encoding);
    // Underlined or struck-out spaces are still painted, for their bars.
    return space && !(m_style & (STYLE_UNDERLINE | STYLE_STRIKEOUT));
}

CFontRenderer::CClippedSurface CFontRenderer::renderGlyph(uint16_t code, uint32_t colour, uint32_t shadowColour,
                                                          uint32_t outlineColour)
{
    // Code 0 is what getCharCode returns for empty text, and it never renders.
    if (!m_selected || code == 0)
        return {};
    CGlyphCache& cache = *m_glyphs;
    const CGlyphCache::SKey key { m_face, static_cast<int32_t>(colour), static_cast<int32_t>(shadowColour),
                                  static_cast<int32_t>(outlineColour),
                                  uint32_t(m_style) << 24 | uint32_t(m_size) << 16 | code };
    if (const CClippedSurface* cached = cache.find(key))
        return *cached;
    CFont::SGlyph glyph;
    if (m_selected->getGlyph(code, glyph))
        return {};
    const bool shadow = m_style & STYLE_SHADOW;
    const bool outline = m_style & STYLE_OUTLINE;
    // Shadow adds 1 pixel and outline 2, 3 for both, matching how far the painter offsets those
    // layers.
    const int32_t extra = (shadow ? 1 : 0) + (outline ? 2 : 0);
    const int32_t width = glyph.advance + extra;
    const int32_t height = glyph.cellHeight + extra;
    // Sizes share an atlas by size >> 3, e.g. 24 to 31 all use class 3.
    CClippedSurface cell = cache.atlas(m_size >> 3, m_renderer).allocate(width, height);
    // A failed allocation is not cached, so a later call tries again.
    if (cell.empty())
        return {};
    // A space still gets a cell and a cache entry; only painting is skipped.
    if (!isUndrawnSpace(code)) {
        SGlyphStyle style;
        style.shadow = shadow;
        style.outline = outline;
        style.underline = m_style & STYLE_UNDERLINE;
        style.strikeout = m_style & STYLE_STRIKEOUT;
        // Only the painting drops the top byte; the key keeps all 32 bits, so colours differing
        // there get separate cells.
        style.colour = colour & 0xFFFFFF;
        style.shadowColour = shadowColour & 0xFFFFFF;
        style.outlineColour = outlineColour & 0xFFFFFF;
        style.underlineSize = m_selected->getUnderscoreSize();
        style.underlinePosition = m_selected->getUnderscorePosition();
        style.strikeoutSize = m_selected->getStrikeoutSize();
        style.strikeoutPosition = m_selected->getStrikeoutPosition();
        cell.surface->lock();
        paintGlyph({ cell.surface.get(), static_cast<int32_t>(cell.rect.left), static_cast<int32_t>(cell.rect.top), width,
                     height },
                   glyph, style);
    }
    cache.store(key, cell);
    return cell;
}

} // namespace velnora
