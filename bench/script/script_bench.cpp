// Parse throughput on a generated scenario, and loading through the cache.
#include "script/compiled_script.h"
#include "script/script_cache.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace velnora {
namespace {

// A scenario shaped like real ones: labels, layer tags, text lines with
// click waits, comments, conditionals, loops and line tags.
std::string makeScenario(size_t size)
{
    // The text buffer is reserved a little past the target because the loop appends whole scenes
    // and stops only after crossing `size`, so the last scene runs past it.
    std::string text;
    text.reserve(size + 1024);
    // The size check comes before each scene, so the result is at least `size` bytes and ends on a
    // scene boundary. A `size` of 0 gives an empty string. With the 10 << 20 argument, scenes are
    // added until the text reaches 10,485,760 bytes.
    for (int n = 0; text.size() < size; ++n) {
        text += "*scene" + std::to_string(n) + "\n";
        text += "; scene " + std::to_string(n) + "\n";
        // The background file cycles through 40 names (n % 40), so the parser sees repeated but
        // varied quoted attributes rather than one string over and over.
        text += "[lyc id=bg file=\"bg/room" + std::to_string(n % 40) + ".png\" layer=0 alpha=255]\n";
        text += "[trans time=500 rule=\"rule/wipe.png\"]\n";
        // This line uses the `say` section that `sayTable` names. Its positional values are mapped
        // through the tag table at parse time.
        text += "say 春香,今日はいい天気ですね。\n";
        text += "「おはようございます。今日も一日よろしくお願いします」@\n";
        text += "　彼女はそう言って、窓の外を眺めた。/* note */空はどこまでも青い。\n";
        // The flag index cycles through seven names (n % 7), so the conditions differ between
        // neighbouring scenes.
        text += "[if estimate=\"$f.flag" + std::to_string(n % 7) + " == 1\"]\n";
        text += "「それじゃあ、行きましょうか」[wait time=300]@\n";
        text += "[elseif estimate=\"$f.count > 3\"]\n";
        text += "\t「もう少しだけ」@\n";
        text += "[else]\n";
        // A loop nested inside the `else` branch gives the parser a three-level block structure:
        // if, then loop, then var.
        text += "[loop estimate=\"$t.i < 3\"][var name=t.i data=\"$t.i + 1\"][/loop]\n";
        text += "[/if]\n";
        // The blank line after the last tag separates one scene from the next `*scene` label.
        text += "[splay file=\"bgm/theme.ogg\" loop=1 volume=800]\n\n";
    }
    return text;
}

// The tag table is a lookup by section and key. For `say`, key "0" gives "name" and key "1" gives
// "text". Any other key, and every other section, gives an empty string.
CVelnoraParser::TAG_TABLE sayTable()
{
    return [](const std::string& section, const std::string& key) -> std::string {
        if (section != "say")
            return {};
        return key == "0" ? "name" : key == "1" ? "text" : "";
    };
}

// The scenario is generated once, outside the timed loop, so only construction and parsing of the
// parser are measured.
void BM_ParseScenario(benchmark::State& state)
{
    const std::string text = makeScenario(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The parser is created inside the timed region, so its construction counts as part of the
        // parse.
        auto parser = std::make_unique<CVelnoraParser>(ENCODING_UTF8, sayTable());
        parser->parseText(text.data(), text.data() + text.size());
        benchmark::DoNotOptimize(parser->blocks().size());
        // Freeing the blocks is the cache's business, later; not parse time.
        state.PauseTiming();
        parser.reset();
        state.ResumeTiming();
    }
    // Bytes processed is iterations times source size, which makes the report a
    // source-bytes-per-second throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// The benchmark runs exactly five iterations on a 10 MiB scenario.
BENCHMARK(BM_ParseScenario)->Arg(10 << 20)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReadCompiled(benchmark::State& state)
{
    const std::string text = makeScenario(static_cast<size_t>(state.range(0)));
    // Parsing and compiling happen once, before timing, so the loop measures only turning the
    // compiled form back into blocks.
    const std::string compiled = writeCompiledScript(parseScript(text, ENCODING_UTF8, sayTable()));
    for (auto _ : state) {
        CScriptData script = readCompiledScript(compiled, ENCODING_UTF8);
        benchmark::DoNotOptimize(script.blocks.size());
    }
    // Throughput here counts the compiled size, not the source size, so its figure is not directly
    // comparable with the parse benchmark.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(compiled.size()));
}
BENCHMARK(BM_ReadCompiled)->Arg(10 << 20)->Iterations(5)->Unit(benchmark::kMillisecond);

// A first load: open (from memory), parse, run Lua sections, store.
void BM_CacheLoadFirst(benchmark::State& state)
{
    const std::string text = makeScenario(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // A new cache is built each iteration, so every `load` is a first load. The loader answers
        // only for "scene.iet" and returns nullopt for any other name.
        CScriptCache cache([&](const std::string& name) -> std::optional<std::string> {
            return name == "scene.iet" ? std::optional<std::string>(text) : std::nullopt;
        }, ENCODING_UTF8);
        std::string name = "scene";
        benchmark::DoNotOptimize(cache.load(name));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CacheLoadFirst)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// A load of a cached name (what every jump and call does).
void BM_CacheLoadCached(benchmark::State& state)
{
    // The cache is filled by one load before timing. Each iteration then measures a `load` and a
    // `find` of a name already stored.
    const std::string text = makeScenario(1 << 20);
    CScriptCache cache([&](const std::string& name) -> std::optional<std::string> {
        return name == "scene.iet" ? std::optional<std::string>(text) : std::nullopt;
    }, ENCODING_UTF8);
    std::string first = "scene";
    (void)cache.load(first);
    for (auto _ : state) {
        std::string name = "scene";
        benchmark::DoNotOptimize(cache.load(name));
        benchmark::DoNotOptimize(cache.find(name));
    }
}
BENCHMARK(BM_CacheLoadCached);

} // namespace
} // namespace velnora
