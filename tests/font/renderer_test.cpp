// The atlas, the drawing steps of each style and the renderer's selection and
// cache, over a scripted back-end with glyphs of known coverage.
#include "font/font_renderer.h"
#include "font/glyph_cache.h"
#include "font/glyph_painter.h"
#include "font_fixtures.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

using CAtlas = CFontRenderer::CAtlas;

// Cells go left to right along a shelf with a one-pixel gap after each. When the next cell does
// not fit, a new shelf starts one pixel below the tallest cell so far, on a 512 x 512 page.
TEST(FontAtlas, PacksShelvesWithOnePixelGaps)
{
    size_t bytes = 0;
    // bytes receives the size of each page opened, at 4 bytes per pixel.
    CAtlas atlas(nullptr, &bytes);
    struct SCase {
        int32_t w, h;
        float x, y;
    };
    // Worked example: 10 wide at x 0, then 5 at 10 + 1 = 11, then 495 at 11 + 5 + 1 = 17, ending
    // at 511. The 1 x 1 cell no longer fits, so it opens a shelf at 30 + 1 = 31.
    const SCase cases[] = {
        { 10, 20, 0, 0 },
        { 5, 30, 11, 0 },
        { 495, 5, 17, 0 },  // ends exactly at the page edge
        { 1, 1, 0, 31 },    // next shelf: one pixel below the tallest cell
        { 3, 2, 2, 31 },
    };
    for (const SCase& c : cases) {
        const auto cell = atlas.allocate(c.w, c.h);
        ASSERT_FALSE(cell.empty());
        EXPECT_EQ(cell.rect.left, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(cell.rect.top, c.y) << c.w << "x" << c.h;
        // right and bottom are inclusive: left + w - 1.
        EXPECT_EQ(cell.rect.right, c.x + c.w - 1);
        EXPECT_EQ(cell.rect.bottom, c.y + c.h - 1);
    }
    // All five cells fit on the first page, so exactly one page is counted.
    EXPECT_EQ(bytes, 512u * 512u * 4u);
}

TEST(FontAtlas, FullPageOpensANewOneAndOversizedCellsFail)
{
    size_t bytes = 0;
    CAtlas atlas(nullptr, &bytes);
    // 300 + 1 + 300 rows exceed 512, so the second cell cannot share the page and opens a new one
    // at the top.
    const auto first = atlas.allocate(512, 300);
    const auto second = atlas.allocate(512, 300);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first.surface, second.surface);
    EXPECT_EQ(second.rect.top, 0);
    EXPECT_EQ(bytes, 2u * 512u * 512u * 4u);
    EXPECT_EQ(first.surface->getPixel({ 0, 0 }), 0); // pages start transparent
    // A cell wider or taller than the page fits on no page and comes back empty.
    EXPECT_TRUE(atlas.allocate(513, 1).empty());
    EXPECT_TRUE(atlas.allocate(1, 513).empty());
}

// compositeOver works on integer bytes, and the cases pin its rounding: full coverage of 255 gives
// 255 * 255 / 256 = 254, not 255.
TEST(FontCompositing, OverFollowsTheIntegerSteps)
{
    struct SCase {
        uint32_t dst; // 0xAARRGGBB before
        uint32_t colour;
        uint8_t a;
        uint32_t expected;
    };
    const SCase cases[] = {
        { 0x00000000, 0xFF0000, 255, 0xFFFE0000 }, // new over nothing: 255 * 255 / 256
        { 0xFF0000FF, 0xFF0000, 255, 0xFFFE0000 }, // opaque new hides the old colour
        { 0xFF0000FF, 0x00FF00, 0, 0xFE0000FD },   // zero coverage still rounds the old down
        { 0x00000000, 0x00FF00, 0, 0x00000000 },   // nothing over nothing keeps its colour bytes
        { 0xFF0000FF, 0xFF0000, 128, 0xFE7F007E },
    };
    for (const SCase& c : cases) {
        // p holds the pixel lowest byte first, so for 0xAARRGGBB p[0] is blue and p[3] is alpha.
        uint8_t p[4] = { uint8_t(c.dst), uint8_t(c.dst >> 8), uint8_t(c.dst >> 16), uint8_t(c.dst >> 24) };
        compositeOver(p, c.colour, c.a);
        const uint32_t got = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        EXPECT_EQ(got, c.expected) << std::hex << c.dst << " " << c.colour << " " << int(c.a);
    }
}

// A fake back-end holds a solid 2 x 2 'A' and two spaces, 0x20 and 0x3000, that have no pixels;
// one renderer with its own glyph cache sits over it.
class CRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_font = std::make_shared<CFakeFont>("fake");
        m_font->glyphs['A'] = solidGlyph(2, 2, 255); // advance 3, cell height 3
        m_font->glyphs[0x20] = SFakeGlyph { 4, 3 };
        m_font->setCharset(ENCODING_UTF8);
        m_font->glyphs[0x3000] = SFakeGlyph { 6, 3 };
        // setFont selects a back-end by face name and returns false on success.
        m_renderer = std::make_unique<CFontRenderer>(nullptr, m_glyphs, std::vector<std::shared_ptr<CFont>> { m_font });
        m_renderer->setCharset(ENCODING_UTF8);
        ASSERT_FALSE(m_renderer->setFont("fake", 12, false, false, false, false));
    }

    // The shadow and outline switches stay set on the renderer after this call, so every render
    // states both of them.
    CFontRenderer::CClippedSurface render(uint16_t code, bool shadow, bool outline)
    {
        m_renderer->setShadow(shadow);
        m_renderer->setOutline(outline);
        return m_renderer->renderGlyph(code, kText, kShadow, kOutline);
    }
    // Pixel of the glyph cell.
    static uint32_t at(const CFontRenderer::CClippedSurface& g, int32_t x, int32_t y)
    {
        // The cell sits somewhere on an atlas page, so probes are offset by its rect.
        return pixelAt(*g.surface, static_cast<int32_t>(g.rect.left) + x, static_cast<int32_t>(g.rect.top) + y);
    }

    // Colours are 0xRRGGBB: red text, blue shadow, green outline. Pixels read back as 0xAARRGGBB.
    static constexpr uint32_t kText = 0xFF0000;
    static constexpr uint32_t kShadow = 0x0000FF;
    static constexpr uint32_t kOutline = 0x00FF00;
    std::shared_ptr<CFakeFont> m_font;
    std::shared_ptr<CGlyphCache> m_glyphs = std::make_shared<CGlyphCache>();
    std::unique_ptr<CFontRenderer> m_renderer;
};

// Each style widens the cell: 3 for plain, +1 for the shadow, +2 for the outline, +3 for both.
TEST_F(CRendererTest, EachStyleDrawsItsSteps)
{
    struct SProbe {
        int32_t x, y;
        uint32_t pixel;
    };
    struct SCase {
        const char* name;
        bool shadow, outline;
        int32_t size; // cell width and height: 3 + extra
        std::vector<SProbe> probes;
    };
    // Plain text is written exactly (0xFFFF0000). Where text lies over a shadow or outline it is
    // composited, so its full-strength red rounds to 0xFE. Point (2,2) is outside the 2 x 2 glyph.
    const SCase cases[] = {
        { "plain", false, false, 3, { { 0, 0, 0xFFFF0000 }, { 1, 1, 0xFFFF0000 }, { 2, 2, 0 } } },
        // Shadow one pixel down-right, the glyph composited over it.
        { "shadow", true, false, 4, { { 0, 0, 0xFFFE0000 }, { 1, 1, 0xFFFE0000 }, { 2, 2, 0xFF0000FF }, { 3, 3, 0 } } },
        // Outline: the glyph grown by the 3 x 3 block, written directly; the
        // glyph one pixel in, composited over it.
        { "outline", false, true, 5,
          { { 0, 0, 0xFF00FF00 }, { 3, 3, 0xFF00FF00 }, { 1, 1, 0xFFFE0000 }, { 2, 2, 0xFFFE0000 }, { 4, 4, 0x0000FF00 } } },
        // Both: the shadow three pixels in, the outline composited over it.
        { "shadow and outline", true, true, 6,
          { { 0, 0, 0xFF00FE00 }, { 1, 1, 0xFFFE0000 }, { 3, 3, 0xFF00FE00 }, { 4, 4, 0xFE0000FD }, { 5, 5, 0 } } },
    };
    for (const SCase& c : cases) {
        const auto g = render('A', c.shadow, c.outline);
        ASSERT_FALSE(g.empty()) << c.name;
        EXPECT_EQ(g.rect.width, c.size) << c.name;
        EXPECT_EQ(g.rect.height, c.size) << c.name;
        for (const SProbe& p : c.probes)
            EXPECT_EQ(at(g, p.x, p.y), p.pixel) << c.name << " at " << p.x << "," << p.y << std::hex;
    }
}

TEST_F(CRendererTest, SpacesStayUndrawnUnlessABarCrossesThem)
{
    // A shadow widens the space's cell to 4 + 1 = 5, but no pixels are drawn in it.
    const auto plain = render(0x20, true, false);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.rect.width, 5); // advance 4 + shadow
    EXPECT_EQ(at(plain, 0, 0), 0u);
    // The full-width space takes its own advance, 6.
    EXPECT_EQ(render(0x3000, false, false).rect.width, 6);

    // setFont is called again, with the underline flag on. Its bar, one row at row 2, then crosses
    // all 4 advance pixels, while row 1 stays empty.
    m_font->setBars(1, 2, 0, 0);
    ASSERT_FALSE(m_renderer->setFont("fake", 12, false, false, true, false));
    const auto underlined = render(0x20, false, false);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(at(underlined, x, 2), 0xFFFF0000) << x;
        EXPECT_EQ(at(underlined, x, 1), 0u) << x;
    }
}

// The bars take part in the styles: the shadow copy is offset one row down, and with an outline
// the text bar moves one pixel in and gets a green rim above and below.
TEST_F(CRendererTest, BarsOfShadowOutlineAndText)
{
    m_font->setBars(0, 0, 1, 1); // strikeout: one row at row 1
    ASSERT_FALSE(m_renderer->setFont("fake", 12, false, false, false, true));
    const auto shadowed = render(0x20, true, false);
    EXPECT_EQ(at(shadowed, 0, 1), 0xFFFF0000);    // text bar at row 1
    // The shadow bar is shifted one pixel right as well, covering x 1 to 4, so x 3 is inside it.
    EXPECT_EQ(at(shadowed, 3, 2), 0xFF0000FF);    // shadow bar one row lower
    EXPECT_EQ(at(shadowed, 0, 0), 0u);

    const auto outlined = render(0x20, false, true);
    EXPECT_EQ(at(outlined, 0, 2), 0xFFFF0000);    // text bar at 1 + 1
    // The outlined space cell is 4 + 2 = 6 wide, so x 5 is the rim column past the text bar.
    EXPECT_EQ(at(outlined, 5, 1), 0xFF00FF00);    // outline rim above it
    EXPECT_EQ(at(outlined, 5, 3), 0xFF00FF00);    // and below
    EXPECT_EQ(at(outlined, 0, 4) >> 24, 0u);
}

TEST_F(CRendererTest, ColourGlyphsKeepTheirOwnColours)
{
    // A 4-byte-per-pixel glyph: its bytes come back in order as 0x80302010, alpha included, and
    // the text colour is not applied.
    SFakeGlyph g { 1, 1, 0, 0, 1, 1, 4, { 0x10, 0x20, 0x30, 0x80 } };
    m_font->glyphs['C'] = g;
    const auto glyph = render('C', false, false);
    EXPECT_EQ(at(glyph, 0, 0), 0x80302010u);
}

// Text, shadow and outline colours are all part of the cache key. A hit returns the same page and
// position without asking the font again.
TEST_F(CRendererTest, CachesEachKeyOnce)
{
    const auto first = render('A', false, false);
    const auto again = render('A', false, false);
    EXPECT_EQ(m_font->glyphCalls, 1);
    EXPECT_EQ(first.surface, again.surface);
    EXPECT_EQ(first.rect.left, again.rect.left);
    m_renderer->renderGlyph('A', 0x123456, kShadow, kOutline); // another colour: another key
    EXPECT_EQ(m_font->glyphCalls, 2);
    // A miss is not stored, so each retry asks the font again: calls 3 and 4.
    EXPECT_TRUE(m_renderer->renderGlyph('Z', kText, 0, 0).empty()); // missing: not cached
    EXPECT_TRUE(m_renderer->renderGlyph('Z', kText, 0, 0).empty());
    EXPECT_EQ(m_font->glyphCalls, 4);
    EXPECT_TRUE(m_renderer->renderGlyph(0, kText, 0, 0).empty());
}

// Back-ends are asked in list order, and the first whose load succeeds is selected: 'a' is tried
// once and fails, 'b' wins. A later failed setFont keeps 'b' selected but still records the
// requested face, size and style.
TEST(FontRendererSelection, FirstLoadingBackEndWinsAndFailureKeepsIt)
{
    auto a = std::make_shared<CFakeFont>("a");
    auto b = std::make_shared<CFakeFont>("b");
    CFontRenderer renderer(nullptr, std::make_shared<CGlyphCache>(), { a, b });
    EXPECT_TRUE(renderer.selectedFont() == nullptr);
    EXPECT_FALSE(renderer.setFont("b", 20, true, false, false, false));
    EXPECT_EQ(renderer.selectedFont(), b);
    EXPECT_EQ(a->loads, 1);
    EXPECT_TRUE(renderer.setFont("none", 30, false, false, false, false));
    EXPECT_EQ(renderer.selectedFont(), b);
    EXPECT_EQ(renderer.getFace(), "none"); // stored even when nothing loads
    EXPECT_EQ(renderer.getSize(), 30);
    // The earlier request had the third flag set; the last request clears it, so the style
    // reflects the latest call.
    EXPECT_EQ(renderer.getStyle() & CFontRenderer::STYLE_BOLD, 0);
}

// getCharCode returns the code of the first character. SJIS lead bytes join with the next byte,
// high byte first. EUC-JP keeps its 0x8E prefix. UTF-8 is decoded to a code point, and one above
// 16 bits gives its first surrogate. A cut-short sequence gives the lead byte alone, and empty
// text gives 0.
TEST(FontRendererCodes, CharacterCodeOfEachEncoding)
{
    struct SCase {
        ENCODING encoding;
        std::string text;
        uint16_t code;
    };
    const SCase cases[] = {
        { ENCODING_SJIS, "A", 0x41 },
        { ENCODING_SJIS, "\x82\xA0", 0x82A0 },
        { ENCODING_SJIS, "\xE0\x40", 0xE040 },
        { ENCODING_SJIS, "\xA1", 0xA1 }, // half-width katakana: one byte
        { ENCODING_EUCJP, "\xA4\xA2", 0xA4A2 },
        { ENCODING_EUCJP, "\x8E\xB1", 0x8EB1 },
        { ENCODING_UTF8, "\xE3\x81\x82", 0x3042 },
        { ENCODING_UTF8, "\xF0\x9F\x98\x80", 0xD83D }, // first unit of a pair
        { ENCODING_UTF8, "\xE3\x81", 0xE3 },            // cut short: the byte
        { ENCODING_UTF8, "", 0 },
    };
    for (const SCase& c : cases) {
        // There are no back-ends: decoding the code needs no font.
        CFontRenderer renderer(nullptr, std::make_shared<CGlyphCache>(), std::vector<std::shared_ptr<CFont>> {});
        renderer.setCharset(c.encoding);
        EXPECT_EQ(renderer.getCharCode(c.text), c.code) << c.encoding << " " << c.text;
    }
}

} // namespace
} // namespace velnora::test
