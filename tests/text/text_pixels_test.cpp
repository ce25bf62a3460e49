// A text page drawn by the software renderer: glyph, outline and shadow
// pixels land where the layout puts the characters.
#include "gfx/soft/software_renderer.h"
#include "fs/velnora_pack_file.h"
#include "text_fixture.h"

namespace velnora::test {
namespace {

class CTextPixels : public CTextTest {
protected:
    void SetUp() override
    {
        CTextTest::SetUp();
        ASSERT_FALSE(m_soft->initialize(64, 32));
        m_soft->setSelf(m_soft);
        m_soft->setLayerFactory(CLayer::factory(nullptr));
    }
    std::shared_ptr<CTextLayer> page(int32_t style, const char* text)
    {
        auto fonts = std::make_shared<CFontRenderer>(m_soft, m_glyphs, std::vector<std::shared_ptr<CFont>> {
                                                                  std::make_shared<CFreeTypeFont>(std::make_shared<CVelnoraPackFile>(m_files)) });
        auto layer = std::make_shared<CTextLayer>(fonts, m_soft, m_tweens);
        layer->setCharset(ENCODING_UTF8);
        CFontProperty p(ENCODING_UTF8);
        p.face = kTestFace;
        p.size = 16;
        p.rubySize = 0;
        p.left = 8.0f;
        p.top = 4.0f;
        p.color = 0xFFFFFF;
        p.shadowColor = 0xFF0000;
        p.outlineColor = 0x0000FF;
        p.style = style;
        layer->setProperty(p);
        layer->print(text);
        m_soft->clear();
        layer->update(CMatrix2D(), 1.0f);
        layer->draw(CMatrix2D(), 1.0f);
        return layer;
    }
    uint32_t pixel(int32_t x, int32_t y) const
    {
        return static_cast<uint32_t>(m_soft->backBuffer().getPixel(TPointI(x, y))) & 0xFFFFFFu;
    }
    // The bounding box of the pixels close to one of the pure colours (the
    // edges of outline glyphs are not quite fully covered): left, top,
    // right, bottom.
    std::array<int32_t, 4> box(uint32_t colour) const
    {
        const auto near = [](uint32_t a, uint32_t b) {
            for (int shift : { 0, 8, 16 })
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 16)
                    return false;
            return true;
        };
        std::array<int32_t, 4> b { 1000, 1000, -1, -1 };
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                if (!near(pixel(x, y), colour))
                    continue;
                b = { std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y) };
            }
        }
        return b;
    }

    std::shared_ptr<CSoftwareRenderer> m_soft = std::make_shared<CSoftwareRenderer>();
};

TEST_F(CTextPixels, OutlineSurroundsTheGlyph)
{
    auto layer = page(CFontProperty::STYLE_OUTLINE, "ロ");
    const auto white = box(0xFFFFFF);
    const auto blue = box(0x0000FF);
    ASSERT_GE(white[2], 0) << "no glyph pixels";
    EXPECT_EQ(blue[0], white[0] - 1);
    EXPECT_EQ(blue[1], white[1] - 1);
    EXPECT_EQ(blue[2], white[2] + 1);
    EXPECT_EQ(blue[3], white[3] + 1);
    // Every drawn pixel lies inside the character's cell.
    const auto& ch = layer->getLines()[0]->blocks[0]->base[0];
    const int32_t x0 = 8 + static_cast<int32_t>(ch->x);
    const int32_t y0 = 4 + static_cast<int32_t>(ch->y);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            if (pixel(x, y) != 0) {
                EXPECT_TRUE(x >= x0 && y >= y0 && x < x0 + ch->cellWidth && y < y0 + ch->cellHeight) << x << "," << y;
            }
        }
    }
}

TEST_F(CTextPixels, ShadowFallsBelowRight)
{
    page(CFontProperty::STYLE_SHADOW, "ロ");
    const auto white = box(0xFFFFFF);
    const auto red = box(0xFF0000);
    ASSERT_GE(white[2], 0);
    EXPECT_EQ(red[2], white[2] + 1);
    EXPECT_EQ(red[3], white[3] + 1);
}

TEST_F(CTextPixels, ShadowAndOutlinePage)
{
    page(CFontProperty::STYLE_SHADOW | CFontProperty::STYLE_OUTLINE, "ロロ");
    const auto white = box(0xFFFFFF);
    const auto blue = box(0x0000FF);
    ASSERT_GE(white[2], 0);
    // Two characters side by side, each 19 pixels wide with its decorations.
    EXPECT_GE(white[2] - white[0], 19);
    EXPECT_EQ(blue[0], white[0] - 1);
    EXPECT_EQ(blue[3], white[3] + 1);
    // The shadow of the outlined glyph shows one pixel beyond the outline.
    const auto red = box(0xFF0000);
    EXPECT_EQ(red[2], blue[2] + 1);
    EXPECT_EQ(red[3], blue[3] + 1);
}

} // namespace
} // namespace velnora::test
