// End-to-end runs of tiny games through the headless runner: calls, macros,
// jumps, expansion, the tag tag, waits and the ends of scripts.
#include "game_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace velnora::test {
namespace {

// Frame i runs at 1000 + floor(i * 1000 / 60) ms; a 500 ms wait started in
// frame 0 (1000 ms) ends in the first frame after 1500 ms, frame 31.
constexpr int64_t kFramesOf500msWait = 32;

// main.iet calls sub.iet at *entry, whose [return] comes back before notReached is set. [double]
// is no built-in tag, so it runs macro.iet's *double with value=21 as a local, and "$value * 2"
// stores 42.
TEST(EngineRun, CallsAndMacrosKeepTheirLocalsInTheirScope)
{
    CGameRun run = runGame({ .files = {
                                 { "main.iet", "[call file=sub.iet label=entry]\n[double value=21]\n"
                                               "[var name=back data=1]\n[exit]\n" },
                                 { "sub.iet", "*entry\n[var name=inSub data=1]\n[return]\n[var name=notReached data=1]\n" },
                                 { "macro.iet", "*double\n[var name=result data=\"$value * 2\"]\n[return]\n" },
                             } });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.var("inSub"), "1");
    EXPECT_FALSE(run.has("notReached"));
    EXPECT_EQ(run.var("result"), "42");
    EXPECT_EQ(run.var("back"), "1");
    EXPECT_FALSE(run.has("value")) << "a macro parameter is a local of the call";
    // No tag here waits, so the call, the macro and the exit all run within the first frame.
    EXPECT_EQ(run.frames, 1);
}

// [macroadd] puts other.iet ahead of macro.iet, so [m] finds other.iet's *m; after [macrodel] the
// same tag falls back to macro.iet's *m.
TEST(EngineRun, TheMacroFileAddedLastWinsUntilItIsRemoved)
{
    CGameRun run = runGame({ .files = {
                                 { "main.iet", "[macroadd file=other.iet]\n[m]\n[var name=first data=$who]\n"
                                               "[macrodel file=other.iet]\n[m]\n[var name=second data=$who]\n[exit]\n" },
                                 { "macro.iet", "*m\n[var name=who data=macro]\n[return]\n" },
                                 { "other.iet", "*m\n[var name=who data=other]\n[return]\n" },
                             } });
    EXPECT_EQ(run.var("first"), "other");
    EXPECT_EQ(run.var("second"), "macro");
}

// [jump file=b.iet] starts b.iet at its top and never comes back, so main.iet's next line never
// runs; [jump label=end] then searches only b.iet.
TEST(EngineRun, JumpWithOnlyAFileStartsItAndWithOnlyALabelStaysInTheFile)
{
    CGameRun run = runGame({ .files = {
                                 { "main.iet", "[jump file=b.iet]\n[var name=notReached data=1]\n" },
                                 { "b.iet", "[var name=b0 data=1]\n[jump label=end]\n[var name=skipped data=1]\n*end\n"
                                            "[var name=end data=1]\n[exit]\n" },
                             } });
    EXPECT_EQ(run.var("b0"), "1");
    EXPECT_EQ(run.var("end"), "1");
    EXPECT_FALSE(run.has("skipped"));
    EXPECT_FALSE(run.has("notReached"));
}

// sub.iet has no [return]. Running off its end comes back to main.iet's next line, and running off
// main.iet's end finishes the run with exit code 0.
TEST(EngineRun, RunningPastTheEndReturnsFromACallAndEndsTheBootFile)
{
    CGameRun run = runGame({ .files = {
                                 { "main.iet", "[call file=sub.iet]\n[var name=back data=1]\n" },
                                 { "sub.iet", "[var name=sub data=1]\n" },
                             } });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.var("sub"), "1");
    EXPECT_EQ(run.var("back"), "1");
    EXPECT_EQ(run.frames, 1) << "the end of the boot file ends the run";
}

// $x reads x as 3; $$p first reads p as the name x, then evaluates that once more to 3.
TEST(EngineRun, EachDollarSignEvaluatesOnceMore)
{
    CGameRun run = runGame({ .files = { { "main.iet", "[var name=x data=3]\n[var name=p data=x]\n"
                                                      "[var name=once data=$x]\n[var name=twice data=$$p]\n[exit]\n" } } });
    EXPECT_EQ(run.var("once"), "3");
    EXPECT_EQ(run.var("twice"), "3");
}

TEST(EngineRun, TagNamesAreCaseSensitiveAndUnknownTagsAreReported)
{
    CGameRun run = runGame({ .files = { { "main.iet", "*a\n[Jump label=a]\n[var name=after data=1]\n[exit]\n" } } });
    EXPECT_EQ(run.var("after"), "1");
    EXPECT_NE(run.log.find("main.iet(2): [Jump label=\"a\"] 未知のタグ、または未定義のマクロです。\n"), std::string::npos)
        << run.log;
}

// Neither a missing label nor a missing file stops the script: each is logged with its own line,
// and the next tag runs.
TEST(EngineRun, MissingJumpTargetsAreReportedAndTheScriptGoesOn)
{
    CGameRun run = runGame({ .files = { { "main.iet", "[jump label=nowhere]\n[call file=none.iet]\n"
                                                      "[var name=after data=1]\n[exit]\n" } } });
    EXPECT_EQ(run.var("after"), "1");
    EXPECT_NE(run.log.find("main.iet(1): [jump label=\"nowhere\"] 指定された場所は見つかりません。"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("main.iet(2): [call file=\"none.iet\"] 指定された場所は見つかりません。"), std::string::npos)
        << run.log;
}

// The data is split at commas into a tag name followed by name, value pairs. A name with no value,
// or no data at all, is reported as a bad parameter and does not wait, so the run exits in its
// first frame.
TEST(EngineRun, TheTagTagDispatchesItsDataAsATag)
{
    struct CCase {
        const char* data;
        int64_t frames;
        bool reported;
    };
    const CCase cases[] = {
        { "wait,time,500", kFramesOf500msWait, false },
        { "wait,time", 1, true },
        { "", 1, true },
    };
    for (const CCase& c : cases) {
        CGameRun run = runGame(
            { .files = { { "main.iet", std::string("[tag data=\"") + c.data + "\"]\n[exit]\n" } } });
        EXPECT_EQ(run.frames, c.frames) << c.data;
        EXPECT_EQ(run.log.find("パラメータが不正です。") != std::string::npos, c.reported) << c.data << run.log;
    }
    // The C++ literal puts two backslashes before the comma in the script text; the expected
    // variable name a,b shows that this comma stays in the name instead of starting a new item.
    CGameRun escaped = runGame({ .files = { { "main.iet", "[tag data=\"var,name,a\\\\,b,data,1\"]\n[exit]\n" } } });
    EXPECT_EQ(escaped.var("a,b"), "1");
}

// The estimate is read again before each pass, so n goes from 0 to 5 in five passes; [if
// estimate=0] is skipped and the [elseif] branch runs.
TEST(EngineRun, ConditionsAndLoopsFollowTheirEstimate)
{
    CGameRun run = runGame({ .files = { { "main.iet", "[var name=n data=0]\n[loop estimate=\"$n < 5\"]\n"
                                                      "[var name=n data=\"$n + 1\"]\n[/loop]\n"
                                                      "[if estimate=0]\n[var name=no data=1]\n[elseif estimate=1]\n"
                                                      "[var name=yes data=1]\n[/if]\n[exit]\n" } } });
    EXPECT_EQ(run.var("n"), "5");
    EXPECT_FALSE(run.has("no"));
    EXPECT_EQ(run.var("yes"), "1");
}

TEST(EngineRun, ATimedWaitLastsItsTime)
{
    CGameRun run = runGame({ .files = { { "main.iet", "[wait time=500]\n[exit]\n" } } });
    EXPECT_EQ(run.frames, kFramesOf500msWait);
}

// @ waits for a click. The input line "10 click 5 5" clicks at 5,5 in frame 10, the eleventh frame
// counting from 0, where the script goes on and exits. With no click the wait never ends, and the
// run stops at its 100-frame limit.
TEST(EngineRun, AClickEndsAClickWait)
{
    const std::map<std::string, std::string> files = { { "main.iet", "@[var name=after data=1]\n[exit]\n" } };
    CGameRun clicked = runGame({ .files = files, .input = "10 click 5 5\n" });
    EXPECT_EQ(clicked.var("after"), "1");
    EXPECT_EQ(clicked.frames, 11);
    CGameRun waiting = runGame({ .files = files, .frames = 100 });
    EXPECT_FALSE(waiting.has("after"));
    EXPECT_EQ(waiting.frames, 100);
}

// A click in frame 20 ends the wait there and sets s.clickskip to 1. Without a click, the 2000 ms
// time ends it in frame 121 (1000 + floor(121 * 1000 / 60) = 3016 ms, the first frame after 3000
// ms), giving 122 frames and 0.
TEST(EngineRun, AClickEndsAClickWaitWithATimeAndSetsClickSkip)
{
    const std::map<std::string, std::string> files
        = { { "main.iet", "[wait input=1 time=2000]\n[var name=skipped data=\"$s.clickskip + 0\"]\n[exit]\n" } };
    CGameRun clicked = runGame({ .files = files, .input = "20 click 1 1\n" });
    EXPECT_EQ(clicked.var("skipped"), "1");
    EXPECT_EQ(clicked.frames, 21);
    CGameRun timed = runGame({ .files = files });
    EXPECT_EQ(timed.var("skipped"), "0");
    EXPECT_EQ(timed.frames, 122);
}

// Key 66 in frame 5 runs the macro note with key=66 as its parameter and returns into the click
// wait. Key 65 in frame 20 jumps to *pressed, whose [exit] runs in the next frame, frame 21.
TEST(EngineRun, PushedKeyEventsRunWhileWaiting)
{
    const std::map<std::string, std::string> files = {
        { "main.iet", "[setonpush key=65 label=pressed]\n[setonpush key=66 handler=note]\n@\n"
                      "[var name=resumed data=1]\n[exit]\n*pressed\n[var name=jumped data=1]\n[exit]\n" },
        { "macro.iet", "*note\n[var name=noted data=$key]\n[return]\n" },
    };
    CGameRun run = runGame({ .files = files, .input = "5 key 66\n20 key 65\n" });
    EXPECT_EQ(run.var("noted"), "66") << "the handler gets the event's parameters";
    EXPECT_FALSE(run.has("resumed")) << "a handler goes back to the interrupted click wait";
    EXPECT_EQ(run.var("jumped"), "1");
    EXPECT_EQ(run.frames, 22) << "an event that moves the position ends its frame";
}

TEST(EngineRun, EngineEventsWithOnlyALabelJumpIntoTheFileThatSetThem)
{
    // Each event is set in main.iet and fires while other.iet runs: the label
    // is main.iet's, although other.iet has a label of the same name.
    struct SCase {
        const char* tag;
        const char* trigger; // in other.iet
        const char* input;
    };
    // The push and close events come from input in frame 5; the automode event has no input and is
    // started by other.iet itself. The two @ waits keep other.iet running when the event fires.
    const SCase cases[] = {
        { "[setonpush key=65 label=hit]", "", "5 key 65\n" },
        { "[setonwindowbutton button=0 label=hit]", "", "5 close\n" },
        { "[setonautomodein label=hit]", "[automode allow=1]\n[exec command=automode mode=1]\n", "" },
    };
    for (const SCase& c : cases) {
        const std::map<std::string, std::string> files = {
            { "main.iet", std::string(c.tag) + "\n[jump file=other.iet label=go]\n*hit\n[var name=where data=main]\n[exit]\n" },
            { "other.iet", std::string("*go\n") + c.trigger + "@\n@\n[exit]\n*hit\n[var name=where data=other]\n[exit]\n" },
        };
        // The 30-frame limit ends any run in which no event reaches an [exit].
        CGameRun run = runGame({ .files = files, .input = c.input, .frames = 30 });
        EXPECT_EQ(run.var("where"), "main") << c.tag;
    }
}

TEST(EngineRun, RandomIsSeededFromTheCalendarAtConstruction)
{
    // The headless calendar starts at 2000-01-01 00:00:00 UTC with the clock
    // at 0 ms; the engine is made at 1000 ms, so it reads 00:00:01.
    std::mt19937 expected(946684801u);
    // 946684800 is the Unix time of 2000-01-01 00:00:00 UTC, so the seed adds the one second. The
    // expected value is the generator's first output modulo 65536, and it must be the same in both
    // runs.
    const std::string first = std::to_string(expected() % 65536);
    const std::map<std::string, std::string> files = { { "main.iet", "[var name=r system=random]\n[exit]\n" } };
    EXPECT_EQ(runGame({ .files = files }).var("r"), first);
    EXPECT_EQ(runGame({ .files = files }).var("r"), first) << "headless runs stay reproducible";
}

// With call=1 the label is called, and its [return] goes back to the click wait, which then needs
// the click in frame 30 to reach resumed. With call=0 the label is jumped to, and its [return] in
// frame 6 ends the run after 7 frames.
TEST(EngineRun, ACallingEventReturnsToTheInterruptedWait)
{
    const std::map<std::string, std::string> files = {
        { "main.iet", "[setonpush key=65 label=sub call=1]\n[setonpush key=66 label=sub call=0]\n@\n"
                      "[var name=resumed data=1]\n[exit]\n*sub\n[var name=sub data=\"$sub + 1\"]\n[return]\n" },
    };
    // The 60-frame limit stops this run still waiting, after sub has run once.
    CGameRun waiting = runGame({ .files = files, .input = "5 key 65\n", .frames = 60 });
    EXPECT_EQ(waiting.var("sub"), "1");
    EXPECT_FALSE(waiting.has("resumed"));
    CGameRun resumed = runGame({ .files = files, .input = "5 key 65\n30 click 1 1\n" });
    EXPECT_EQ(resumed.var("resumed"), "1");
    CGameRun jumped = runGame({ .files = files, .input = "5 key 66\n" });
    EXPECT_EQ(jumped.var("sub"), "1");
    EXPECT_FALSE(jumped.has("resumed")) << "the return of a jumped-to label ends the program";
    EXPECT_EQ(jumped.frames, 7);
}

// Without a handler, the close in frame 5 ends the run with exit code 0 after 5 frames. With a
// button=0 handler the window stays open: *closing runs and waits, and the run lasts to its
// 60-frame limit with s.status.windowbutton at 0.
TEST(EngineRun, WindowButtonEventsDecideWhetherTheWindowCloses)
{
    const std::string waitForever = "@\n@\n[exit]\n";
    CGameRun closed = runGame({ .files = { { "main.iet", waitForever } }, .input = "5 close\n" });
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_EQ(closed.frames, 5);
    CGameRun handled = runGame({ .files = { { "main.iet", "[setonwindowbutton button=0 label=closing]\n" + waitForever
                                                                + "*closing\n[var name=closing data=1]\n@\n" } },
                                 .input = "5 close\n",
                                 .frames = 60 });
    EXPECT_EQ(handled.var("closing"), "1");
    EXPECT_EQ(handled.var("s.status.windowbutton"), "0");
    EXPECT_EQ(handled.frames, 60);
}

// Only other.iet exists, so main.iet cannot load and the exit code is 1. The error text is matched
// piece by piece: its headings, the <NG> mark after the pack path, and the boot script path.
TEST(EngineRun, TheBootFailureIsReportedWithExitStatusOne)
{
    CGameRun run = runGame({ .files = { { "other.iet", "[exit]\n" } } });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: "), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(" <NG>\nパッチファイル状況: \nホームディレクトリ: "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("\n起動スクリプトパス: main.iet\n"), std::string::npos) << run.errors;
}

// With the system.ini from systemIni(1, 3), each tag is traced with its parameters in the order
// data then name. $x is shown as written, with its value 3 in parentheses, and sub.iet's line is
// indented two spaces for one call level.
TEST(EngineRun, TheTraceLogShowsExpandedParametersIndentedByCallDepth)
{
    CGameRun run = runGame({ .files = {
                                 { "system.ini", systemIni(1, 3) },
                                 { "main.iet", "[var name=x data=3]\n[call file=sub.iet]\n[exit]\n" },
                                 { "sub.iet", "[var name=y data=$x]\n" },
                             } });
    EXPECT_NE(run.log.find("main.iet(1): [var data=\"3\" name=\"x\"]\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("\n  sub.iet(1): [var data=\"$x\"(3) name=\"y\"]\n"), std::string::npos) << run.log;
}

TEST(EngineRun, DebugModeZeroWritesNoLog)
{
    // With systemIni(0, 3) the log stays empty although the script runs tags.
    CGameRun run = runGame({ .files = { { "system.ini", systemIni(0, 3) }, { "main.iet", "[nothing]\n[exit]\n" } } });
    EXPECT_EQ(run.log, "");
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// Headless runs start on 2000-01-01 00:00:00 UTC and the date follows the
// frame times; the screen is the game size from system.ini.
TEST(EngineRun, DateAndScreenFunctionsSeeTheHeadlessClockAndWindow)
{
    CGameRun run = runGame({ .files = {
                                 { "system.ini", "[WINDOWS]\nCHARSET=UTF-8\nWIDTH=640\nHEIGHT=360\n" },
                                 { "main.iet", "[var name=start system=unixtime]\n[wait time=2000]\n"
                                               "[var name=later system=unixtime]\n[var name=w system=screen_width]\n"
                                               "[var name=h system=screen_height]\n[var name=f system=fullscreen]\n[exit]\n" },
                             } });
    // The engine is made at 1000 ms, so start reads 00:00:01. The 2000 ms wait ends at 3016 ms, so
    // the whole-second time then reads 946684803. Width and height come from the [WINDOWS]
    // section, and the headless window is not fullscreen.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.var("start"), "946684801");
    EXPECT_EQ(run.var("later"), "946684803");
    EXPECT_EQ(run.var("w"), "640");
    EXPECT_EQ(run.var("h"), "360");
    EXPECT_EQ(run.var("f"), "0");
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// Reads the whole file as raw bytes; binary mode keeps line ends unchanged, and a file that cannot
// be opened gives an empty string.
std::string readBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// callnative through the real loader: the module sits in the game folder, a
// ".dll" name finds the ".so", and results come back through Delete.
TEST(EngineRun, CallNativeLoadsAModuleFromTheGameFolder)
{
    // The plugin built at VELNORA_TEST_PLUGIN is copied into the game folder as plug.so. Echo
    // returns its parameter in capitals, while Nothing and a missing method both leave the result
    // empty without stopping the run.
    CGameRun run = runGame({ .files = {
                                 { "plug.so", readBinary(VELNORA_TEST_PLUGIN) },
                                 { "main.iet", "[callnative module=plug.dll method=Echo param=hello result=a]\n"
                                               "[callnative module=plug.so method=Nothing param=x result=b]\n"
                                               "[callnative module=plug.so method=Missing param=x result=c]\n"
                                               "[callnative module=/plug.so method=Echo param=abs result=d]\n[exit]\n" },
                             } });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.var("a"), "HELLO");
    EXPECT_EQ(run.var("b"), "");
    EXPECT_EQ(run.var("c"), "");
    EXPECT_EQ(run.var("d"), "ABS") << "a leading slash stays inside the game folder";
}

} // namespace
} // namespace velnora::test
