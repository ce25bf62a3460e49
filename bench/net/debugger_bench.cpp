// What one refresh of the browser debugger costs the frame's own thread.
//   BM_LayersRefresh: GET /velnora/api/layers for 500 layers (50 containers of
//     9 layers each under the root): the walk of the tree and its JSON.
//   BM_ScreenCopy: GET /velnora/api/screen.png at 1280x720: the copy of the
//     picture, all the frame does (the PNG is encoded on another thread).
//   BM_ScreenEncode: that encoding, for comparison (not the frame's).
//   BM_StateRefresh: GET /velnora/api/state's JSON.
//   BM_LayersWalkOnly: the walk of BM_LayersRefresh without its JSON.
#include "app/launcher/debug_session.h"
#include "display/layer_set.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "net/debug/debug_json.h"

#include <benchmark/benchmark.h>

namespace velnora {
namespace {

std::shared_ptr<CLayerSet> layerTree(int containers, int children)
{
    auto root = std::make_shared<CLayerSet>(nullptr, nullptr);
    for (int c = 0; c < containers; ++c)
        for (int i = 0; i < children; ++i) {
            auto layer = std::make_shared<CLayerSet>(nullptr, nullptr);
            layer->setLeft(static_cast<float>(i * 10));
            layer->setAlpha(0.5f);
            root->setChild("group" + std::to_string(c) + ".layer" + std::to_string(i), layer);
        }
    root->commit();
    return root;
}

void BM_LayersRefresh(benchmark::State& state)
{
    // 50 containers holding 9 layers each: 500 nodes
    const std::shared_ptr<CLayerSet> root = layerTree(50, 9);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = CDebugJson::layers(CDebugSession::layerTree(*root));
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["bodyBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LayersRefresh)->Unit(benchmark::kMicrosecond);

std::shared_ptr<CSoftwareRenderer> screen()
{
    auto renderer = std::make_shared<CSoftwareRenderer>();
    renderer->setSelf(renderer);
    (void)renderer->initialize(1280, 720);
    return renderer;
}

void BM_ScreenCopy(benchmark::State& state)
{
    const std::shared_ptr<CSoftwareRenderer> renderer = screen();
    for (auto _ : state) {
        // a new picture each time, as each refresh hands its own to the encoder
        auto picture = std::make_shared<CSurface>();
        renderer->captureScreen(*picture);
        benchmark::DoNotOptimize(picture->getRow(0));
    }
}
BENCHMARK(BM_ScreenCopy)->Unit(benchmark::kMicrosecond);

void BM_ScreenEncode(benchmark::State& state)
{
    const std::shared_ptr<CSoftwareRenderer> renderer = screen();
    CSurface picture;
    renderer->captureScreen(picture);
    for (auto _ : state) {
        std::vector<uint8_t> png;
        benchmark::DoNotOptimize(CPng().encode(picture, png, 1, {}));
    }
}
BENCHMARK(BM_ScreenEncode)->Unit(benchmark::kMillisecond);

void BM_StateRefresh(benchmark::State& state)
{
    CDebugState debugState;
    debugState.statusName = "click wait";
    debugState.waits = { "click" };
    for (int i = 0; i < 8; ++i)
        debugState.stack.emplace_back("scenario" + std::to_string(i) + ".iet", 100 + i);
    for (auto _ : state)
        benchmark::DoNotOptimize(CDebugJson::state(debugState));
}
BENCHMARK(BM_StateRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velnora
namespace velnora {
namespace {
void BM_LayersWalkOnly(benchmark::State& state)
{
    const std::shared_ptr<CLayerSet> root = layerTree(50, 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(CDebugSession::layerTree(*root));
}
BENCHMARK(BM_LayersWalkOnly)->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace velnora
