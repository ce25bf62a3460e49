// The script position as the Lua bridge and the debug server see it: the
// frames with their lines, the waits, and moving the current position.
#include "engine_harness.h"
#include "tag/script_position.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>
#include <string>

namespace velnora::test {
namespace {

const FILES kGame = { { "main.iet", "[var name=a data=1]\n[call file=sub.iet]\n[var name=back data=1]\n" },
                      { "sub.iet", "[wait time=500]\n[var name=b data=1]\n[stop]\n" } };

TEST(ScriptPosition, FramesListTheCallerThenTheCurrentPositionWithTheirLines)
{
    CEngineHarness game(kGame);
    game.frames(1);
    IScriptPosition& position = game.engine().scriptPosition();
    const auto frames = position.frames();
    ASSERT_EQ(frames.size(), 2u) << game.log();
    EXPECT_EQ(frames[0].file, "main.iet");
    EXPECT_EQ(frames[0].line, 3) << "the caller goes on after its call";
    EXPECT_EQ(frames[1].file, "sub.iet");
    EXPECT_EQ(frames[1].line, 2);
    EXPECT_TRUE(position.waits().time) << "the wait tag holds the current position";
}

TEST(ScriptPosition, MovingChangesOnlyTheCurrentPosition)
{
    struct CCase {
        const char* what;
        std::optional<std::string> file;
        std::optional<int32_t> index;
        const char* fileAfter;
        int32_t indexAfter;
        int32_t lineAfter;
    };
    const CCase cases[] = {
        { "a file that does not load is left out", "missing.iet", 0, "sub.iet", 0, 1 },
        { "a negative index is the top", std::nullopt, -3, "sub.iet", 0, 1 },
        { "another file and index", "main.iet", 2, "main.iet", 2, 3 },
        { "an index past the end has no line", std::nullopt, 99, "sub.iet", 99, 0 },
    };
    for (const CCase& c : cases) {
        CEngineHarness game(kGame);
        game.frames(1);
        IScriptPosition& position = game.engine().scriptPosition();
        position.moveTo(c.file, c.index);
        const auto frames = position.frames();
        ASSERT_EQ(frames.size(), 2u) << c.what;
        EXPECT_EQ(frames[0].file, "main.iet") << c.what;
        EXPECT_EQ(frames[1].file, c.fileAfter) << c.what;
        EXPECT_EQ(frames[1].index, c.indexAfter) << c.what;
        EXPECT_EQ(frames[1].line, c.lineAfter) << c.what;
    }
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// Pause, step, go on and breakpoints: frames keep coming, the scenario waits.
TEST(ScriptPosition, TheDebuggerHoldsTheScenarioBetweenBlocks)
{
    const FILES game = { { "main.iet", "[var name=a data=1]\n[var name=b data=1]\n"
                                       "[var name=c data=1][var name=d data=1]\n[var name=e data=1]\n" } };
    using ACTION = std::function<void(IScriptPosition&, CEngineHarness&)>;
    const auto frames = [](int64_t count) { return [count](IScriptPosition&, CEngineHarness& h) { h.frames(count); }; };
    const ACTION pause = [](IScriptPosition& p, CEngineHarness&) { p.setPaused(true); };
    const ACTION resume = [](IScriptPosition& p, CEngineHarness&) { p.setPaused(false); };
    const ACTION step = [](IScriptPosition& p, CEngineHarness&) { p.stepOnce(); };
    const ACTION breakAt3 = [](IScriptPosition& p, CEngineHarness&) { p.setBreakpoint("main.iet", 3, true); };
    const ACTION clear3 = [](IScriptPosition& p, CEngineHarness&) { p.setBreakpoint("main.iet", 3, false); };
    struct CCase {
        const char* what;
        std::vector<ACTION> actions;
        const char* ran; // the variables set, in order a..e
        bool paused;
    };
    const CCase cases[] = {
        { "a pause holds every block", { pause, frames(3) }, "", true },
        { "a step runs one block", { pause, step, frames(3) }, "a", true },
        { "two steps, two blocks", { pause, step, frames(1), step, frames(2) }, "ab", true },
        { "going on runs the rest", { pause, frames(2), resume, frames(1) }, "abcde", false },
        { "a breakpoint stops before its line", { breakAt3, frames(3) }, "ab", true },
        { "going on from it runs its line and the rest", { breakAt3, frames(2), resume, frames(1) }, "abcde", false },
        { "a step from it runs one block of the line", { breakAt3, frames(2), step, frames(2) }, "abc", true },
        { "a cleared breakpoint stops nothing", { breakAt3, clear3, frames(2) }, "abcde", false },
    };
    for (const CCase& c : cases) {
        CEngineHarness harness(game);
        IScriptPosition& position = harness.engine().scriptPosition();
        for (const ACTION& action : c.actions)
            action(position, harness);
        std::string ran;
        for (const char* name : { "a", "b", "c", "d", "e" })
            if (harness.has(name))
                ran += name;
        EXPECT_EQ(ran, c.ran) << c.what << "\n" << harness.log();
        EXPECT_EQ(position.isPaused(), c.paused) << c.what;
    }
}

TEST(ScriptPosition, BreakpointsAreListedByFileAndLine)
{
    CEngineHarness harness(FILES { { "main.iet", "[stop]\n" } });
    IScriptPosition& position = harness.engine().scriptPosition();
    position.setBreakpoint("b.iet", 2, true);
    position.setBreakpoint("a.iet", 9, true);
    position.setBreakpoint("a.iet", 9, true);
    using LIST = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(position.breakpoints(), (LIST { { "a.iet", 9 }, { "b.iet", 2 } }));
}

} // namespace
} // namespace velnora::test
