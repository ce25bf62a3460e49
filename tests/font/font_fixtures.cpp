#include "font_fixtures.h"

#include <gtest/gtest.h>

#include "gfx/image/png.h"
#include "gfx/memory_surface.h"

#include <cstring>

namespace velnora::test {

bool CFakeFont::getGlyph(uint16_t code, SGlyph& glyph)
{
    ++glyphCalls;
    auto found = glyphs.find(code);
    if (found == glyphs.end())
        return true;
    const SFakeGlyph& g = found->second;
    glyph = SGlyph {};
    glyph.pixels = g.pixels.empty() ? nullptr : g.pixels.data();
    glyph.advance = g.advance;
    glyph.cellHeight = g.cellHeight;
    glyph.xOffset = g.xOffset;
    glyph.yOffset = g.yOffset;
    glyph.width = g.width;
    glyph.height = g.height;
    glyph.bytesPerPixel = g.bytesPerPixel;
    glyph.pitch = g.width * g.bytesPerPixel;
    glyph.fitCell();
    return false;
}

SFakeGlyph solidGlyph(int32_t w, int32_t h, uint8_t value)
{
    SFakeGlyph g;
    g.advance = w + 1;
    g.cellHeight = h + 1;
    g.width = w;
    g.height = h;
    g.pixels.assign(static_cast<size_t>(w) * h, value);
    return g;
}

uint32_t pixelAt(const ISurface& surface, int32_t x, int32_t y)
{
    return static_cast<uint32_t>(surface.getPixel({ x, y }));
}

std::string pngBytes(int32_t w, int32_t h, uint8_t value, bool colour)
{
    CSurface surface;
    EXPECT_FALSE(surface.create(w, h, colour ? ISurface::FORMAT_A8R8G8B8 : ISurface::FORMAT_A8));
    surface.fill(colour ? (uint32_t(value) << 24 | 0x112233) : value);
    std::vector<uint8_t> out;
    EXPECT_FALSE(CPng().encode(surface, out, 6, {}));
    return std::string(out.begin(), out.end());
}

std::string rftBytes(const char* magic, CRenderedFontFile::LAYOUT layout, const std::map<uint16_t, std::string>& entries)
{
    // The table ends after the last entry given, which keeps files small;
    // codes past it read entry data as table and fail like broken entries.
    uint32_t count = 1;
    for (const auto& entry : entries) {
        if (auto index = CRenderedFontFile::entryIndex(layout, entry.first))
            count = std::max(count, *index + 1);
    }
    std::string file(magic, 4);
    file.resize(4 + size_t(8) * count, '\0');
    const auto putU32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(v >> (8 * i));
    };
    for (const auto& [code, bytes] : entries) {
        const auto index = CRenderedFontFile::entryIndex(layout, code);
        if (!index)
            continue;
        putU32(4 + size_t(8) * *index, static_cast<uint32_t>(file.size()));
        putU32(8 + size_t(8) * *index, static_cast<uint32_t>(bytes.size()));
        file += bytes;
    }
    return file;
}

} // namespace velnora::test

// fontconfig leaks a little while it parses its configuration files, once per
// process; that is not ours to fix, and LeakSanitizer would fail the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
