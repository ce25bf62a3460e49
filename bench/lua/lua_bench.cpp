// The Lua bridge in a running engine and pluto on a large table.
#include "base/dynamic_variables.h"
#include "base/system_ini.h"
#include "engine/engine_parts.h"
#include "engine/velnora.h"
#include "fs/file_context.h"
#include "lua/velnora_lua.h"
#include "platform/headless/headless_platform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

using namespace velnora;

// Only what these benchmarks call of the engine.
class CBenchLuaEngine final : public ILuaEngine {
public:
    // Holds a reference, so the engine must outlive this object.
    explicit CBenchLuaEngine(CVelnora& engine)
        : m_engine(engine)
    {
    }
    ITagContext& context() override { return m_engine; }
    void dispatch(CScriptBlock& block) override { m_engine.dispatch(block, false); }
    // Queued blocks go onto the pending list of the interpreter's caret instead of running at
    // once.
    void enqueue(CScriptBlock block) override { CEngineParts::interpreter(m_engine).caret().pending.push_back(std::move(block)); }
    // Waits, the script stack, positions, script lookup and debug skipping are not needed here:
    // they return empty values or do nothing.
    CWaitReason waitReason() override { return {}; }
    std::vector<CScriptFrame> scriptStack() override { return {}; }
    void setScriptPosition(const std::optional<std::string>&, std::optional<int32_t>) override { }
    const CScriptData* script(const std::string&) override { return nullptr; }
    void setDebugSkipTarget(int32_t) override { }
    std::string* handlerName(const std::string& key) override
    {
        // Only onEnterFrame has a slot: the pointer leads into the engine's own Lua state, so
        // writing through it sets that handler's name; every other key gives nullptr.
        return key == "onEnterFrame" ? &CEngineParts::state(m_engine).lua.enterFrame : nullptr;
    }

private:
    CVelnora& m_engine;
};

// A game folder in the temporary folder, the current folder while it lives,
// with a Lua bridge whose globals are `lua` before the boot.
class CBenchGame {
public:
    CBenchGame(const std::string& script, const std::string& lua)
        : m_dir(std::filesystem::temp_directory_path() / ("velnora-bench-lua-" + std::to_string(reinterpret_cast<uintptr_t>(this))))
        , m_previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "main.iet") << script;
        std::filesystem::current_path(m_dir);
        // The settings come from an inline INI text before the engine is built and reads them.
        loadSystemIni(m_settings, std::string_view("[WINDOWS]\nCHARSET=UTF-8\n"));
        host::CWindowRequest request;
        request.clientWidth = 800;
        request.clientHeight = 600;
        m_window = m_platform.openWindow(request);
        // The bridge goes into the services before the engine is built, and the host wrapper needs
        // the engine, so these steps cannot be reordered.
        m_lua = std::make_shared<CLua>();
        CEngineServices services;
        services.lua = m_lua;
        auto files = std::make_shared<CFileContext>();
        m_engine = std::make_unique<CVelnora>(m_platform.clock(), *m_window, m_settings, files, services);
        m_host = std::make_unique<CBenchLuaEngine>(*m_engine);
        m_lua->attach(*m_host, files);
        m_lua->registerTags();
        // Failures of the Lua setup and of boot are only printed, so a benchmark still runs on a
        // broken setup.
        if (m_lua->run(lua))
            std::cerr << m_lua->lastMessage() << '\n';
        if (m_engine->boot(false))
            std::cerr << "boot failed\n";
    }
    ~CBenchGame()
    {
        // The engine goes first, while the folder and its files still exist and before the
        // previous current folder is restored.
        m_engine.reset();
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_dir);
    }
    CVelnora& engine() { return *m_engine; }
    CLua& lua() { return *m_lua; }

    // Runs the whole main.iet again in one frame.
    void runScript(uint32_t& now)
    {
        // A nonzero result from jumpTo is reported as a missing file, and the frame still runs.
        if (m_engine->jumpTo("", "main.iet"))
            std::cerr << "main.iet is missing\n";
        m_engine->setStatus(STATUS_RUNNING);
        // Each frame moves the caller's clock on by 16 ms, so time keeps advancing from one pass
        // to the next.
        m_engine->update(now += 16);
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
    CDynamicVariables m_settings;
    headless::CHeadlessPlatform m_platform;
    host::IHostWindow* m_window = nullptr;
    std::shared_ptr<CLua> m_lua;
    std::unique_ptr<CVelnora> m_engine;
    std::unique_ptr<CBenchLuaEngine> m_host;
};

// Tags per script, so the per-item times divide each pass by 200,000.
constexpr int64_t kTags = 200'000;

std::string repeated(const std::string& line, int64_t count)
{
    std::string script;
    // Reserves room for every copy plus a little for the closing line.
    script.reserve(line.size() * static_cast<size_t>(count) + 16);
    for (int64_t i = 0; i < count; ++i)
        script += line;
    // For example, repeated("a\n", 2) gives "a\na\n@\n".
    return script + "@\n";
}

// calllua of an empty function, interpreter included.
void BM_CallLuaEmptyFunction(benchmark::State& state)
{
    CBenchGame game(repeated("[calllua function=f]\n", kTags), "function f() end");
    uint32_t now = 1000;
    for (auto _ : state)
        game.runScript(now);
    // The items are tags, so the reported rate is per calllua tag.
    state.SetItemsProcessed(state.iterations() * kTags);
}
// Process CPU time counts the work of every thread in the process, not only the benchmark's.
BENCHMARK(BM_CallLuaEmptyFunction)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The bridge's call alone, with the parameter table calllua builds.
void BM_BridgeCallEmptyFunction(benchmark::State& state)
{
    CLua lua;
    (void)lua.run("function f() end");
    const CLua::PARAMS params = { { "function", "f" } };
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.call("f", params));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BridgeCallEmptyFunction);

// A var tag per block, without (0) and with (1) a tag filter for other names;
// the difference per item is the filter's cost.
void BM_TagsUnderAFilterForOtherNames(benchmark::State& state)
{
    // With argument 1 the filter names calllua and lyc only, so the var tags in the script are not
    // among its names.
    const std::string setup = state.range(0) ? "CLua():setTagFilter({calllua = function() return 0 end, lyc = function() return 1 end})"
                                             : "";
    CBenchGame game(repeated("[var name=x data=1]\n", kTags), setup);
    uint32_t now = 1000;
    for (auto _ : state)
        game.runScript(now);
    state.SetItemsProcessed(state.iterations() * kTags);
}
BENCHMARK(BM_TagsUnderAFilterForOtherNames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Idle frames at a click wait, without (0) and with (1) an onEnterFrame
// handler that reads one variable.
void BM_FrameWithEnterFrameHandler(benchmark::State& state)
{
    const std::string setup = state.range(0) ? "function h(o) local x = o:var('s.frame') end\n"
                                               "CLua():setEventHandler({onEnterFrame = 'h'})"
                                             : "";
    // The handler is installed after boot through run, not through the constructor's Lua.
    CBenchGame game("[var name=x data=1]\n@\n[exit]\n", "");
    if (game.lua().run(setup))
        state.SkipWithError(game.lua().lastMessage().c_str());
    CVelnora& engine = game.engine();
    uint32_t now = 1000;
    // One untimed frame first, so the timed frames start from the state the script has settled in.
    engine.update(now);
    for (auto _ : state)
        engine.update(now += 16);
    // Checked after timing: if the game never reached the click wait, the times are not for idle
    // frames, and the result is marked as an error.
    if (engine.status() != STATUS_CLICK_WAIT)
        state.SkipWithError("not at the click wait");
}
BENCHMARK(BM_FrameWithEnterFrameHandler)->Arg(0)->Arg(1)->MeasureProcessCPUTime();

// 100,000 entries: numbers, strings and small shared tables.
const char* const kBigTable = "big = {}\n"
                              "local shared = {1, 2}\n"
                              "for i = 1, 100000 do\n"
                              "  local m = i % 3\n"
                              "  if m == 0 then big[i] = i * 0.5 elseif m == 1 then big['k' .. i] = 'value ' .. i\n"
                              "  else big[i] = shared end\n"
                              "end\n";

// string.format serialisation, read back with loadstring (shared tables are
// written as copies: it cannot keep them).
const char* const kFormatSerialiser = "function serialise(v)\n"
                                      "  local out = {}\n"
                                      "  local function w(x)\n"
                                      "    local t = type(x)\n"
                                      "    if t == 'number' then out[#out + 1] = string.format('%.17g', x)\n"
                                      "    elseif t == 'string' then out[#out + 1] = string.format('%q', x)\n"
                                      "    elseif t == 'boolean' then out[#out + 1] = tostring(x)\n"
                                      "    elseif t == 'table' then\n"
                                      "      out[#out + 1] = '{'\n"
                                      "      for k, val in pairs(x) do\n"
                                      "        out[#out + 1] = '['; w(k); out[#out + 1] = ']='; w(val); out[#out + 1] = ','\n"
                                      "      end\n"
                                      "      out[#out + 1] = '}'\n"
                                      "    else out[#out + 1] = 'nil' end\n"
                                      "  end\n"
                                      "  w(v)\n"
                                      "  return 'return ' .. table.concat(out)\n"
                                      "end\n";

void BM_Serialise(benchmark::State& state, const char* write, const char* read)
{
    CLua lua;
    // Builds big, defines serialise and fills text once, so the read cases have text to read
    // before the loop.
    if (lua.run(std::string(kBigTable) + kFormatSerialiser + "text = " + write))
        state.SkipWithError(lua.lastMessage().c_str());
    // With a reader, each pass reads text into a local; without one, each pass writes text again.
    const std::string step = read ? std::string("local v = ") + read : std::string("text = ") + write;
    for (auto _ : state) {
        if (lua.run(step)) {
            state.SkipWithError(lua.lastMessage().c_str());
            break;
        }
    }
    (void)lua.run("size = #text");
    // The items are the 100,000 entries of big: i % 3 splits them into 33,333 numbers, 33,334
    // string keys and 33,333 references to the shared table.
    state.SetItemsProcessed(state.iterations() * 100000);
}
// Four cases: pluto writing and reading, and the string.format serialiser writing and reading;
// format_read calls the function that loadstring returns to build the table.
BENCHMARK_CAPTURE(BM_Serialise, pluto_persist, "pluto.persist({}, big)", nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Serialise, pluto_unpersist, "pluto.persist({}, big)", "pluto.unpersist({}, text)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Serialise, format_write, "serialise(big)", nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Serialise, format_read, "serialise(big)", "loadstring(text)()")->Unit(benchmark::kMillisecond);

} // namespace
