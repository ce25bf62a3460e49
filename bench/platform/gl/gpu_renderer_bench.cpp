// Whole frames through the OpenGL renderer (on whatever the off-screen EGL
// context offers: llvmpipe on a machine without a GPU) and through the
// software renderer: eight full-screen layers with alpha, one rotated; and a
// scene of 200 sprites. The GL figures include waiting for the GPU.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/gpu_renderer.h"

#include <benchmark/benchmark.h>

namespace velnora {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
// 200 sprites of 64 by 64 pixels.
constexpr int32_t kSprites = 200;
constexpr int32_t kSprite = 64;

void fillPattern(ISurface& s, int32_t width, int32_t height, uint32_t seed)
{
    s.create(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = s.getRow(y);
        for (int32_t x = 0; x < width; ++x) {
            // The top byte varies with x, y and seed, so every picture differs from the others and
            // none is uniform along a row.
            const uint32_t v = (static_cast<uint32_t>((x * 7 + y + seed * 31) & 0xff) << 24)
                | (((x + seed) & 0xff) << 16) | (((y * 3) & 0xff) << 8) | ((x ^ y) & 0xff);
            std::memcpy(row + x * 4, &v, 4);
        }
    }
}

// Draw i uses states[i] with surfaces[surfaceOf[i]], so many draws can share one picture.
struct CScene {
    std::vector<std::shared_ptr<ISurface>> surfaces;
    std::vector<CLayerDrawState> states;
    std::vector<size_t> surfaceOf;
};

template <class MAKE>
CScene fullScreenLayers(MAKE make)
{
    CScene scene;
    for (uint32_t i = 0; i < 8; ++i) {
        auto surface = make();
        fillPattern(*surface, kWidth, kHeight, i);
        CLayerDrawState state;
        // Layer 4 turns 10 degrees and grows 1.25 times about the screen centre: moved to the
        // centre, rotated, scaled, then moved back.
        if (i == 4) {
            state.world = CMatrix2D::translation(kWidth / 2.0f, kHeight / 2.0f);
            state.world.rotate(10.0f);
            state.world.scale(1.25f, 1.25f);
            state.world.translate(-kWidth / 2.0f, -kHeight / 2.0f);
        }
        // Odd layers draw at 0.8 alpha, even ones at 1.0.
        state.alpha = i % 2 ? 0.8f : 1.0f;
        scene.surfaces.push_back(surface);
        scene.states.push_back(state);
        scene.surfaceOf.push_back(i);
    }
    return scene;
}

// A background and 200 sprites from 8 pictures; every tenth is rotated and scaled.
template <class MAKE>
CScene sprites(MAKE make)
{
    CScene scene;
    auto background = make();
    fillPattern(*background, kWidth, kHeight, 99);
    scene.surfaces.push_back(background);
    // The background is draw 0 with a default state; the sprite pictures become surfaces 1 to 8.
    scene.states.emplace_back();
    scene.surfaceOf.push_back(0);
    for (uint32_t i = 0; i < 8; ++i) {
        auto surface = make();
        fillPattern(*surface, kSprite, kSprite, i);
        scene.surfaces.push_back(surface);
    }
    // A fixed seed gives the same positions, angles and pictures on every run and for both
    // renderers.
    uint32_t random = 12345;
    auto next = [&random](uint32_t range) {
        random = random * 1103515245u + 12345u;
        // The low 8 bits of the step are dropped before the remainder is taken.
        return (random >> 8) % range;
    };
    for (int32_t i = 0; i < kSprites; ++i) {
        CLayerDrawState state;
        // Positions run up to kWidth - kSprite - 1 and kHeight - kSprite - 1, that is 1215 and
        // 655, so an unrotated sprite stays on screen.
        state.world = CMatrix2D::translation(static_cast<float>(next(kWidth - kSprite)),
                                             static_cast<float>(next(kHeight - kSprite)));
        if (i % 10 == 0) {
            state.world.translate(kSprite / 2.0f, kSprite / 2.0f);
            state.world.rotate(static_cast<float>(next(360)));
            state.world.scale(1.5f, 1.5f);
            state.world.translate(-kSprite / 2.0f, -kSprite / 2.0f);
        }
        // Every seventh sprite, counting from 0, adds instead of blending normally; sprites 0, 70
        // and 140 both rotate and add.
        state.layerMode = i % 7 == 0 ? LAYER_MODE_ADD : LAYER_MODE_NORMAL;
        scene.states.push_back(state);
        // Picks one of the eight sprite pictures, 1 to 8, past the background at 0.
        scene.surfaceOf.push_back(1 + next(8));
    }
    return scene;
}

void drawScene(IGraphicsRenderer& renderer, const CScene& scene)
{
    renderer.beginFrame();
    renderer.clear();
    for (size_t i = 0; i < scene.states.size(); ++i)
        renderer.drawLayer(*scene.surfaces[scene.surfaceOf[i]], nullptr, scene.states[i]);
    renderer.endFrame();
}

template <class BUILD>
void runGl(benchmark::State& state, BUILD build)
{
    std::string error;
    auto context = CEglContext::create(kWidth, kHeight, error);
    if (!context) {
        state.SkipWithError(("no OpenGL context: " + error).c_str());
        return;
    }
    // A no-op deleter: the renderer gets a shared_ptr, but this function keeps ownership of the
    // context.
    auto renderer = createGpuRenderer(std::shared_ptr<IGpuContext>(context.get(), [](IGpuContext*) { }));
    if (renderer->initialize()) {
        state.SkipWithError(("no GL renderer: " + renderer->getLastError()).c_str());
        return;
    }
    const CScene scene = build([&] { return renderer->createSurface(); });
    drawScene(*renderer, scene); // uploads and shader variants happen once, before timing
    renderer->finish();
    for (auto _ : state) {
        drawScene(*renderer, scene);
        // finish makes each pass wait for the GPU, so the time covers more than the submission of
        // commands.
        renderer->finish();
    }
    // The renderer is released while the context is still alive.
    renderer.reset();
}

template <class BUILD>
void runSoftware(benchmark::State& state, BUILD build)
{
    CSoftwareRenderer renderer;
    (void)renderer.initialize(kWidth, kHeight);
    // Plain memory surfaces; the software path has no untimed warm-up frame.
    const CScene scene = build([] { return std::make_shared<CSurface>(); });
    for (auto _ : state) {
        drawScene(renderer, scene);
        benchmark::ClobberMemory();
    }
}

void BM_GlEightAlphaLayers(benchmark::State& s)
{
    // Generic lambdas let one builder take either renderer's surface factory.
    runGl(s, [](auto make) { return fullScreenLayers(make); });
}
void BM_SoftwareEightAlphaLayers(benchmark::State& s)
{
    runSoftware(s, [](auto make) { return fullScreenLayers(make); });
}
void BM_GlSprites(benchmark::State& s)
{
    runGl(s, [](auto make) { return sprites(make); });
}
void BM_SoftwareSprites(benchmark::State& s)
{
    runSoftware(s, [](auto make) { return sprites(make); });
}

// Wall time, since the GPU's work does not count as this thread's CPU time.
BENCHMARK(BM_GlEightAlphaLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftwareEightAlphaLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlSprites)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftwareSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace velnora
