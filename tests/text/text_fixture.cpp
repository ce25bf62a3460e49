/*
 * These are the shared text fixture's setup, teardown and helpers. SetUp makes a scratch directory
 * current and copies the test font into it as kTestFace, so layers open the face by that plain
 * name. TearDown resets the glyph cache before leaving the directory. makeLayer builds a linkable
 * text layer over a FreeType font read through a pack file on the test file context, sizing the
 * box from columns and rows. frame advances a fake clock by 16 ms, updates the tweens, then
 * updates, draws and clears the layer's drawn flags. lineTexts and blockXs read laid-out lines
 * back.
 */
#include "text_fixture.h"

#include "base/encoding.h"
#include "font/glyph_cache.h"
#include "fs/velnora_pack_file.h"

#include <filesystem>

namespace velnora::test {

void CTextTest::SetUp()
{
    m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
    std::filesystem::copy_file(std::filesystem::path(VELNORA_TEST_SOURCE_DIR) / "fonts" / "misaki_gothic_subset.ttf",
                               m_dir.path() / kTestFace);
    m_renderer->mouse = m_mouse;
    // Emptying the shared glyph cache keeps glyphs from an earlier test out of this one.
    m_glyphs->reset();
}

void CTextTest::TearDown()
{
    m_glyphs->reset();
    m_cwd.reset();
}

std::shared_ptr<CLinkableTextLayer> CTextTest::makeLayer(int columns, int rows, uint8_t size, uint8_t rubySize)
{
    auto fonts = std::make_shared<CFontRenderer>(m_renderer, m_glyphs, std::vector<std::shared_ptr<CFont>> {
                                                                 std::make_shared<CFreeTypeFont>(std::make_shared<CVelnoraPackFile>(m_files)) });
    auto layer = std::make_shared<CLinkableTextLayer>(fonts, m_renderer, m_tweens);
    layer->setCharset(ENCODING_UTF8);
    CFontProperty p(ENCODING_UTF8);
    p.face = kTestFace;
    p.rubyFace = kTestFace;
    p.size = size;
    p.rubySize = rubySize;
    p.width = static_cast<float>(columns * size);
    // With the defaults, 10 columns by 2 rows give 10*16 = 160 by 2*(16+8) = 48.
    p.height = static_cast<float>(rows * (size + rubySize));
    layer->setProperty(p);
    return layer;
}

void CTextTest::frame(CTextLayer& layer)
{
    m_now += 16;
    // Tweens move to the new time before the layer updates, so that frame's update and draw use
    // the advanced values.
    m_tweens.update(m_now);
    layer.update(CMatrix2D(), 1.0f);
    layer.draw(CMatrix2D(), 1.0f);
    layer.clearDrawnFlags();
}

std::vector<std::string> lineTexts(const CTextLayer& layer)
{
    std::vector<std::string> lines;
    for (const auto& line : layer.getLines()) {
        std::string text;
        for (const auto& block : line->blocks)
            text += block->spacer ? "_" : block->text;
        lines.push_back(text);
    }
    return lines;
}

std::vector<float> blockXs(const CTextLayer& layer, size_t line)
{
    std::vector<float> xs;
    for (const auto& block : layer.getLines().at(line)->blocks)
        xs.push_back(block->x);
    return xs;
}

} // namespace velnora::test
