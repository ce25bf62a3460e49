// Full-screen 1280x720 layers through the software renderer: the common modes
// one for one, and scaled and rotated (bilinear).
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace velnora {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

// Gradient colours with varied alpha, so no blitter can skip its work.
void fillPattern(CSurface& s, int32_t format)
{
    s.create(kWidth, kHeight, format);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t v = (static_cast<uint32_t>((x * 7 + y) & 0xff) << 24) | ((x & 0xff) << 16)
                | ((y & 0xff) << 8) | ((x ^ y) & 0xff);
            std::memcpy(s.getRow(y) + x * 4, &v, 4);
        }
}

void runBlit(benchmark::State& state, int32_t mode, int32_t sourceFormat, bool transformed, float alpha)
{
    CSoftwareRenderer renderer;
    renderer.initialize(kWidth, kHeight);
    // the argument is the vector level: 0 scalar, 1 SSE2, 2 AVX2
    renderer.setSimdLevel(static_cast<soft::SIMD_LEVEL>(state.range(0)));
    if (renderer.getSimdLevel() != state.range(0)) {
        state.SkipWithError("this processor lacks that level");
        return;
    }
    renderer.backBuffer().fill(0xff336699u);
    CSurface source;
    fillPattern(source, sourceFormat);
    CLayerDrawState draw;
    draw.layerMode = mode;
    draw.alpha = alpha;
    if (transformed) {
        draw.world = CMatrix2D::translation(kWidth / 2.0f, kHeight / 2.0f);
        draw.world.rotate(10.0f);
        draw.world.scale(1.25f, 1.25f);
        draw.world.translate(-kWidth / 2.0f, -kHeight / 2.0f);
    }
    for (auto _ : state) {
        renderer.drawLayer(source, nullptr, draw);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_NormalAlpha(benchmark::State& s) { runBlit(s, LAYER_MODE_NORMAL, 2, false, 1.0f); }
void BM_NormalAlphaFaded(benchmark::State& s) { runBlit(s, LAYER_MODE_NORMAL, 2, false, 0.5f); }
void BM_NormalOpaqueCopy(benchmark::State& s) { runBlit(s, LAYER_MODE_NORMAL, 1, false, 1.0f); }
void BM_Add(benchmark::State& s) { runBlit(s, LAYER_MODE_ADD, 2, false, 1.0f); }
void BM_Multiply(benchmark::State& s) { runBlit(s, LAYER_MODE_MULTIPLY, 2, false, 1.0f); }
void BM_NormalAlphaRotatedScaled(benchmark::State& s) { runBlit(s, LAYER_MODE_NORMAL, 2, true, 1.0f); }
void BM_AddRotatedScaled(benchmark::State& s) { runBlit(s, LAYER_MODE_ADD, 2, true, 1.0f); }
void BM_MultiplyRotatedScaled(benchmark::State& s) { runBlit(s, LAYER_MODE_MULTIPLY, 2, true, 1.0f); }

BENCHMARK(BM_NormalAlpha)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalAlphaFaded)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalOpaqueCopy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Multiply)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalAlphaRotatedScaled)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRotatedScaled)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiplyRotatedScaled)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velnora
