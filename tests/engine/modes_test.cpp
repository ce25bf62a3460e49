// The engine's modes between frames: automatic mode, command skip, the
// right-click routine, debug skip, reset, statuses and the event queue.
#include "engine/engine_parts.h"
#include "engine_harness.h"
#include "game_run.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

TEST(EngineModes, AutomaticModeAdvancesAClickWaitAfterItsWait)
{
    CEngineHarness game(FILES{ { "main.iet", "@[var name=first data=1]\n@[var name=second data=1]\n[exit]\n" } });
    ASSERT_FALSE(game.bootFailed());
    game.engine().setAutoMode(true, true);
    EXPECT_EQ(game.var("s.status.automode"), "1");
    // Frame 0 enters the click wait; frame 1 (1016 ms) arms it until 2016 ms.
    game.frames(2);
    EXPECT_EQ(CEngineParts::interpreter(game.engine()).caret().targetTime, 2016u);
    game.engine().variables().setInt("s.automodewait", 100);
    game.frames(60);
    EXPECT_FALSE(game.has("first")) << "the new wait applies from the next click wait on";
    game.frames(1);
    EXPECT_EQ(game.var("first"), "1");
    game.frames(7); // armed in frame 63 (2050 ms) until 2150 ms: ends in frame 70
    EXPECT_FALSE(game.has("second"));
    game.frames(1);
    EXPECT_EQ(game.var("second"), "1");
}

TEST(EngineModes, AutomaticModeNeedsToBeAllowedUnlessForced)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[exit]\n" } });
    game.engine().setAutoMode(true);
    EXPECT_FALSE(CEngineParts::state(game.engine()).autoMode.on);
    CEngineParts::state(game.engine()).autoMode.allowed = true;
    game.engine().setAutoMode(true);
    EXPECT_TRUE(CEngineParts::state(game.engine()).autoMode.on);
}

TEST(EngineModes, AClickSwitchesAutomaticModeOff)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[exit]\n" } }, "10 click 1 1\n");
    game.engine().setAutoMode(true, true);
    game.frames(11);
    EXPECT_FALSE(CEngineParts::state(game.engine()).autoMode.on);
    EXPECT_EQ(game.var("s.status.automode"), "0");
    EXPECT_EQ(game.engine().status(), STATUS_CLICK_WAIT) << "the click that stops automatic mode does not advance";
}

TEST(EngineModes, CommandSkipStopsAtTheFirstUnreadBlock)
{
    CEngineHarness game(FILES{ { "main.iet", "*top\n[var name=n data=\"$n + 1\"]\n@\n[if estimate=\"$n < 2\"]\n"
                                        "[jump label=top]\n[/if]\n[var name=unread data=1]\n@\n[exit]\n" } },
                        "5 click 1 1\n");
    game.frames(10); // the first round is read now; the second waits at its click wait
    ASSERT_EQ(game.var("n"), "2");
    game.engine().setCommandSkip(true, true);
    EXPECT_TRUE(game.engine().isSkipping());
    game.frames(1);
    EXPECT_EQ(game.var("unread"), "1");
    EXPECT_FALSE(CEngineParts::state(game.engine()).skip.command);
    EXPECT_EQ(game.var("s.status.commandskip"), "0");
    EXPECT_EQ(game.engine().status(), STATUS_CLICK_WAIT);
}

TEST(EngineModes, CommandSkipRunsThroughUnreadTextWhenAllowed)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n@\n[var name=end data=1]\n[exit]\n" } });
    CEngineParts::state(game.engine()).skip.unread = true;
    game.engine().setCommandSkip(true, true);
    game.frames(3);
    EXPECT_EQ(game.var("end"), "1");
}

TEST(EngineModes, TheRightClickRoutineAndItsLeaveLabel)
{
    CEngineHarness game(FILES{ { "main.iet", "[var name=a data=1]\n@\n[var name=b data=1]\n[exit]\n" },
                          { "rclick.iet", "[var name=menu data=\"$menu + 1\"]\n@\n*leave\n[var name=left data=1]\n"
                                          "[return]\n" } },
                        "5 rclick 1 1\n20 rclick 1 1\n40 click 1 1\n");
    CEngineParts::state(game.engine()).rightClick.allowed = true;
    game.frames(10);
    EXPECT_EQ(game.var("menu"), "1");
    EXPECT_TRUE(CEngineParts::state(game.engine()).rightClick.mode);
    EXPECT_EQ(CEngineParts::interpreter(game.engine()).caret().file, "rclick.iet");
    game.frames(20);
    EXPECT_EQ(game.var("left"), "1");
    EXPECT_FALSE(CEngineParts::state(game.engine()).rightClick.mode);
    EXPECT_FALSE(game.has("b")) << "the interrupted click wait goes on after the routine";
    EXPECT_EQ(game.engine().status(), STATUS_CLICK_WAIT);
    game.frames(20);
    EXPECT_EQ(game.var("b"), "1");
}

TEST(EngineModes, RightClickInsideACallOfTheRoutineReturnsFromAllCalls)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[exit]\n" },
                          { "rclick.iet", "[call label=deeper]\n*deeper\n[call label=deepest]\n*deepest\n@\n"
                                          "*leave\n[var name=depth data=$s.status.windowbutton]\n[return]\n" } },
                        "5 rclick 1 1\n20 rclick 1 1\n");
    CEngineParts::state(game.engine()).rightClick.allowed = true;
    game.frames(10);
    EXPECT_EQ(CEngineParts::interpreter(game.engine()).callStack().size(), 3u);
    EXPECT_EQ(CEngineParts::state(game.engine()).rightClick.nesting, 2);
    game.frames(20);
    EXPECT_TRUE(CEngineParts::interpreter(game.engine()).callStack().empty());
    EXPECT_FALSE(CEngineParts::state(game.engine()).rightClick.mode);
}

TEST(EngineModes, RightClickIsIgnoredUnlessAllowed)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[exit]\n" }, { "rclick.iet", "[var name=menu data=1]\n[return]\n" } },
                        "5 rclick 1 1\n");
    game.frames(10);
    EXPECT_FALSE(game.has("menu"));
}

TEST(EngineModes, ADebugSkipRunsToItsTargetWithinOneFrameAndStopsAtStop)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[var name=a data=1]\n[wait time=1000]\n@\n[var name=b data=1]\n"
                                        "[stop]\n[var name=c data=1]\n@\n[var name=d data=1]\n[exit]\n" } });
    game.frames(1);
    game.engine().setDebugSkipTarget(8);
    game.frames(1);
    EXPECT_EQ(game.var("b"), "1");
    EXPECT_FALSE(game.has("c")) << "a stop ends the debug skip early";
    EXPECT_EQ(CEngineParts::state(game.engine()).debugSkipTarget, 0);
    EXPECT_EQ(game.engine().status(), STATUS_STOPPED);
}

TEST(EngineModes, ADebugSkipEndsAtItsTargetIndex)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[var name=a data=1]\n@\n[var name=b data=1]\n@\n[var name=c data=1]\n"
                                        "[exit]\n" } });
    game.frames(1);
    game.engine().setDebugSkipTarget(4);
    game.frames(1);
    EXPECT_EQ(game.var("b"), "1");
    EXPECT_FALSE(game.has("c"));
    EXPECT_EQ(CEngineParts::state(game.engine()).debugSkipTarget, 0);
}

TEST(EngineModes, ResetReloadsTheBootFileAndKeepsSystemVariables)
{
    CEngineHarness game(FILES{ { "main.iet", "[if estimate=\"$s.round + 0 == 0\"]\n[var name=s.round data=1]\n"
                                        "[var name=g.kept data=1]\n[var name=lost data=1]\n[reset]\n[/if]\n"
                                        "[var name=second data=\"$lost + 0\"]\n@\n" } });
    game.frames(3);
    EXPECT_EQ(game.var("s.round"), "1");
    EXPECT_EQ(game.var("g.kept"), "1");
    EXPECT_EQ(game.var("second"), "0") << "reset clears the game variables";
    EXPECT_EQ(game.var("s.bgmvol"), "1000");
}

TEST(EngineModes, LayerEventsWaitForTheBacklogAndRunNewestFirst)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[exit]\n*one\n[var name=order data=\"$order + 1\"]\n[return]\n"
                                        "*two\n[var name=order data=\"$order * 10\"]\n[return]\n" } });
    game.frames(1);
    CVelnora& engine = game.engine();
    engine.setStatus(STATUS_BACKLOG);
    CScriptBlock one("setonclick", { { "label", "one" }, { "call", "1" } }, 1);
    CScriptBlock two("setonclick", { { "label", "two" }, { "call", "1" } }, 1);
    engine.raiseLayerEvent(0, true, one);
    engine.raiseLayerEvent(0, true, two);
    EXPECT_FALSE(game.has("order"));
    engine.restoreStatus();
    game.frames(2);
    // "two" is called first; "one", called from inside it, runs first and
    // returns into it: (0 + 1) * 10.
    EXPECT_EQ(game.var("order"), "10");
}

TEST(EngineModes, OnlyTheFirstNonPenetratingClickOfAFrameRuns)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[exit]\n*hit\n[var name=hits data=\"$hits + 1\"]\n[return]\n" } });
    game.frames(1);
    CScriptBlock hit("setonclick", { { "label", "hit" }, { "call", "1" } }, 1);
    game.engine().raiseLayerEvent(0, false, hit);
    game.engine().raiseLayerEvent(0, false, hit);
    game.frames(2);
    EXPECT_EQ(game.var("hits"), "1");
}

TEST(EngineModes, TheLockedStatusNeverChanges)
{
    CEngineHarness game(FILES{ { "main.iet", "@\n[exit]\n" } });
    game.frames(1);
    game.engine().setStatus(STATUS_LOCKED);
    game.engine().setStatus(STATUS_RUNNING);
    game.engine().restoreStatus();
    EXPECT_EQ(game.engine().status(), STATUS_LOCKED);
}

} // namespace
} // namespace velnora::test
