// Slots are outside data: a slot edited to carry other tags runs none of
// them, while what the game itself recorded still comes back.
#include "engine/engine_slot.h"
#include "game_run.h"
#include "input/input_base.h"
#include "input/key_config.h"
#include "save/file/save_contents.h"
#include "save/file/save_file.h"
#include "save/game/slot_state.h"
#include "sound/tags/sound_records.h"
#include "support/temp_dir.h"
#include "text/backlog/back_log.h"
#include "vars/velnora_variables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace velnora::test {
namespace {

namespace fs = std::filesystem;

CGameRun play(const fs::path& save, const std::string& script, const std::string& input = {}, int64_t frames = 60)
{
    CGameSetup setup;
    setup.files = { { "system.ini", systemIni(1, 2) + "WIDTH=64\nHEIGHT=48\n" }, { "main.iet", script } };
    setup.frames = frames;
    setup.input = input;
    setup.saveDirectoryOption = false;
    setup.extraArguments = { "--save-dir=" + save.string() };
    return runGame(setup);
}

// The engine's part of a slot read by readSlot.
CEngineSlot& engineOf(CSlotState& state)
{
    return static_cast<CEngineSlot&>(*state.engine);
}

// Reads a slot with the engine's own reader. `input` must outlive `state`.
void readSlot(const fs::path& file, CInputBase& input, CSlotState& state)
{
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::optional<CSaveFile> decoded = decodeSaveFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(decoded);
    CSerializer reader;
    ASSERT_FALSE(openSaveData(reader, *decoded));
    state.engine = std::make_shared<CEngineSlot>(input);
    state.sound = std::make_shared<CSoundSlotRecord>();
    ASSERT_FALSE(readSlotState(reader, state));
    ASSERT_TRUE(engineOf(state).keyConfig && state.variables);
}

void writeSlot(const fs::path& file, CSerializer& writer)
{
    const CMemory data = writer.finish();
    const std::vector<uint8_t> encoded = encodeSaveFile(SAVE_KIND_SLOT, data.data(), data.size());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
}

// Reads the slot, lets `edit` change it and writes it back with the engine's
// own writer, as a forger would.
void editSlot(const fs::path& file, const std::function<void(CSlotState&)>& edit)
{
    CInputBase input;
    CSlotState state;
    readSlot(file, input, state);
    if (::testing::Test::HasFatalFailure())
        return;
    edit(state);
    CSerializer writer(4096);
    writeSlotState(writer, state, *state.variables, state.backlog.get());
    writeSlot(file, writer);
}

CScriptBlock tag(std::string name, CScriptBlock::PARAMS params)
{
    return CScriptBlock(std::move(name), std::move(params), 1);
}

// The game builds two layers, one with a click handler, saves, and on the
// second run loads the slot and waits for clicks.
const char* const kScript = "[if estimate=\"$g.phase == 1\"]\n[load file=s.dat]\n[/if]\n"
                            "[lyc id=bg width=8 height=8 color=ff0000]\n[lyprop id=bg left=3]\n"
                            "[lyc id=ok width=8 height=8 color=00ff00]\n[lyprop id=ok left=30]\n"
                            "[setonclick id=ok handler=var name=clicked data=1]\n[flip]\n"
                            "[save file=s.dat]\n"
                            "[if estimate=\"$g.phase == 1\"]\n[var name=bg system=get_layer_info id=bg]\n"
                            "[stop]\n[/if]\n"
                            "[var name=g.phase data=1]\n[exit]\n";

TEST(ForeignSlot, EditedRecordsQueuedAndEventBlocksRunNoForeignTag)
{
    CTempDir save, victims;
    const CGameRun first = play(save.path(), kScript);
    ASSERT_TRUE(fs::exists(save.path() / "s.dat")) << first.log;

    // Each forged block would delete its own file.
    const struct {
        const char* name;
        const char* logged; // the log line's tag and place
    } cases[] = {
        { "page", "[file] in a page record" },
        { "history", "[file] in a layer history" },
        { "click", "[setonclick handler=file] in a layer history" },
        { "queued", "[file] in a queued block" },
        { "tag", "[tag] in a queued block" },
        { "key", "[setonpush handler=file] in an event block" },
        { "prohibit", "[file] in a prohibit block" },
    };
    auto victim = [&victims](const char* name) { return (victims.path() / name).string(); };
    for (const auto& test : cases)
        victims.write(test.name, "keep");
    auto remove = [&](const char* name) {
        return tag("file", { { "command", "delete" }, { "target", victim(name) } });
    };
    editSlot(save.path() / "s.dat", [&](CSlotState& s) {
        s.pages[""].push_back(remove("page"));
        s.layerHistory["bg"].push_back(remove("history"));
        s.layerHistory["bg"].push_back(tag("setonclick", { { "id", "bg" }, { "handler", "file" },
                                                           { "command", "delete" }, { "target", victim("click") } }));
        CCaret& caret = engineOf(s).interpreter.caret;
        caret.pending.push_back(remove("queued"));
        caret.pending.push_back(tag("tag", { { "data", "file,command,delete,target," + victim("tag") } }));
        caret.pending.push_back(tag("var", { { "name", "queued" }, { "data", "1" } }));
        engineOf(s).events.pushedKeys[65] = tag("setonpush", { { "key", "65" }, { "handler", "file" }, { "command", "delete" },
                                              { "target", victim("key") } });
        s.currentProhibit[""] = remove("prohibit");
    });

    // A click on each layer and the key the forged handler waits for.
    const CGameRun second = play(save.path(), kScript, "10 click 5 4\n14 click 33 4\n18 key 65\n");
    for (const auto& test : cases) {
        EXPECT_TRUE(fs::exists(victims.path() / test.name)) << test.name << "\n" << second.log;
        EXPECT_NE(std::string::npos, second.log.find(std::string("load: s.dat: skipped ") + test.logged))
            << test.name << "\n" << second.log;
    }
    // What the game recorded came back and the rest of the load went on.
    EXPECT_EQ("3", second.var("bg.left")) << second.log;
    EXPECT_EQ("1", second.var("queued")) << second.log;
    EXPECT_EQ("1", second.var("clicked")) << second.log;
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// A forged saveg.dat whose read marks go past their bounds loads what fits,
// says so once, and its variables still come back.
TEST(ForeignSlot, ASaveGDatPastTheReadMarkBoundsIsCutAndLogged)
{
    CTempDir save;
    CGlobalData global;
    for (int i = 0; i < 40; ++i)
        global.readMarks["scene" + std::to_string(i) + ".iet"] = { kMaxReadMarkIndex };
    global.variables["g.kept"] = "yes";
    CSerializer writer(1024);
    writeGlobalData(writer, global);
    const CMemory data = writer.finish();
    const std::vector<uint8_t> encoded = encodeSaveFile(SAVE_KIND_GLOBAL, data.data(), data.size());
    save.write("saveg.dat", std::string(encoded.begin(), encoded.end()));
    const CGameRun run = play(save.path(), "[exit]\n", {}, 5);
    EXPECT_EQ("yes", run.var("g.kept")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("saveg.dat holds more read marks than any game")) << run.log;
}

// An old slot that holds only the position, the variables and right-click
// permission: the macro list, right-click file and debug settings it lacks
// are what the soft reset set up, so macros, right-click and the log work.
TEST(ForeignSlot, KeysAbsentFromASlotKeepTheResetValues)
{
    CTempDir save;
    CGameSetup setup;
    setup.files = { { "system.ini", systemIni(1, 2) + "WIDTH=64\nHEIGHT=48\n" },
                    { "macro.iet", "*mymac\n[var name=macro data=1]\n[return]\n" },
                    { "rclick.iet", "[var name=menu data=1]\n[stop]\n" },
                    { "main.iet", "[if estimate=\"$g.phase == 1\"]\n[load file=s.dat]\n[/if]\n"
                                  "[save file=s.dat]\n"
                                  "[if estimate=\"$g.phase == 1\"]\n[mymac]\n[seplay id=x file=missing.wav]\n"
                                  "@\n[stop]\n[/if]\n"
                                  "[var name=g.phase data=1]\n[exit]\n" } };
    setup.frames = 60;
    setup.saveDirectoryOption = false;
    setup.extraArguments = { "--save-dir=" + save.str() };
    (void)runGame(setup);

    const fs::path file = save.path() / "s.dat";
    CInputBase input;
    CSlotState state;
    readSlot(file, input, state);
    ASSERT_FALSE(HasFatalFailure());
    // Keys of the slot layout: right-click allowed, position, call stack, variables.
    CSerializer writer(4096);
    writer.write(6, true);
    writer.write(3, engineOf(state).interpreter.caret);
    writer.write(4, engineOf(state).interpreter.callStack);
    writer.write(30, *state.variables);
    writeSlot(file, writer);

    setup.input = "30 rclick 1 1\n";
    const CGameRun run = runGame(setup);
    EXPECT_EQ("1", run.var("macro")) << run.log;
    EXPECT_EQ("1", run.var("menu")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("指定されたファイルは見つからないか、非対応形式です。")) << run.log;
}

} // namespace
} // namespace velnora::test
