/*
 * Paints a back-end's glyph into its atlas cell in up to three layers: shadow, outline, then face.
 * Without an outline the face sits at the glyph's offsets and the shadow one pixel down-right.
 * With an outline its 3 x 3 rim spans offsets 0 to 2, the face sits at 1 and the shadow at 3. The
 * first layer overwrites pixels and later layers blend through compositeOver. CCellWriter clips
 * each write to the cell and stores B, G, R, A bytes.
 */
#include "font/glyph_painter.h"

#include <algorithm>
#include <vector>

namespace velnora {

namespace {

class CCellWriter {
public:
    explicit CCellWriter(const SGlyphCell& cell) : m_cell(cell) { }

    int32_t width() const { return m_cell.width; }
    int32_t height() const { return m_cell.height; }
    // Null outside the cell.
    uint8_t* at(int32_t x, int32_t y) const
    {
        // Writes outside the cell are dropped here, so layers shifted past the edge are clipped.
        if (x < 0 || y < 0 || x >= m_cell.width || y >= m_cell.height)
            return nullptr;
        uint8_t* row = m_cell.page->getRow(m_cell.y + y);
        // Four bytes per pixel, offset by the cell's place on the page.
        return row ? row + static_cast<size_t>(m_cell.x + x) * 4 : nullptr;
    }
    void put(int32_t x, int32_t y, uint32_t colour, uint8_t a) const
    {
        if (uint8_t* p = at(x, y)) {
            // The colour's low byte goes first: B, G, R, then alpha.
            p[0] = static_cast<uint8_t>(colour);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour >> 16);
            p[3] = a;
        }
    }
    void over(int32_t x, int32_t y, uint32_t colour, uint8_t a) const
    {
        if (uint8_t* p = at(x, y))
            compositeOver(p, colour, a);
    }
    // Rows first .. first + count - 1, clipped, across the whole cell, opaque.
    void bar(int32_t first, int32_t count, uint32_t colour) const
    {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t y = first + i;
            if (y >= m_cell.height)
                break;
            // Rows above the cell are skipped by the y >= 0 test in the loop condition.
            for (int32_t x = 0; y >= 0 && x < m_cell.width; ++x)
                put(x, y, colour, 255);
        }
    }

private:
    const SGlyphCell& m_cell;
};

uint8_t coverage(const CFont::SGlyph& g, int32_t x, int32_t y)
{
    const uint8_t* row = g.pixels + static_cast<size_t>(y) * g.pitch;
    // A colour glyph's alpha byte serves as its coverage.
    return g.bytesPerPixel == 4 ? row[x * 4 + 3] : row[x];
}

uint32_t ownColour(const CFont::SGlyph& g, int32_t x, int32_t y)
{
    const uint8_t* p = g.pixels + static_cast<size_t>(y) * g.pitch + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

template <class F> void eachPixel(const CFont::SGlyph& g, F&& f)
{
    if (!g.pixels)
        return;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x)
            f(x, y);
}

void bars(const CCellWriter& cell, const SGlyphStyle& style, int32_t shift, uint32_t colour)
{
    if (style.underline)
        cell.bar(shift + style.underlinePosition, style.underlineSize, colour);
    if (style.strikeout)
        cell.bar(shift + style.strikeoutPosition, style.strikeoutSize, colour);
}

void paintShadow(const CCellWriter& cell, const CFont::SGlyph& g, const SGlyphStyle& style)
{
    // The shadow lands 1 past the face: offset 1 alone, or 3 behind an outline whose face sits at
    // 1.
    const int32_t s = style.outline ? 3 : 1;
    eachPixel(g, [&](int32_t x, int32_t y) {
        // The shadow is the first layer, so it overwrites.
        cell.put(g.xOffset + s + x, g.yOffset + s + y, style.shadowColour, coverage(g, x, y));
    });
    bars(cell, style, s, style.shadowColour);
}

void raiseRows(std::vector<uint8_t>& mask, const CCellWriter& cell, int32_t first, int32_t count)
{
    // A negative start is clamped to row 0; e.g. position 20 with count 4 raises rows 20 to 23.
    for (int32_t y = std::max(first, 0); y < first + count && y < cell.height(); ++y)
        std::fill_n(mask.begin() + static_cast<size_t>(y) * cell.width(), cell.width(), 255);
}

void paintOutline(const CCellWriter& cell, const CFont::SGlyph& g, const SGlyphStyle& style, bool overShadow)
{
    const int32_t w = cell.width();
    const int32_t h = cell.height();
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    eachPixel(g, [&](int32_t x, int32_t y) {
        const uint8_t c = coverage(g, x, y);
        for (int32_t dy = 0; dy < 3; ++dy) {
            for (int32_t dx = 0; dx < 3; ++dx) {
                const int32_t mx = g.xOffset + x + dx;
                const int32_t my = g.yOffset + y + dy;
                if (mx < w && my < h) {
                    uint8_t& m = mask[static_cast<size_t>(my) * w + mx];
                    // Overlapping blocks keep the larger coverage, e.g. neighbours of 100 and 200
                    // leave 200.
                    m = std::max(m, c);
                }
            }
        }
    });
    // A bar drawn at row 1 + p is outlined from row p to row p + size + 1,
    // the same one-pixel rim the 3 x 3 block gives each glyph pixel.
    if (style.underline)
        raiseRows(mask, cell, style.underlinePosition, style.underlineSize + 2);
    if (style.strikeout)
        raiseRows(mask, cell, style.strikeoutPosition, style.strikeoutSize + 2);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t m = mask[static_cast<size_t>(y) * w + x];
            if (overShadow)
                cell.over(x, y, style.outlineColour, m);
            else
                cell.put(x, y, style.outlineColour, m);
        }
    }
}

void paintFace(const CCellWriter& cell, const CFont::SGlyph& g, const SGlyphStyle& style, bool direct)
{
    // The face moves in 1 so the rim surrounds it.
    const int32_t o = style.outline ? 1 : 0;
    eachPixel(g, [&](int32_t x, int32_t y) {
        const uint32_t colour = g.bytesPerPixel == 4 ? ownColour(g, x, y) : style.colour;
        if (direct)
            cell.put(g.xOffset + o + x, g.yOffset + o + y, colour, coverage(g, x, y));
        else
            cell.over(g.xOffset + o + x, g.yOffset + o + y, colour, coverage(g, x, y));
    });
    bars(cell, style, o, style.colour);
}

} // namespace

void compositeOver(uint8_t* pixel, uint32_t colour, uint8_t a)
{
    const int32_t d = pixel[3];
    // E.g. a = 128 over d = 255 gives 128 + 126 = 254.
    const int32_t alpha = a + (d * (255 - a) >> 8);
    // A fully transparent result leaves the colour bytes as they were.
    if (alpha > 0) {
        const float scale = static_cast<float>(alpha) / 255.0f;
        for (int c = 0; c < 3; ++c) {
            const int32_t old = pixel[c];
            const int32_t fresh = static_cast<int32_t>(colour >> (8 * c) & 0xFF);
            // The old colour, weighted by its alpha and what the new one leaves, plus the new
            // weighted by a, is divided by the result's alpha so stored colour stays unweighted.
            const int32_t sum = ((old * d >> 8) * (255 - a) >> 8) + fresh * a / 256;
            pixel[c] = static_cast<uint8_t>(std::min(255.0f, static_cast<float>(sum) / scale));
        }
    }
    pixel[3] = static_cast<uint8_t>(alpha);
}

void paintGlyph(const SGlyphCell& cell, const CFont::SGlyph& glyph, const SGlyphStyle& style)
{
    // Nothing is painted without a page or on an empty cell.
    if (!cell.page || cell.width <= 0 || cell.height <= 0)
        return;
    const CCellWriter writer(cell);
    if (style.shadow)
        paintShadow(writer, glyph, style);
    if (style.outline)
        paintOutline(writer, glyph, style, style.shadow);
    // The face overwrites only when no earlier layer was drawn; otherwise it blends over them.
    paintFace(writer, glyph, style, !style.shadow && !style.outline);
}

} // namespace velnora
