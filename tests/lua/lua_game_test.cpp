// The Lua bridge end to end: small games whose Lua code talks to the engine
// through the bridge object, run by the headless runner.
#include "game_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velnora::test {
namespace {

// A game whose main.iet starts with the Lua section `lua`, then runs `scenario`.
CGameRun play(const std::string& lua, const std::string& scenario, std::string input = {}, int64_t frames = 30,
              int debugLevel = 1, std::map<std::string, std::string> files = {})
{
    // The Lua text is wrapped in a [lua] section ahead of the scenario, so every Lua line pushes
    // the scenario's lines down; the main.iet and system.ini entries replace any caller files of
    // the same name.
    files["main.iet"] = "[lua]\n" + lua + "\n[/lua]\n" + scenario;
    files["system.ini"] = systemIni(1, debugLevel);
    CGameSetup setup;
    setup.files = std::move(files);
    setup.input = std::move(input);
    setup.frames = frames;
    return runGame(setup);
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Counts non-overlapping occurrences by resuming the search past the end of each match: "aa"
    // is found twice in "aaaa", not three times.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(LuaGame, VarComputesAndTagRoundsNumbersDown)
{
    // var evaluates its expression text, and tag stores numbers rounded down, so 2.7 becomes 2 and
    // -2.5 becomes -3 rather than -2; unknown keys such as ignored raise no error.
    const CGameRun run = play("function f(o)\n"
                              "  o:tag({'var', name='sum', data=o:var('1+2')})\n"
                              "  o:tag({'var', name='rounded', data=2.7, ignored=true})\n"
                              "  o:tag({'var', name='negative', data=-2.5})\n"
                              "  o:tag({'var', name='text', data='x'})\n"
                              "end",
                              "[calllua function=f]\n[exit]\n");
    EXPECT_EQ("3", run.var("sum")) << run.log;
    EXPECT_EQ("2", run.var("rounded"));
    EXPECT_EQ("-3", run.var("negative"));
    EXPECT_EQ("x", run.var("text"));
}

TEST(LuaGame, CallLuaPassesTheParametersAndTheHandlerOnlyTheObject)
{
    // calllua passes the bridge object and a parameter table holding the function name and the
    // scenario's other parameters, while the onEnterFrame handler, run during the 100 ms wait,
    // gets only the object.
    const CGameRun run = play("frames = 0\n"
                              "function frame(...) frames = frames + 1; args = select('#', ...); self = tostring(...) end\n"
                              "function f(o, p)\n"
                              "  o:setEventHandler({onEnterFrame='frame'})\n"
                              "  o:tag({'var', name='callArgs', data=select('#', o, p)})\n"
                              "  o:tag({'var', name='fn', data=p['function']})\n"
                              "  o:tag({'var', name='extra', data=p.extra})\n"
                              "end\n"
                              "function report(o) o:tag({'var', name='frameArgs', data=args}) "
                              "o:tag({'var', name='self', data=self}) end\n"
                              "function plain(...) first = select('#', ...) end\n"
                              "function reportPlain(o) o:tag({'var', name='plainArgs', data=first}) end",
                              "[calllua function=f extra=7]\n[wait time=100]\n[calllua function=report]\n"
                              "[calllua function=plain]\n[calllua function=reportPlain]\n[exit]\n");
    EXPECT_EQ("2", run.var("callArgs")) << run.log;
    EXPECT_EQ("f", run.var("fn"));
    EXPECT_EQ("7", run.var("extra"));
    EXPECT_EQ("1", run.var("frameArgs"));
    EXPECT_EQ("Engine Object", run.var("self"));
    // Even calllua gives a table: `function` is always among the parameters.
    EXPECT_EQ("2", run.var("plainArgs"));
}

TEST(LuaGame, CallLuaReportsAMissingFunctionAndLuaErrors)
{
    // A lookup through a missing table, a string error and a table thrown as an error are each
    // logged, and the scenario still reaches the var after them.
    const CGameRun run = play("t = {}\nfunction boom() error('broken') end\n"
                              "function weird() error({}) end",
                              "[calllua function=t.missing.deeper]\n[calllua function=boom]\n"
                              "[calllua function=weird]\n[var name=after data=1]\n[exit]\n");
    EXPECT_EQ("1", run.var("after"));
    // The first message names the missing function; the Lua error text and the fixed wording for a
    // non-string error object follow it.
    EXPECT_NE(run.log.find("指定されたfunctionが見つかりません"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("broken"), std::string::npos);
    EXPECT_NE(run.log.find("(error object is a table value)"), std::string::npos);
}

TEST(LuaGame, AFailingHandlerRunsOnceAndIsUnregistered)
{
    // The handler errors on its first call; the 200 ms wait would give it several frames, so a
    // single call and a single message show that it is dropped after failing.
    const CGameRun run = play("calls = 0\n"
                              "function h(o) calls = calls + 1; error('bad frame') end\n"
                              "function setup(o) o:setEventHandler({onEnterFrame='h'}) end\n"
                              "function report(o) o:tag({'var', name='calls', data=calls}) end",
                              "[calllua function=setup]\n[wait time=200]\n[calllua function=report]\n[exit]\n");
    EXPECT_EQ("1", run.var("calls")) << run.log;
    EXPECT_EQ(1u, count(run.log, "[Lua] onEnterFrame h: ")) << run.log;
}

TEST(LuaGame, OnClickWaitAndOnClickWaitInAreOneHandler)
{
    // The second setEventHandler overwrites the one slot both names share, so only hb runs at the
    // click wait, and the unknown onNothing key registers nothing.
    const CGameRun run = play("a = 0\nb = 0\n"
                              "function ha(o) a = a + 1 end\nfunction hb(o) b = b + 1 end\n"
                              "function setup(o) o:setEventHandler({onClickWait='ha'}) "
                              "o:setEventHandler({onClickWaitIn='hb', onNothing='ha'}) end\n"
                              "function report(o) o:tag({'var', name='a', data=a}) o:tag({'var', name='b', data=b}) end",
                              "[calllua function=setup]\n@\n[calllua function=report]\n[exit]\n", "5 click 1 1\n");
    EXPECT_EQ("0", run.var("a")) << run.log;
    EXPECT_EQ("1", run.var("b"));
}

TEST(LuaGame, GetScriptStackInAMacroListsTheCallerAndTheCurrentPosition)
{
    // Called from the macro, the stack holds two entries: the caller's position in main.iet first
    // and the current one in macro.iet last.
    const CGameRun run = play("function f(o)\n"
                              "  local s = o:getScriptStack()\n"
                              "  o:tag({'var', name='depth', data=#s})\n"
                              "  o:tag({'var', name='callerFile', data=s[1].file})\n"
                              "  o:tag({'var', name='currentFile', data=s[2].file})\n"
                              "  o:tag({'var', name='reserved', data=type(s[2].reservedCommands)})\n"
                              "end",
                              "[m]\n[exit]\n", {}, 30, 1, { { "macro.iet", "*m\n[calllua function=f]\n[return]\n" } });
    EXPECT_EQ("2", run.var("depth")) << run.log;
    EXPECT_EQ("main.iet", run.var("callerFile"));
    EXPECT_EQ("macro.iet", run.var("currentFile"));
    EXPECT_EQ("table", run.var("reserved"));
}

TEST(LuaGame, AFailingLogFilterIsRemovedAfterItsMessage)
{
    // At debug level 3 the scenario lines are traced into the log; the failing filter's message
    // must appear once and ahead of the traced var line, and the line after it must still be
    // logged.
    const CGameRun run = play("function setup(o) o:setLogFilter(function(o, line) error('filter broke') end) end",
                              "[calllua function=setup]\n[var name=traced data=1]\n[var name=second data=1]\n[exit]\n",
                              {}, 30, 3);
    const size_t message = run.log.find("[Lua] LogFilter: ");
    const size_t line = run.log.find("name=\"traced\"]");
    ASSERT_NE(message, std::string::npos) << run.log;
    ASSERT_NE(line, std::string::npos) << run.log;
    EXPECT_LT(message, line);
    EXPECT_EQ(1u, count(run.log, "[Lua] LogFilter: "));
    EXPECT_NE(run.log.find("name=\"second\"]"), std::string::npos);
}

TEST(LuaGame, ALogFilterSuppressesTheLinesItAnswersNonZeroFor)
{
    // A non-zero answer keeps the line out of the log; an answer of 0 lets it through.
    const CGameRun run = play("function setup(o) o:setLogFilter(function(o, line) "
                              "if line:find('hidden') then return 1 end return 0 end) end",
                              "[calllua function=setup]\n[var name=hidden data=1]\n[var name=shown data=1]\n[exit]\n",
                              {}, 30, 3);
    EXPECT_EQ(std::string::npos, run.log.find("\"hidden\"")) << run.log;
    EXPECT_NE(run.log.find("\"shown\""), std::string::npos);
}

TEST(LuaGame, TheTagFilterSkipsTagsButNotThoseLuaMakes)
{
    // Returning 1 skips a scenario tag, and an error is logged and lets that tag run; the same tag
    // issued from Lua through o:tag is not filtered and runs.
    const CGameRun run = play("function setup(o) o:setTagFilter({var=function(o, p)\n"
                              "  if p.name == 'skipped' then return 1 end\n"
                              "  if p.name == 'broken' then error('tag filter broke') end\n"
                              "  return 0 end}) end\n"
                              "function fromLua(o) o:tag({'var', name='skipped', data='lua'}) end",
                              "[calllua function=setup]\n[var name=skipped data=1]\n[var name=kept data=1]\n"
                              "[var name=broken data=1]\n[calllua function=fromLua]\n[exit]\n");
    EXPECT_EQ("1", run.var("kept")) << run.log;
    EXPECT_EQ("1", run.var("broken")) << "an error lets the tag run";
    EXPECT_NE(run.log.find("[Lua] TagFilter var: "), std::string::npos);
    EXPECT_EQ("lua", run.var("skipped")) << "the scenario's tag was skipped, the bridge's was not";
}

TEST(LuaGame, TheEventFilterConsumesAnEvent)
{
    // The same scenario runs twice: the setonpush jump to *hit happens when the event filter
    // answers 0 and is consumed when it answers 1, and the filter receives the event's name.
    const std::string scenario = "[calllua function=setup]\n[setonpush key=65 label=hit]\n@\n@\n[exit]\n"
                                 "*hit\n[var name=hit data=1]\n[exit]\n";
    const CGameRun passed = play("function setup(o) o:setEventFilter(function(o, name, p) seen = name return 0 end) end",
                                 scenario, "5 key 65\n");
    EXPECT_EQ("1", passed.var("hit")) << passed.log;
    const CGameRun consumed = play("function setup(o) o:setEventFilter(function(o, name, p) "
                                   "o:tag({'var', name='seen', data=name}) return 1 end) end",
                                   scenario, "5 key 65\n");
    EXPECT_FALSE(consumed.has("hit")) << consumed.log;
    EXPECT_EQ("setonpush", consumed.var("seen"));
}

TEST(LuaGame, OnSaveAndOnLoadReceiveTheFileName)
{
    // The save hands its file name to onSave; once the load resumes the script after [save],
    // onLoad has already set g.done, so the [if] exits instead of loading again.
    const CGameRun run = play("function setup(o) o:setEventHandler({onSave='saving', onLoad='loading'}) end\n"
                              "function saving(o, t) o:tag({'var', name='g.saved', data=t.file}) end\n"
                              "function loading(o, t) o:tag({'var', name='g.loaded', data=t.file}) "
                              "o:tag({'var', name='g.done', data=1}) end",
                              "[calllua function=setup]\n[save file=one.dat]\n[if estimate=\"$g.done == 1\"]\n[exit]\n[/if]\n"
                              "[load file=one.dat]\n[var name=notReached data=1]\n",
                              {}, 30);
    EXPECT_EQ("one.dat", run.var("g.saved")) << run.log;
    EXPECT_EQ("one.dat", run.var("g.loaded"));
}

TEST(LuaGame, ScriptsReadAndMoveTheScriptPosition)
{
    const CGameRun run = play("function f(o)\n"
                              "  local before = o:getScriptStatus()\n"
                              "  o:setScriptStatus(4)\n"
                              "  local during = o:getScriptStatus()\n"
                              "  o:setScriptStatus(0)\n"
                              "  o:tag({'var', name='statuses', data=before .. ',' .. during})\n"
                              "  local block = o:getScriptBlock({file='main.iet', index=1})\n"
                              "  o:tag({'var', name='block', data=block.command .. ':' .. block.line .. ':' .. block.parameter['function']})\n"
                              "  local stack = o:getScriptStack()\n"
                              "  o:setScriptStack({index=stack[#stack].index + 1, ignored=true})\n"
                              "end",
                              "[calllua function=f]\n[var name=skipped data=1]\n[var name=kept data=1]\n[exit]\n");
    // Status 4 reads back right after it is set, 0 is restored before returning, and moving the
    // stack index makes the scenario pass over [var name=skipped].
    EXPECT_EQ("0,4", run.var("statuses")) << run.log;
    EXPECT_EQ("calllua:14:f", run.var("block")) << "the line after the 13 lines of the Lua section";
    EXPECT_FALSE(run.has("skipped"));
    EXPECT_EQ("1", run.var("kept"));
}

TEST(LuaGame, FilesEncodingsAndKeys)
{
    // o:file reads a game file as text, and a ':extra/' path resolves through the alias to the sub
    // folder; three UTF-8 bytes become two Shift_JIS bytes, and converting back returns the same
    // three.
    const CGameRun run = play("function f(o)\n"
                              "  o:tag({'var', name='text', data=o:file('data.txt')})\n"
                              "  o:tag({'var', name='exists', data=tostring(o:isFileExists('data.txt')) .. ','\n"
                              "    .. tostring(o:isFileExists('none.txt'))})\n"
                              "  o:tag({'var', name='sjisBytes', data=#o:convertEncoding({source='\\227\\129\\130', to='sjis'})})\n"
                              "  o:tag({'var', name='back', data=o:convertEncoding({source='\\130\\160', from='sjis', to='utf8'})})\n"
                              "  o:setMagicPath({alias='extra', folder='sub'})\n"
                              "  o:tag({'var', name='magic', data=o:file(':extra/inner.txt')})\n"
                              "  o:overrideKey({key=65, status=2})\n"
                              "  o:tag({'var', name='keyA', data=tostring(o:isDown(65)) .. ',' .. tostring(o:isDown(66))})\n"
                              "  o:overrideKey({})\n"
                              "  o:tag({'var', name='cleared', data=tostring(o:isDown(65))})\n"
                              "  local r = o:random()\n"
                              "  o:tag({'var', name='random', data=tostring(r >= 0 and r <= 65535)})\n"
                              "end",
                              "[calllua function=f]\n[exit]\n", {}, 30, 1,
                              { { "data.txt", "hello" }, { "sub/inner.txt", "inside" } });
    EXPECT_EQ("hello", run.var("text")) << run.log;
    EXPECT_EQ("true,false", run.var("exists"));
    EXPECT_EQ("2", run.var("sjisBytes"));
    EXPECT_EQ("\xe3\x81\x82", run.var("back"));
    EXPECT_EQ("inside", run.var("magic"));
    // overrideKey with status 2 makes only key 65 down and an empty table clears it; random stays
    // within 0 to 65535.
    EXPECT_EQ("true,false", run.var("keyA"));
    EXPECT_EQ("false", run.var("cleared"));
    EXPECT_EQ("true", run.var("random"));
}

TEST(LuaGame, HandlerNamesTravelWithTheSlot)
{
    // The handler set before the save comes back with the load although it
    // was removed in between; the Lua state itself is not saved.
    const CGameRun run = play("ticks = 0\n"
                              "function tick(o) ticks = ticks + 1 end\n"
                              "function setup(o) o:setEventHandler({onEnterFrame='tick', onInputEvent='tick'}) end\n"
                              "function clear(o) o:setEventHandler({onEnterFrame=''}) end\n"
                              "function mark(o) ticks = 0 end\n"
                              "function report(o) o:tag({'var', name='ticks', data=ticks}) end",
                              "[calllua function=setup]\n[save file=one.dat]\n[if estimate=\"$g.done == 1\"]\n"
                              "[calllua function=mark]\n[wait time=200]\n[calllua function=report]\n[exit]\n[/if]\n"
                              "[calllua function=clear]\n[var name=g.done data=1]\n[load file=one.dat]\n",
                              {}, 60);
    // The run saves, clears the handler, sets g.done and loads; back after [save], g.done is 1,
    // ticks is reset, and only the restored handler can raise it again during the 200 ms wait.
    EXPECT_NE("", run.var("ticks")) << run.log;
    EXPECT_NE("0", run.var("ticks")) << run.log;
}

TEST(LuaGame, WrongArgumentsWriteTheirMessagesAndReturnNil)
{
    // Key 320 is rejected here as the input's own range checks reject it.
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        { "o:var(1)", "varの引数が不正です" },
        { "o:tag(5)", "tagの引数が不正です" },
        { "o:tag({})", "tagの引数が不正です" },
        { "o:file('missing.txt')", "指定されたファイルが見つかりません" },
        { "o:include('missing.lua')", "includeで対象のファイルが見つかりません" },
        { "o:setTagFilter(3)", "setTagFilterの引数が不正です" },
        { "o:overrideKey({key=320})", "overrideKeyの引数が不正です" },
        { "o:isDecide('a')", "isDecideの引数が不正です" },
        { "o:debugSkip({label='nowhere'})", "debugSkipのターゲットを見つけられませんでした。" },
        { "o:getScriptBlock({file='main.iet', index=9999})", "getScriptBlockの引数が不正です。指定されたブロックは見つかりません" },
        { "o:dumpMemoryStatus()", "dumpMemoryStatusはVitaのみをサポートします" },
    };
    // Each call runs in a game of its own; its message must appear after the Lua: prefix, and the
    // call must return nil.
    for (const auto& c : cases) {
        const CGameRun run = play(std::string("function f(o) result = ") + c.call
                                      + " o:tag({'var', name='isNil', data=tostring(result == nil)}) end",
                                  "[calllua function=f]\n[exit]\n");
        EXPECT_NE(run.log.find(std::string("Lua: ") + c.message), std::string::npos) << c.call << "\n" << run.log;
        EXPECT_EQ("true", run.var("isNil")) << c.call;
    }
}

TEST(LuaGame, IncludedFilesPlaceTheirMessagesAndTagsAtTheirLines)
{
    const CGameRun run = play("function f(o) o:include('lib.lua') end",
                              "[calllua function=f]\n[exit]\n", {}, 30, 1,
                              { { "lib.lua", "local o = CLua()\n\no:var(nil)\no:tag({'var', name='fromLib', data=o:var('2*3')})\n" } });
    EXPECT_EQ("6", run.var("fromLib")) << run.log;
    EXPECT_NE(run.log.find("lib.lua(3): varの引数が不正です"), std::string::npos) << run.log;
    // With tracing, the tag the file made is placed at its Lua line.
    const CGameRun traced = play("function f(o) o:include('lib.lua') end", "[calllua function=f]\n[exit]\n", {}, 30, 3,
                                 { { "lib.lua", "local o = CLua()\n\n\no:tag({'var', name='fromLib', data=1})\n" } });
    EXPECT_NE(traced.log.find("lib.lua(4): [var data=\"1\" name=\"fromLib\"]"), std::string::npos) << traced.log;
}

TEST(LuaGame, BadLuaNeverStopsTheGame)
{
    // Each kind of broken Lua must only be logged: a section that does not parse, endless
    // recursion, a yield outside a coroutine, calllua reached again through tag, and a tag filter
    // that yields.
    const CGameRun run = play("function loop(o) return loop(o) + 1 end\n"
                              "function yielding(o) coroutine.yield() end\n"
                              "function setup(o) o:setTagFilter({var=function(o, p) coroutine.yield() end}) end\n"
                              "function nested(o) o:tag({'calllua', ['function']='nested'}) end",
                              "[lua]\nthis is not lua\n[/lua]\n[calllua function=loop]\n[calllua function=yielding]\n"
                              "[calllua function=nested]\n"
                              "[calllua function=setup]\n[var name=after data=1]\n[exit]\n");
    EXPECT_EQ("1", run.var("after")) << run.log;
    EXPECT_NE(run.log.find("stack overflow"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("C stack overflow"), std::string::npos) << "Lua through tags through Lua";
    EXPECT_NE(run.log.find("[Lua] TagFilter var: "), std::string::npos);
    // After all of that the scenario still sets after and the game exits with code 0.
    EXPECT_EQ(0, run.exitCode);
}

} // namespace
} // namespace velnora::test
