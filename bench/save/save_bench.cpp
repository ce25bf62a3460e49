// A slot of a busy scene (100 layers with histories, 2,000 variables, a full
// 101-page backlog): what saving it costs the frame (the snapshot; the
// background writer compresses and writes), the whole save to the disk,
// the automatic save of a click wait, its parts alone, and loading it back
// up to the first drawn frame.
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/launcher_options.h"
#include "base/dynamic_variables.h"
#include "base/system_ini.h"
#include "display/script/engine_stage.h"
#include "engine/velnora.h"
#include "platform/headless/headless_platform.h"
#include "save/file/save_file.h"
#include "save/game/save_data.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace velnora;
namespace fs = std::filesystem;

std::string busyScene()
{
    std::ostringstream script;
    script << "[fontdefault face=misaki.ttf rubyface=misaki.ttf size=16 rubysize=8 width=480 height=240]\n"
              "[fontinit]\n[rp]\n"
              "[var name=i data=0]\n[loop estimate=\"$i < 2000\"]\n"
              "[var name=\"$'v' + i\" data=\"$'value number ' + i\"]\n[var name=i data=\"$i + 1\"]\n[/loop]\n";
    for (int i = 0; i < 100; ++i) {
        script << "[lyc id=l" << i << " width=16 height=16 color=" << (i % 2 ? "ff0000" : "00ff00") << "]\n"
               << "[lyprop id=l" << i << " left=" << (i * 7) % 600 << " top=" << (i * 13) % 400 << " alpha=200]\n"
               << "[setonclick id=l" << i << " label=none]\n";
    }
    script << "[flip]\n[var name=i data=0]\n[loop estimate=\"$i < 110\"]\n"
              "あいうえお[ruby text=かんじ]漢字[/ruby]かきくけこ\n[rp]\n[var name=i data=\"$i + 1\"]\n[/loop]\n"
              "最後のページ\n[stop]\n";
    return script.str();
}

std::string testFont()
{
    std::ifstream in(fs::path(VELNORA_SOURCE_ROOT) / "tests" / "text" / "fonts" / "misaki_gothic_subset.ttf",
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A game folder (the current folder while it lives) run to its stop.
class CBusyGame {
public:
    CBusyGame()
        : m_dir(fs::temp_directory_path() / ("velnora-save-bench-" + std::to_string(reinterpret_cast<uintptr_t>(this))))
        , m_previous(fs::current_path())
    {
        fs::create_directories(m_dir / "save");
        std::ofstream(m_dir / "main.iet") << busyScene();
        std::ofstream(m_dir / "misaki.ttf", std::ios::binary) << testFont();
        fs::current_path(m_dir);
        CDynamicVariables& settings = m_context.settings();
        loadSystemIni(settings, std::string_view("[WINDOWS]\nCHARSET=UTF-8\nWIDTH=640\nHEIGHT=480\n"));
        settings.setString(SETTING_GAME_DATA_PATH, m_dir.string());
        settings.setString(SETTING_SAVE_DATA_PATH, (m_dir / "save").string());
        host::CWindowRequest request;
        request.clientWidth = 640;
        request.clientHeight = 480;
        host::IHostWindow* window = m_platform.openWindow(request);
        const CGameSeams seams { m_platform.clock(), *window, m_platform.interProcess(), m_platform.urlOpener(),
                                 m_platform.libraries(), m_platform.console() };
        CLauncherOptions options;
        options.headless = true;
        m_session = std::make_unique<CGameSession>(m_context, seams, options, [](std::string_view) { });
        if (m_session->boot())
            std::cerr << "boot failed\n";
        for (int64_t frame = 0; frame < 600 && m_session->engine().status() != STATUS_STOPPED; ++frame) {
            m_platform.beginFrame(frame);
            m_session->update(m_platform.clock().timeGetTime());
        }
        if (m_session->engine().status() != STATUS_STOPPED)
            std::cerr << "the scene did not finish\n";
    }
    ~CBusyGame()
    {
        m_session.reset();
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }
    CGameSession& session() { return *m_session; }
    fs::path slotPath() const { return m_dir / "save" / "busy.dat"; }

private:
    fs::path m_dir;
    fs::path m_previous;
    CGameContext m_context;
    headless::CHeadlessPlatform m_platform;
    std::unique_ptr<CGameSession> m_session;
};

CBusyGame& game()
{
    static CBusyGame busy; // built once: the scene takes a while to print
    return busy;
}

// The explicit save as the frame pays it: the snapshot with the backlog,
// handed to the writer (which drops a queued older snapshot of the file).
void BM_SaveBusySlot(benchmark::State& state)
{
    CSaveData& saves = game().session().saves();
    for (auto _ : state)
        saves.save(1, false, "busy.dat");
    saves.waitForWrites();
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(game().slotPath()));
}
BENCHMARK(BM_SaveBusySlot)->Unit(benchmark::kMillisecond);

// The same save until it is on the disk: serialize, compress, write durably.
void BM_SaveBusySlotToDisk(benchmark::State& state)
{
    CSaveData& saves = game().session().saves();
    for (auto _ : state) {
        saves.save(1, false, "busy.dat");
        saves.waitForWrites();
    }
}
BENCHMARK(BM_SaveBusySlotToDisk)->Unit(benchmark::kMillisecond);

// What `autosave allow=2` adds to the frame of a click wait: autosave.dat
// (no backlog), and with argument 1 a changed global, so that saveg.dat and
// system.dat are written too. A click comes long after the writer is done.
void BM_AutosaveAtClickWait(benchmark::State& state)
{
    CGameSession& session = game().session();
    CSaveData& saves = session.saves();
    int32_t round = 0;
    for (auto _ : state) {
        if (state.range(0) != 0)
            session.engine().variables().setInt("g.round", ++round);
        saves.save(0, false, "autosave.dat");
        state.PauseTiming();
        saves.waitForWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutosaveAtClickWait)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Its parts: serializing the slot, and compressing what it gives.
void BM_SerializeBusySlot(benchmark::State& state)
{
    CSaveData& saves = game().session().saves();
    size_t bytes = 0;
    for (auto _ : state) {
        CSerializer writer(saves.capacityHint(SAVE_KIND_SLOT));
        saves.saveSlot(writer, true);
        bytes = writer.finish().size();
    }
    state.counters["serialized_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerializeBusySlot)->Unit(benchmark::kMillisecond);

void BM_CompressBusySlot(benchmark::State& state)
{
    CSaveData& saves = game().session().saves();
    CSerializer writer(saves.capacityHint(SAVE_KIND_SLOT));
    saves.saveSlot(writer, true);
    const CMemory data = writer.finish();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeSaveFile(SAVE_KIND_SLOT, data.data(), data.size()));
}
BENCHMARK(BM_CompressBusySlot)->Unit(benchmark::kMillisecond);

// Loading the slot (soft reset, replay of every record) and drawing the first frame.
void BM_LoadBusySlotToFirstFrame(benchmark::State& state)
{
    CGameSession& session = game().session();
    session.saves().save(1, false, "busy.dat");
    session.saves().waitForWrites();
    for (auto _ : state) {
        if (session.saves().load(false, "busy.dat", true))
            state.SkipWithError("the load failed");
        session.stage().stage().requestFrame();
        benchmark::DoNotOptimize(session.render());
    }
}
BENCHMARK(BM_LoadBusySlotToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
