#pragma once
// Draws one styled glyph into its cell of an atlas page: shadow, outline,
// the glyph, then underline and strikeout, with the engine's "over" rule.
#include "font/font.h"
#include "gfx/surface.h"

#include <cstdint>

namespace velnora {

struct SGlyphStyle {
    bool shadow = false;
    bool outline = false;
    bool underline = false;
    bool strikeout = false;
    uint32_t colour = 0; // each 0x00RRGGBB
    uint32_t shadowColour = 0;
    uint32_t outlineColour = 0;
    int32_t underlineSize = 0; // bar thickness and first row from the cell top
    int32_t underlinePosition = 0;
    int32_t strikeoutSize = 0;
    int32_t strikeoutPosition = 0;
};

// A rectangle of a 32-bit page; the painter never writes outside it.
struct SGlyphCell {
    ISurface* page = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The cell must be transparent black (a fresh page region).
void paintGlyph(const SGlyphCell& cell, const CFont::SGlyph& glyph, const SGlyphStyle& style);

// Lays `colour` (0x00RRGGBB) with coverage `a` over the B, G, R, A pixel.
void compositeOver(uint8_t* pixel, uint32_t colour, uint8_t a);

} // namespace velnora
