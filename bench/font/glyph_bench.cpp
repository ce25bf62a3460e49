// 400 distinct Japanese characters through the renderer with an installed
// font (IPAGothic standing in for "ＭＳ ゴシック"): rendered the first time,
// and again from the glyph cache.
#include "font/font_renderer.h"
#include "font/glyph_cache.h"
#include "font/system_font.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace velnora;

namespace {

// Hiragana, then JIS level-1 kanji, as Shift-JIS codes.
std::vector<uint16_t> japaneseCodes()
{
    std::vector<uint16_t> codes;
    // 0x829F through 0x82F1 yields 83 codes.
    for (uint16_t c = 0x829F; c <= 0x82F1; ++c)
        codes.push_back(c);
    // Kanji fill the remaining 317: 94 from lead 0x88 (trails 0x9F to 0xFC), 188 from lead 0x89
    // (0x40 to 0xFC less 0x7F) and 35 from lead 0x8A, up to trail 0x62.
    for (uint16_t lead = 0x88; codes.size() < 400; ++lead) {
        for (uint16_t trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && codes.size() < 400; ++trail) {
            // Trail 0x7F is skipped in every row.
            if (trail != 0x7F)
                codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
        }
    }
    return codes;
}

std::unique_ptr<CFontRenderer> makeRenderer(benchmark::State& state, std::shared_ptr<CGlyphCache> glyphs, bool shadow,
                                            bool outline)
{
    // A single system font is the renderer's only font.
    auto renderer = std::make_unique<CFontRenderer>(nullptr, std::move(glyphs), std::vector<std::shared_ptr<CFont>> {
                                                                std::make_shared<CSystemFont>() });
    renderer->setCharset(ENCODING_SJIS);
    const std::string face = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック
    // A true result means the face could not be set; the benchmark is skipped and nullptr tells
    // the caller to return.
    if (renderer->setFont(face, 24, false, false, false, false)) {
        state.SkipWithError("no installed font with Japanese coverage");
        return nullptr;
    }
    renderer->setShadow(shadow);
    renderer->setOutline(outline);
    return renderer;
}

int renderAll(CFontRenderer& renderer, const std::vector<uint16_t>& codes)
{
    int drawn = 0;
    for (uint16_t code : codes)
        drawn += renderer.renderGlyph(code, 0xFFFFFF, 0x000000, 0x202020).empty() ? 0 : 1;
    return drawn;
}

void BM_Render400Uncached(benchmark::State& state)
{
    const auto codes = japaneseCodes();
    auto glyphs = std::make_shared<CGlyphCache>();
    // The one argument turns shadow and outline on or off together.
    auto renderer = makeRenderer(state, glyphs, state.range(0) != 0, state.range(0) != 0);
    if (!renderer)
        return;
    for (auto _ : state) {
        // The cache is emptied with the timer stopped, so every timed pass renders all 400 glyphs
        // afresh.
        state.PauseTiming();
        glyphs->reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(renderAll(*renderer, codes));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
    // Empties the cache before the renderer and the cache go out of scope.
    glyphs->reset();
}
BENCHMARK(BM_Render400Uncached)->ArgName("shadow_outline")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Render400Cached(benchmark::State& state)
{
    const auto codes = japaneseCodes();
    auto glyphs = std::make_shared<CGlyphCache>();
    auto renderer = makeRenderer(state, glyphs, false, false);
    if (!renderer)
        return;
    glyphs->reset();
    // One untimed pass fills the cache, so every timed pass finds all 400 glyphs already there.
    renderAll(*renderer, codes);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderAll(*renderer, codes));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
    glyphs->reset();
}
BENCHMARK(BM_Render400Cached)->Unit(benchmark::kMicrosecond);

} // namespace
