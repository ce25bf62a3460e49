#pragma once
// Synthetic glyphs, a scripted font back-end and ".rft" files built in memory.
#include "font/font.h"
#include "font/rendered_font_file.h"
#include "gfx/surface.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velnora::test {

// A glyph with its own pixel storage.
struct SFakeGlyph {
    int32_t advance = 0;
    int32_t cellHeight = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 1;
    std::vector<uint8_t> pixels; // rows of width * bytesPerPixel
};

// A back-end whose faces and glyphs the test decides.
class CFakeFont : public CFont {
public:
    explicit CFakeFont(std::string face) : m_face(std::move(face)) { }

    bool load(std::string_view face, int32_t, uint8_t size, bool, bool, bool) override
    {
        ++loads;
        if (face != m_face)
            return true;
        m_size = size;
        return false;
    }
    bool getGlyph(uint16_t code, SGlyph& glyph) override;

    void setBars(int32_t underSize, int32_t underPos, int32_t strikeSize, int32_t strikePos)
    {
        m_underscoreSize = underSize;
        m_underscorePosition = underPos;
        m_strikeoutSize = strikeSize;
        m_strikeoutPosition = strikePos;
    }

    std::map<uint16_t, SFakeGlyph> glyphs;
    int loads = 0;
    int glyphCalls = 0;

private:
    std::string m_face;
};

// A w x h coverage glyph filled with `value`, advance w + 1, cell height h + 1.
SFakeGlyph solidGlyph(int32_t w, int32_t h, uint8_t value);

// B, G, R, A of a 32-bit pixel.
uint32_t pixelAt(const ISurface& surface, int32_t x, int32_t y);

// An 8-bit grey PNG (or 32-bit RGBA with `colour`) of w x h filled with value.
std::string pngBytes(int32_t w, int32_t h, uint8_t value, bool colour = false);

// An ".rft" file: `magic` and a table over `layout`, up to the last given
// code, whose entries for the given codes hold the given bytes (others empty).
std::string rftBytes(const char* magic, CRenderedFontFile::LAYOUT layout, const std::map<uint16_t, std::string>& entries);

} // namespace velnora::test
