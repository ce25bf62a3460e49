/*
 * Draws the engine-hosted controls in software: CPanelFont loads an installed face on first use,
 * caches each character's advance, and blends glyph coverage into a 32-bit surface clipped to a
 * rectangle. The paint helpers fill opaque rectangles clipped to the surface and build frames and
 * underlines from one-pixel fills. present then puts the finished surface on the renderer's
 * output. Colours are 0xRRGGBB; every pixel written gets full alpha.
 */
#include "app/native_input/panel_paint.h"

#include <algorithm>

#include "base/encoding.h"
#include "app/native_input/utf8_text.h"
#include "geometry/layer_draw_state.h"
#include "font/system_font.h"

namespace velnora {

namespace {

// Alpha byte of a 0xAARRGGBB pixel, ORed into every written pixel so the result is opaque.
constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t* pixelRow(ISurface& target, int32_t y)
{
    return reinterpret_cast<uint32_t*>(target.getRow(y));
}

// A8 surfaces hold one byte per pixel, so the 32-bit row writes below must skip them; empty
// surfaces have no rows.
bool isDrawable(const ISurface& target)
{
    return target.getFormat() != ISurface::FORMAT_A8 && target.getWidth() > 0 && target.getHeight() > 0;
}

// Mixes the blue, green and red bytes (shifts 0, 8, 16) by `coverage` out of 255, rounding to
// nearest; alpha is forced opaque. Example: dst 0, source 255, coverage 128 gives (32640 + 127) /
// 255 = 128.
uint32_t blend(uint32_t dst, uint32_t rgb, uint32_t coverage)
{
    uint32_t out = kOpaque;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t d = (dst >> shift) & 0xFF;
        const uint32_t s = (rgb >> shift) & 0xFF;
        const uint32_t v = (d * (255 - coverage) + s * coverage + 127) / 255;
        out |= v << shift;
    }
    return out;
}

} // namespace

CPanelFont::CPanelFont(std::string face, int32_t size)
    : m_face(std::move(face))
    , m_size(std::clamp(size, 1, 255))
{
}

CPanelFont::~CPanelFont() = default;

// Loads the face once only: a failed load is not retried, so every later call answers false
// without touching the system font again.
bool CPanelFont::ready()
{
    if (!m_tried) {
        m_tried = true;
        m_font = std::make_unique<CSystemFont>();
        m_font->setCharset(ENCODING_UTF8);
        // The negation shows that load reports failure with true.
        m_loaded
            = !m_font->load(m_face, CSystemFont::CHARSET_SHIFTJIS, static_cast<uint8_t>(m_size), false, false, false);
    }
    return m_loaded;
}

// Advances are cached per code point, including the fallback, so a missing glyph is looked up once
// only.
int32_t CPanelFont::advanceOf(char32_t code)
{
    const auto known = m_advances.find(code);
    if (known != m_advances.end())
        return known->second;
    // Fallback of half the size when no face is loaded, the glyph is missing, or the code point is
    // beyond the 16-bit glyph index.
    int32_t advance = m_size / 2;
    CFont::SGlyph glyph;
    if (ready() && code <= 0xFFFF && !m_font->getGlyph(static_cast<uint16_t>(code), glyph))
        advance = glyph.advance;
    m_advances.emplace(code, advance);
    return advance;
}

// Broken bytes step one at a time and count as U+FFFD, so measure and draw walk the text
// identically.
int32_t CPanelFont::measure(std::string_view utf8)
{
    int32_t width = 0;
    for (size_t pos = 0; pos < utf8.size(); pos += utf8::characterLength(utf8, pos))
        width += advanceOf(utf8::decode(utf8, pos));
    return width;
}

// The pen advances for every character, drawn or not, so glyphs left of the clip still move later
// ones into place.
int32_t CPanelFont::draw(
    ISurface& target, int32_t x, int32_t y, std::string_view utf8, uint32_t rgb, const TRectI& clip)
{
    const bool drawable = isDrawable(target) && ready();
    // Clip intersected with the surface, so row and column indices stay inside it.
    const int32_t left = std::max(clip.left, 0);
    const int32_t top = std::max(clip.top, 0);
    const int32_t right = std::min(clip.left + clip.width, target.getWidth());
    const int32_t bottom = std::min(clip.top + clip.height, target.getHeight());
    for (size_t pos = 0; pos < utf8.size(); pos += utf8::characterLength(utf8, pos)) {
        const char32_t code = utf8::decode(utf8, pos);
        const int32_t advance = advanceOf(code);
        CFont::SGlyph glyph;
        // Glyphs wholly left or right of the clip are skipped; as in advanceOf, getGlyph signals
        // success with false.
        if (drawable && x < right && x + advance > left && code <= 0xFFFF
            && !m_font->getGlyph(static_cast<uint16_t>(code), glyph) && glyph.pixels) {
            for (int32_t gy = 0; gy < glyph.height; ++gy) {
                const int32_t py = y + glyph.yOffset + gy;
                if (py < top || py >= bottom)
                    continue;
                uint32_t* row = pixelRow(target, py);
                const uint8_t* source = glyph.pixels + static_cast<size_t>(gy) * glyph.pitch;
                for (int32_t gx = 0; gx < glyph.width; ++gx) {
                    const int32_t px = x + glyph.xOffset + gx;
                    if (px < left || px >= right)
                        continue;
                    // Colour glyphs (B, G, R, A) count by their alpha.
                    const uint32_t coverage
                        = glyph.bytesPerPixel == 4 ? source[gx * 4 + 3] : source[gx * glyph.bytesPerPixel];
                    if (coverage != 0)
                        row[px] = blend(row[px], rgb, coverage);
                }
            }
        }
        x += advance;
    }
    return x;
}

namespace paint {

// Fills with the colour made opaque; parts outside the surface are dropped.
void fillRect(ISurface& target, const TRectI& rect, uint32_t rgb)
{
    if (!isDrawable(target))
        return;
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.left + rect.width, target.getWidth());
    const int32_t bottom = std::min(rect.top + rect.height, target.getHeight());
    for (int32_t y = top; y < bottom; ++y)
        std::fill(pixelRow(target, y) + left, pixelRow(target, y) + std::max(left, right), kOpaque | rgb);
}

// Four one-pixel edges; for a width or height of 1 they overlap, which is harmless.
void frameRect(ISurface& target, const TRectI& rect, uint32_t rgb)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    fillRect(target, TRectI(rect.left, rect.top, rect.width, 1), rgb);
    fillRect(target, TRectI(rect.left, rect.top + rect.height - 1, rect.width, 1), rgb);
    fillRect(target, TRectI(rect.left, rect.top, 1, rect.height), rgb);
    fillRect(target, TRectI(rect.left + rect.width - 1, rect.top, 1, rect.height), rgb);
}

void underline(ISurface& target, int32_t left, int32_t right, int32_t y, uint32_t rgb)
{
    if (right > left)
        fillRect(target, TRectI(left, y, right - left, 1), rgb);
}

// Draws on the output (null target) and then puts the previous target back, so stage drawing that
// follows still lands where it did before.
void present(IGraphicsRenderer& renderer, const ISurface& surface, int32_t x, int32_t y)
{
    ISurface* previous = renderer.getRenderTarget();
    renderer.setRenderTarget(nullptr);
    CLayerDrawState state;
    state.world = CMatrix2D::translation(static_cast<float>(x), static_cast<float>(y));
    renderer.drawLayer(surface, nullptr, state);
    renderer.setRenderTarget(previous);
}

} // namespace paint

} // namespace velnora
