// Stepping the tween table and walking the layer tree for a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "display/layer_set.h"
#include "display/stage.h"
#include "tween/tween_table.h"
#include "gfx/memory_surface.h"

namespace velnora {
namespace {

// Draws nothing; counts the layers it is given.
class CNullRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CNullRenderer> {
public:
    // Incremented by drawLayer, so after rendering it holds how many layers reached the renderer.
    size_t drawn = 0;
    bool initialize(host::IHostWindow*) override { return false; }
    bool beginFrame() override { return false; }
    void endFrame() override { }
    void clear() override { }
    int32_t getWidth() const override { return 1280; }
    int32_t getHeight() const override { return 720; }
    ISurface* getRenderTarget() const override { return nullptr; }
    void setRenderTarget(ISurface*) override { }
    void captureScreen(ISurface&) override { }
    int32_t getClearPending() const override { return 0; }
    void setClearPending(int32_t) override { }
    // shared_from_this requires the renderer to be owned by a std::shared_ptr already, as
    // BM_StageFrame's make_shared ensures; otherwise it throws std::bad_weak_ptr.
    std::shared_ptr<ILayer> createLayer() override { return std::make_shared<CLayer>(shared_from_this(), nullptr); }
    std::shared_ptr<ISurface> createSurface() override { return std::make_shared<CSurface>(); }
    void drawLayer(const ISurface&, const ISurface*, const CLayerDrawState&) override { ++drawn; }
};

void BM_TweenTableStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CTweenTable table;
    // Sized once up front: the setters below keep raw pointers into this vector, which a later
    // resize would leave dangling.
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        float* slot = &values[static_cast<size_t>(i)];
        // Each tween runs from 0.0 to 100.0 over 1000 units of the time passed to update and
        // writes into its own slot.
        auto tween = std::make_unique<CFloatTween>([slot](float v) { *slot = v; }, 0.0, 100.0, 1000);
        // i % 31 spreads the tweens over ease numbers 0 to 30; tween 40 gets ease 9.
        tween->setEase(i % 31).setRepeat(-1);
        table.registerTween(std::move(tween));
    }
    uint32_t now = 1;
    for (auto _ : state) {
        table.update(now);
        // At 16 units per update, one 1000-unit span takes about 63 updates.
        now += 16;
    }
    // Keeps the written values observable so the stepping cannot be optimised away.
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TweenTableStep)->Arg(10000);

// 10 containers of 10 containers of 10 image layers: 1,000 layers.
std::unique_ptr<CStage> buildStage(const std::shared_ptr<CNullRenderer>& renderer)
{
    auto stage = std::make_unique<CStage>(renderer, nullptr, 1280, 720);
    // One 64x64 surface is shared by all 1,000 layers.
    auto surface = std::make_shared<CSurface>();
    surface->create(64, 64);
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 10; ++c) {
                auto layer = std::make_shared<CLayer>(renderer, nullptr);
                layer->setSurface(surface);
                // Layers in each group sit at left offsets 0, 10, ... 90.
                layer->setLeft(static_cast<float>(c * 10));
                auto node = std::make_shared<CLayerSet>(stage.get(), renderer, std::static_pointer_cast<ILayer>(layer));
                // Every node is attached directly to the root under a dotted name such as "3.7.2",
                // so all 1,000 names differ.
                stage->getRoot()->setChild(std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c), node);
            }
        }
    }
    // One commit once all children are set.
    stage->getRoot()->commit();
    return stage;
}

void BM_StageFrame(benchmark::State& state)
{
    auto renderer = std::make_shared<CNullRenderer>();
    auto stage = buildStage(renderer);
    // Arg 0 renders a still tree; Arg 1 moves the root one unit further each frame.
    const bool moving = state.range(0) != 0;
    float x = 0.0f;
    for (auto _ : state) {
        // With movement the root's matrix changes every frame: every world
        // matrix below is rebuilt.
        if (moving)
            stage->getRoot()->setLeft(x += 1.0f);
        stage->update();
        stage->render();
    }
    state.SetItemsProcessed(static_cast<int64_t>(renderer->drawn));
    // Average layers drawn per frame: 1,000 when each layer is drawn once per render.
    state.counters["layers"] = static_cast<double>(renderer->drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StageFrame)->Arg(0)->Arg(1);

} // namespace
} // namespace velnora
