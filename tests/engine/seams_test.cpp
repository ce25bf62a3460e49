// What the engine asks of the subsystems behind its seams: saves at the
// right moments, the Lua filters, hiding the message window.
#include "engine/engine_parts.h"
#include "engine_harness.h"
#include "host/host_window.h"
#include "tag/null_services.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace velnora::test {
namespace {

class CRecordingSave : public CNullSave {
public:
    void save(int32_t origin, bool forceGlobals, const std::string& name) override
    {
        saves.emplace_back(origin, forceGlobals, name);
    }
    std::vector<std::tuple<int32_t, bool, std::string>> saves;
};

class CScriptedLua : public CNullLua {
public:
    std::optional<CLuaResult> tagFilter(const CScriptBlock& block) override
    {
        if (block.name() == "secret")
            return CLuaResult { 1, std::nullopt };
        if (block.name() == "broken")
            return CLuaResult { 0, std::string("boom") };
        return std::nullopt;
    }
    CLuaResult callHandler(const std::string& name) override
    {
        ++calls;
        return name == "bad" ? CLuaResult { 0, std::string("oops") } : CLuaResult {};
    }
    int calls = 0;
};

TEST(EngineSeams, SavesAtClickWaitsStopsAndTheEnd)
{
    auto save = std::make_shared<CRecordingSave>();
    CEngineHarness game(FILES { { "main.iet", "@\n[stop]\n" } }, "5 click 1 1\n", { .save = save });
    CEngineParts::state(game.engine()).autoSaveMode = 2;
    game.frames(10); // the click wait, then the stop
    EXPECT_EQ(game.engine().status(), STATUS_STOPPED);
    game.engine().setStatus(STATUS_RUNNING);
    game.frames(2); // past the end of the boot file
    using SAVE = std::tuple<int32_t, bool, std::string>;
    const std::vector<SAVE> expected = { { 0, false, "autosave.dat" }, { 0, false, "autosave.dat" }, { 0, true, "" } };
    EXPECT_EQ(save->saves, expected);
    EXPECT_EQ(game.engine().status(), STATUS_ENDED);
}

TEST(EngineSeams, TheExitSaveOfAClosedWindow)
{
    auto save = std::make_shared<CRecordingSave>();
    CEngineHarness game(FILES { { "main.iet", "[wait time=100000]\n" } }, "", { .save = save });
    game.frames(2);
    game.engine().exitSave();
    ASSERT_EQ(save->saves.size(), 1u);
    EXPECT_EQ(save->saves[0], std::make_tuple(1, true, std::string()));
}

TEST(EngineSeams, TheLuaTagFilterConsumesOrReportsAndGoesOn)
{
    auto lua = std::make_shared<CScriptedLua>();
    CEngineHarness game(FILES { { "main.iet", "[secret]\n[broken]\n[exit]\n" } }, "", { .lua = lua });
    game.frames(1);
    EXPECT_EQ(game.log().find("[secret"), std::string::npos) << "a consumed tag never reaches the registry";
    EXPECT_NE(game.log().find("[Lua] TagFilter broken: boom\n"), std::string::npos) << game.log();
    EXPECT_NE(game.log().find("main.iet(2): [broken] 未知のタグ"), std::string::npos) << game.log();
}

TEST(EngineSeams, AFailingFrameHandlerIsReportedOnceAndUnregistered)
{
    auto lua = std::make_shared<CScriptedLua>();
    CEngineHarness game(FILES { { "main.iet", "@\n" } }, "", { .lua = lua });
    CEngineParts::state(game.engine()).lua.enterFrame = "bad";
    game.frames(3);
    EXPECT_EQ(lua->calls, 1);
    EXPECT_TRUE(CEngineParts::state(game.engine()).lua.enterFrame.empty());
    EXPECT_NE(game.log().find("[Lua] onEnterFrame bad: oops\n"), std::string::npos) << game.log();
}

TEST(EngineSeams, AHideRequestHidesAtTheNextClickWaitAndAClickShowsAgain)
{
    CEngineHarness game(FILES { { "main.iet", "@\n[var name=after data=1]\n[exit]\n" } }, "20 click 1 1\n40 click 1 1\n");
    CEngineParts::state(game.engine()).requests.hide = true;
    game.frames(2);
    EXPECT_EQ(game.engine().status(), STATUS_HIDDEN);
    EXPECT_FALSE(CEngineParts::state(game.engine()).requests.hide);
    game.frames(19);
    EXPECT_EQ(game.engine().status(), STATUS_CLICK_WAIT) << "the click that shows the window does not advance";
    EXPECT_FALSE(game.has("after"));
    game.frames(20);
    EXPECT_EQ(game.var("after"), "1");
}

TEST(EngineSeams, ATimedWaitTakesNoHideInput)
{
    CEngineHarness game(FILES { { "main.iet", "[wait time=1000]\n[exit]\n" } }, "5 key 32\n");
    CEngineParts::state(game.engine()).hide.allowed = true;
    game.frames(10);
    EXPECT_EQ(game.engine().status(), STATUS_WAITING);
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

TEST(EngineSeams, TheCursorHidesAfterItsTimeoutAndShowsWhenMoved)
{
    CEngineHarness game(FILES { { "main.iet", "@\n" } }, "40 move 5 5\n");
    CCursorState& cursor = CEngineParts::state(game.engine()).cursor;
    cursor.autoHideTimeout = 200;
    cursor.lastMovement = 1000;
    game.frames(12); // frame 11 is at 1183 ms
    EXPECT_TRUE(game.engine().window().isCursorVisible());
    game.frames(1); // frame 12 is at 1200 ms
    EXPECT_FALSE(game.engine().window().isCursorVisible());
    EXPECT_EQ(cursor.lastMovement, 0u);
    game.frames(28);
    EXPECT_TRUE(game.engine().window().isCursorVisible());
    EXPECT_NE(cursor.lastMovement, 0u);
}

TEST(EngineSeams, DeferredCallsRunAtTheStartOfTheNextFrame)
{
    CEngineHarness game(FILES { { "main.iet", "@\n" } });
    int runs = 0;
    game.engine().addDeferredCall([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    game.frames(2);
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

class CFakeSound : public CNullSound {
public:
    std::optional<CSlotState> slot(const std::string& name) override
    {
        auto it = slots.find(name);
        return it == slots.end() ? std::nullopt : std::optional<CSlotState>(it->second);
    }
    std::map<std::string, CSlotState> slots;
};

TEST(EngineSeams, SoundWaits)
{
    struct CCase {
        const char* tag;
        int64_t frames; // until the script ends
    };
    const CCase cases[] = {
        { "[wait se=voice time=500]", 2 },   // started 2 s before: over at once, ends next frame
        { "[wait se=missing time=500]", 1 }, // no such slot: no wait
        { "[wait se=voice]", 29 },           // until the channel stops: seen by frame 28, which goes on
    };
    for (const CCase& c : cases) {
        auto sound = std::make_shared<CFakeSound>();
        sound->slots["voice"] = { 1, 1, 7 };
        CEngineHarness game(FILES { { "main.iet", std::string(c.tag) + "\n[exit]\n" } }, "", { .sound = sound });
        // Booted at 1000 ms; the sound started at 1 ms.
        for (int64_t frame = 0; frame < 100 && game.engine().status() != STATUS_ENDED; ++frame) {
            if (frame == 28)
                sound->slots["voice"].playState = 0;
            game.frames(1);
        }
        EXPECT_EQ(game.frame(), c.frames) << c.tag;
    }
}

TEST(EngineSeams, AutomaticModeWaitsForAVoicePlayingOnceButNotForALoop)
{
    for (int32_t playState : { 1, 2 }) {
        auto sound = std::make_shared<CFakeSound>();
        sound->slots["voice"] = { playState, 1000, 1 };
        CEngineHarness game(FILES { { "main.iet", "@\n[var name=advanced data=1]\n@\n" } }, "", { .sound = sound });
        CEngineParts::state(game.engine()).autoMode.voices = { "voice" };
        game.engine().setAutoMode(true, true);
        game.frames(70); // the automatic-mode wait is long over
        EXPECT_EQ(game.has("advanced"), playState == 2) << playState;
        sound->slots["voice"].playState = 0;
        game.frames(1);
        EXPECT_EQ(game.var("advanced"), "1") << "advances at once when the voice ends";
    }
}

} // namespace
} // namespace velnora::test
