// A 400-character page laid out with ruby (glyphs cached); a 400-character
// Japanese page printed with uncached and with cached glyphs (shadow and
// outline on); and that page drawn by the software renderer. The font is the
// test font (Misaki gothic subset).
#include "base/encoding.h"
#include "font/free_type_font.h"
#include "font/glyph_cache.h"
#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"
#include "gfx/soft/software_renderer.h"
#include "support/temp_dir.h"
#include "text/linkable_text_layer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace velnora;

namespace {

// Hiragana, then JIS level-1 kanji (the test font holds the first 600).
std::vector<std::string> japaneseChars()
{
    // The character list is built in this order: the 83 hiragana from U+3041 to U+3093, then
    // Shift_JIS kanji converted to UTF-8 until the list holds 400.
    std::vector<std::string> chars;
    // This encodes a code point as three UTF-8 bytes. That is only valid for U+0800 to U+FFFF,
    // which covers every hiragana used here.
    const auto encode = [](char32_t c) {
        std::string s;
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
        return s;
    };
    for (char32_t c = 0x3041; c <= 0x3093; ++c)
        chars.push_back(encode(c));
    // Lead 0x88 starts at trail 0x9F, and every later lead starts at 0x40. 0x7F is skipped, and
    // any pair that fails to convert is dropped. If every conversion succeeds, 0x88 adds 94
    // characters (177 in total), 0x89 adds 188 (365), and 0x8A adds the last 35.
    for (uint16_t lead = 0x88; chars.size() < 400; ++lead) {
        for (uint16_t trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && chars.size() < 400; ++trail) {
            if (trail == 0x7F)
                continue;
            const char sjis[2] = { static_cast<char>(lead), static_cast<char>(trail) };
            if (auto utf8 = convertText(std::string_view(sjis, 2), ENCODING_SJIS, ENCODING_UTF8))
                chars.push_back(*utf8);
        }
    }
    return chars;
}

class CPage {
public:
    CPage()
    {
        // The working directory moves into the temporary directory, and the font is copied there
        // as "misaki.ttf", the name the property's face asks for. m_dir is constructed before this
        // body runs.
        m_cwd = std::make_unique<test::CCurrentDir>(m_dir.path());
        std::filesystem::copy_file(std::filesystem::path(VELNORA_SOURCE_ROOT) / "tests/text/fonts/misaki_gothic_subset.ttf",
                                   m_dir.path() / "misaki.ttf");
        (void)m_renderer->initialize(800, 600);
        // The renderer is handed a shared_ptr to itself, and the layer factory is set before any
        // layer is created from it.
        m_renderer->setSelf(m_renderer);
        m_renderer->setLayerFactory(CLayer::factory(nullptr));
        // The font renderer shares `glyphs` with the page, so `glyphs->reset()` elsewhere makes
        // the next print render every glyph again.
        auto fonts = std::make_shared<CFontRenderer>(m_renderer, glyphs, std::vector<std::shared_ptr<CFont>> {
                                                                     std::make_shared<CFreeTypeFont>(std::make_shared<CVelnoraPackFile>(files)) });
        layer = std::make_shared<CLinkableTextLayer>(fonts, m_renderer, m_tweens);
        layer->setCharset(ENCODING_UTF8);
        CFontProperty p(ENCODING_UTF8);
        p.face = p.rubyFace = "misaki.ttf";
        p.size = 18;
        p.rubySize = 9;
        p.width = 800.0f;
        p.height = 600.0f;
        // Shadow and outline are both on, so each glyph costs more to render and to draw than
        // plain text would.
        p.style = CFontProperty::STYLE_SHADOW | CFontProperty::STYLE_OUTLINE;
        layer->setProperty(p);
        chars = japaneseChars();
    }
    // The layer is released before the glyph cache is emptied. Both happen before the members are
    // destroyed, which restores the working directory and removes the temporary directory.
    ~CPage()
    {
        layer.reset();
        glyphs->reset();
    }

    // 400 characters; with `ruby`, every tenth pair of characters carries a
    // four-character reading.
    bool print(bool ruby)
    {
        // The layer is cleared first so that repeated calls lay out the same 400 characters from
        // an empty page.
        layer->clearNow();
        for (size_t i = 0; i < chars.size();) {
            // Ruby groups start at indexes 0, 10, 20 and so on, each covering two characters, so a
            // page carries 40 groups. Every reading is the first four hiragana.
            if (ruby && i % 10 == 0 && i + 2 <= chars.size()) {
                const std::string base = chars[i] + chars[i + 1];
                const std::string reading = chars[0] + chars[1] + chars[2] + chars[3];
                if (layer->addText(base, reading) < 0)
                    return false;
                i += 2;
                continue;
            }
            if (layer->print(chars[i]) < 0)
                return false;
            ++i;
        }
        layer->finalizeLayout();
        // Success means no print or addText call failed and the layer reports exactly 400
        // characters after final layout.
        return layer->getCharCount() == 400;
    }
    void draw()
    {
        // Each draw clears the frame, updates and draws the layer with an identity matrix and full
        // opacity, then clears the drawn flags.
        m_renderer->clear();
        layer->update(CMatrix2D(), 1.0f);
        layer->draw(CMatrix2D(), 1.0f);
        layer->clearDrawnFlags();
    }

    std::shared_ptr<CGlyphCache> glyphs = std::make_shared<CGlyphCache>();
    std::shared_ptr<CFileContext> files = std::make_shared<CFileContext>();
    std::shared_ptr<CLinkableTextLayer> layer;
    std::vector<std::string> chars;

private:
    test::CTempDir m_dir;
    std::unique_ptr<test::CCurrentDir> m_cwd;
    std::shared_ptr<CSoftwareRenderer> m_renderer = std::make_shared<CSoftwareRenderer>();
    CTweenTable m_tweens;
};

void BM_LayoutPage400Ruby(benchmark::State& state)
{
    CPage page;
    // The first print checks that the page fits. If it does not, the benchmark is skipped instead
    // of timing failing layouts.
    if (!page.print(true)) {
        state.SkipWithError("the page does not fit");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(page.print(true));
}
BENCHMARK(BM_LayoutPage400Ruby)->Unit(benchmark::kMicrosecond);

// Glyphs rendered into the atlas and placed as sprites.
void BM_RenderPage400Uncached(benchmark::State& state)
{
    CPage page;
    for (auto _ : state) {
        // Clearing the layer and emptying the glyph cache are left out of the timing. The timed
        // print then renders every glyph into the atlas again.
        state.PauseTiming();
        page.layer->clearNow();
        page.glyphs->reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(page.print(false));
    }
}
BENCHMARK(BM_RenderPage400Uncached)->Unit(benchmark::kMillisecond);

void BM_RenderPage400Cached(benchmark::State& state)
{
    CPage page;
    // One untimed print fills the glyph cache, so the timed prints find every glyph already
    // rendered.
    page.print(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.print(false));
}
BENCHMARK(BM_RenderPage400Cached)->Unit(benchmark::kMicrosecond);

// The finished page drawn by the software renderer into an 800 x 600 frame.
void BM_DrawPage400Software(benchmark::State& state)
{
    CPage page;
    // The page is printed and drawn once before timing, so the loop measures repeated draws of a
    // finished page.
    page.print(false);
    page.draw();
    for (auto _ : state)
        page.draw();
}
BENCHMARK(BM_DrawPage400Software)->Unit(benchmark::kMicrosecond);

} // namespace
