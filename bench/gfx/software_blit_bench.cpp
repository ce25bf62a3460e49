// Blit throughput of the software renderer on a 1280x720 target, per layer
// mode, source opacity, placement (a whole-pixel translation or rotated and
// scaled) and vector level, in megapixels per second; memcpy of the same
// bytes is the ceiling. A frame of eight full-screen layers closes the file.
#include "blit_fixtures.h"
#include "gfx/soft/software_renderer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace velnora::bench {
namespace {

const char* levelName(int64_t level)
{
    // Names follow the soft:: constants; any other value is named scalar.
    return level == soft::SIMD_AVX2 ? "avx2" : level == soft::SIMD_SSE2 ? "sse2" : "scalar";
}

void setRate(benchmark::State& state, int64_t pixelsPerIteration)
{
    // kIsRate divides the total by the elapsed seconds: pixels per pass times passes, in millions,
    // over the time gives megapixels per second.
    state.counters["Mpx"] = benchmark::Counter(static_cast<double>(pixelsPerIteration) * 1e-6
                                                     * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

bool prepare(benchmark::State& state, CSoftwareRenderer& renderer, int64_t level)
{
    (void)renderer.initialize(kWidth, kHeight);
    renderer.setSimdLevel(static_cast<soft::SIMD_LEVEL>(level));
    // When the renderer reports another level than the one asked for, the case is skipped instead
    // of measuring a different path.
    if (renderer.getSimdLevel() != level) {
        state.SkipWithError("this processor lacks that level");
        return false;
    }
    // A filled back buffer, so the blending modes read defined pixels.
    renderer.backBuffer().fill(0xff336699u);
    return true;
}

struct CBlitCase {
    int32_t mode;
    bool opaque;
    bool rotated;
    int64_t level;
};

void blit(benchmark::State& state, CBlitCase c)
{
    CSoftwareRenderer renderer;
    if (!prepare(state, renderer, c.level))
        return;
    CSurface source;
    // The source is larger by kShiftX and kShiftY on each side, so the translation by minus those
    // shifts still covers the whole target.
    fillPattern(source, kWidth + 2 * kShiftX, kHeight + 2 * kShiftY,
                c.opaque ? ISurface::FORMAT_X8R8G8B8 : ISurface::FORMAT_A8R8G8B8);
    CLayerDrawState draw;
    draw.layerMode = c.mode;
    draw.colorKey = kColorKey;
    // Translated: target pixel (0, 0) takes source pixel (kShiftX, kShiftY), the same pixels the
    // memcpy benchmark copies.
    draw.world = c.rotated ? rotatedScaled() : CMatrix2D::translation(-kShiftX, -kShiftY);
    for (auto _ : state) {
        renderer.drawLayer(source, nullptr, draw);
        // ClobberMemory keeps the writes to the back buffer from being optimised away.
        benchmark::ClobberMemory();
    }
    setRate(state, kPixels);
}

// Runs once at static initialisation and registers 2 × 5 × 2 × 3 = 60 cases, each with a name like
// Blit/add/alpha/rotated/sse2.
const bool registeredBlits = [] {
    const std::array<std::pair<int32_t, const char*>, 5> modes{ { { LAYER_MODE_NORMAL, "normal" },
                                                                   { LAYER_MODE_ADD, "add" },
                                                                   { LAYER_MODE_MULTIPLY, "multiply" },
                                                                   { LAYER_MODE_SCREEN, "screen" },
                                                                   { LAYER_MODE_COLORKEY, "colorkey" } } };
    for (bool rotated : { false, true })
        for (const auto& [mode, modeName] : modes)
            for (bool opaque : { true, false })
                for (int64_t level : { 0, 1, 2 }) {
                    const std::string name = std::string("Blit/") + modeName + (opaque ? "/opaque" : "/alpha")
                        + (rotated ? "/rotated" : "/translated") + "/" + levelName(level);
                    benchmark::RegisterBenchmark(name.c_str(), blit, CBlitCase{ mode, opaque, rotated, level })
                        ->Unit(benchmark::kMillisecond);
                }
    return true;
}();

// The same rows as the translated opaque copy, moved by memcpy.
void BM_MemcpyTranslatedRows(benchmark::State& state)
{
    CSurface source, target;
    fillPattern(source, kWidth + 2 * kShiftX, kHeight + 2 * kShiftY, ISurface::FORMAT_X8R8G8B8);
    (void)target.create(kWidth, kHeight, ISurface::FORMAT_X8R8G8B8);
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(target.getRow(y), source.getRow(y + kShiftY) + kShiftX * 4, kWidth * 4);
        benchmark::ClobberMemory();
    }
    setRate(state, kPixels);
}
BENCHMARK(BM_MemcpyTranslatedRows)->Unit(benchmark::kMillisecond);

// A frame: the back buffer cleared, then eight full-screen layers with alpha,
// the fifth rotated and scaled, on one core.
void BM_FrameEightAlphaLayers(benchmark::State& state)
{
    CSoftwareRenderer renderer;
    if (!prepare(state, renderer, state.range(0)))
        return;
    std::vector<CSurface> layers(8);
    for (CSurface& layer : layers)
        fillPattern(layer, kWidth, kHeight, ISurface::FORMAT_A8R8G8B8);
    CLayerDrawState plain, rotated;
    rotated.world = rotatedScaled();
    for (auto _ : state) {
        // The clear is requested again every pass, so each timed frame includes clearing the back
        // buffer.
        renderer.setClearPending(1);
        for (size_t i = 0; i < layers.size(); ++i)
            renderer.drawLayer(layers[i], nullptr, i == 4 ? rotated : plain);
        benchmark::ClobberMemory();
    }
    // Eight full layers of kPixels each.
    setRate(state, kPixels * 8);
}
BENCHMARK(BM_FrameEightAlphaLayers)->ArgName("level")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velnora::bench
