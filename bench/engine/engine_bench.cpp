// Interpreter throughput on cheap tags, and the cost of an idle frame at a
// click wait.
#include "base/dynamic_variables.h"
#include "base/system_ini.h"
#include "engine/velnora.h"
#include "fs/file_context.h"
#include "platform/headless/headless_platform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

using namespace velnora;

// A game folder in the temporary folder, the current folder while it lives.
class CBenchGame {
public:
    // The folder name comes from this object's address, so it differs between instances alive at
    // the same time.
    explicit CBenchGame(const std::string& script)
        : m_dir(std::filesystem::temp_directory_path() / ("velnora-bench-" + std::to_string(reinterpret_cast<uintptr_t>(this))))
        , m_previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "main.iet") << script;
        // Switching the current folder lets the engine find main.iet by its bare name.
        std::filesystem::current_path(m_dir);
        loadSystemIni(m_settings, std::string_view("[WINDOWS]\nCHARSET=UTF-8\n"));
        host::CWindowRequest request;
        request.clientWidth = 800;
        request.clientHeight = 600;
        m_window = m_platform.openWindow(request);
        // The engine is given the platform's clock and window; m_platform is declared before
        // m_engine, so it is destroyed after it.
        m_engine = std::make_unique<CVelnora>(m_platform.clock(), *m_window, m_settings, std::make_shared<CFileContext>());
        // A true result counts as a failed boot; only a message is printed and the benchmark still
        // runs.
        if (m_engine->boot(false))
            std::cerr << "boot failed\n";
    }
    ~CBenchGame()
    {
        // The engine goes first, while the current folder is still the game folder and its files
        // still exist.
        m_engine.reset();
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_dir);
    }
    CVelnora& engine() { return *m_engine; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
    CDynamicVariables m_settings;
    headless::CHeadlessPlatform m_platform;
    host::IHostWindow* m_window = nullptr;
    std::unique_ptr<CVelnora> m_engine;
};

constexpr int64_t kTags = 1'000'000;

void BM_InterpreterThroughput(benchmark::State& state)
{
    std::string script;
    // Each "[var name=x data=1]\n" line is 20 bytes, so 24 per tag covers the 20,000,000 bytes
    // plus the exit line without reallocating.
    script.reserve(static_cast<size_t>(kTags) * 24);
    for (int64_t i = 0; i < kTags; ++i)
        script += "[var name=x data=1]\n";
    script += "[exit]\n";
    CBenchGame game(script);
    CVelnora& engine = game.engine();
    uint32_t now = 1000;
    for (auto _ : state) {
        // Rewinds to the start of main.iet each iteration so every update runs through the script
        // again.
        if (engine.jumpTo("", "main.iet"))
            state.SkipWithError("main.iet is missing");
        engine.setStatus(STATUS_RUNNING);
        engine.update(now += 16);
    }
    // Counts every var tag plus the exit tag as items of one iteration.
    state.SetItemsProcessed(state.iterations() * (kTags + 1));
}
BENCHMARK(BM_InterpreterThroughput)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_IdleFrameAtClickWait(benchmark::State& state)
{
    CBenchGame game("@\n[exit]\n");
    CVelnora& engine = game.engine();
    uint32_t now = 1000;
    // This untimed first update carries the engine to the @ wait, so the timed updates are idle
    // frames only.
    engine.update(now);
    for (auto _ : state)
        engine.update(now += 16);
    // Checked after the loop, so a script that never reached the wait reports a skip instead of a
    // misleading time.
    if (engine.status() != STATUS_CLICK_WAIT)
        state.SkipWithError("not at the click wait");
}
BENCHMARK(BM_IdleFrameAtClickWait)->MeasureProcessCPUTime();

} // namespace
