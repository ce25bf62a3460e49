// The Lua state on its own: persistence, halts, the memory ceiling and the
// bridge object, with no engine attached.
#include "lua/velnora_lua.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velnora {
namespace {

// Runs Lua code; the error text, or "" when it ran.
std::string runLua(CLua& lua, const std::string& code)
{
    // CLua::run returns true when the code failed, so lastMessage is read only then.
    return lua.run(code) ? lua.lastMessage() : std::string();
}

// Each case gets a fresh CLua: build sets v, pluto.persist with empty permanents makes text,
// pluto.unpersist makes w, and check must return true for w.
TEST(LuaState, PlutoRoundTripsKeepTheShapeOfValues)
{
    // Each case builds `v`, and `check(w)` tests the value that came back.
    const struct {
        const char* name;
        // Lua run first; it must leave the value in global v and may set global text to unpersist
        // stored text instead.
        const char* build;
        // Body of a local function check; a false or nil result fails the case.
        const char* check;
    } cases[] = {
        { "scalars", "v = {1.5, 'text', true, false, n = -3, ['with\\0zero'] = 'x\\0y'}",
          "return w[1] == 1.5 and w[2] == 'text' and w[3] == true and w[4] == false and w.n == -3 "
          "and w['with\\0zero'] == 'x\\0y'" },
        { "nil and a plain string", "v = 'just text'", "return w == 'just text'" },
        { "a cycle", "v = {}; v.self = v", "return w.self == w" },
        { "shared tables", "local s = {7}; v = {a = s, b = s, c = {s}}",
          "return w.a == w.b and w.c[1] == w.a and w.a[1] == 7" },
        { "tables as keys", "local k = {}; v = {[k] = k}", "local k = next(w); return w[k] == k" },
        { "metatables", "local mt = {__index = function(t, k) return k .. '!' end}; v = setmetatable({}, mt)",
          "return w.hi == nil or w.hi == 'hi!'" },
        { "a metatable shared with a field", "local mt = {}; v = {m = mt, t = setmetatable({}, mt)}",
          "return getmetatable(w.t) == w.m" },
        { "a function without upvalues", "v = {f = function(a, b) return a * b end}", "return w.f(6, 7) == 42" },
        { "deep nesting", "v = {}; local t = v; for i = 1, 200 do t.next = {}; t = t.next end; t.last = true",
          "local t = w; for i = 1, 200 do t = t.next end; return t.last == true" },
        { "a closure with upvalues", "local a, b = 5, 'x'; v = function() return a, b end",
          "local a, b = w(); return a == 5 and b == 'x'" },
        { "a nil upvalue", "local u; v = function() return u end",
          "local name, value = debug.getupvalue(w, 1); return name == 'u' and value == nil and w() == nil" },
        { "an upvalue the closure changes", "local n = 0; v = function() n = n + 1; return n end; v()",
          "return w() == 2 and w() == 3" },
        { "an upvalue cycle", "local function f(n) if n == 0 then return 'done' end return f(n - 1) end; v = f",
          "return w(3) == 'done' and select(2, debug.getupvalue(w, 1)) == w" },
        { "a closure in the table it holds", "local t = {}; t.f = function() return t end; v = t",
          "return w.f() == w" },
        { "a closure over a closure", "local function g() return 7 end; v = function() return g() end",
          "return w() == 7" },
        { "setfenv", "v = setfenv(function() return x end, {x = 42})", "return w() == 42 and getfenv(w).x == 42" },
        { "an environment holding its function", "local env = {}; v = setfenv(function() return me end, env); env.me = v",
          "return w() == w" },
        { "globals stay the globals", "local up = 1; v = function() return up, print end",
          "return getfenv(w) == _G and select(2, w()) == print" },
        { "__persist rebuilds a table",
          "local mt = {__persist = function(o) local n = o.n; return function() return {n = n, rebuilt = true} end end}\n"
          "v = {obj = setmetatable({n = 3}, mt)}; v.again = v.obj",
          "return w.obj.rebuilt and w.obj.n == 3 and w.again == w.obj" },
        { "__persist rebuilds a userdata once",
          "local u = newproxy(true); getmetatable(u).__persist = function() return function() return {} end end\n"
          "v = {u, u}",
          "return type(w[1]) == 'table' and w[1] == w[2]" },
        { "a userdata's bytes", "local u = newproxy(true); getmetatable(u).__persist = true; getmetatable(u).tag = 'box'\n"
          "v = {u, u}",
          "return type(w[1]) == 'userdata' and w[1] == w[2] and getmetatable(w[1]).tag == 'box'" },
        { "a coroutine not yet started, twice", "local co = coroutine.create(function(a) return a * 2 end); v = {co, co}",
          "return w[1] == w[2] and select(2, coroutine.resume(w[1], 21)) == 42" },
        { "a coroutine that ended", "v = coroutine.create(function() end); coroutine.resume(v)",
          "return coroutine.status(w) == 'dead'" },
        { "__persist true persists as usual", "v = setmetatable({1}, {__persist = true})",
          "return w[1] == 1 and getmetatable(w).__persist == true" },
        { "a stored state of before", "v = 1; text = 'VPL1BS\\1\\0\\0\\0aS\\1\\0\\0\\0bEN'",
          "return w.a == 'b'" },
    };
    for (const auto& c : cases) {
        CLua lua;
        // text set by build wins over persisting v, which is how the stored-text case skips
        // persist and goes straight to unpersist.
        const std::string code = std::string(c.build) + "\nlocal text = text or pluto.persist({}, v)\n"
                                 "w = pluto.unpersist({}, text)\nlocal function check() " + c.check + " end\n"
                                 "assert(check(), 'value differs')";
        EXPECT_EQ("", runLua(lua, code)) << c.name;
    }
}

// The persist table maps objects to names and the unpersist table maps those names back, so print
// and string cross as references even though print, being a C function, cannot be persisted on its
// own.
TEST(LuaState, PlutoHonoursThePermanentsBothWays)
{
    CLua lua;
    // The keys of the first table ('p', 's') must match the keys of the second, or the values
    // cannot be looked up again.
    EXPECT_EQ("", runLua(lua, "local text = pluto.persist({[print] = 'p', [string] = 's'}, {print, s = string})\n"
                              "local w = pluto.unpersist({p = print, s = string}, text)\n"
                              "assert(w[1] == print and w.s == string)"));
}

TEST(LuaState, PlutoNamesThePathToWhatItCannotPersist)
{
    // Each message is matched as a substring, so the deep-nesting case only needs the path to
    // start with root.n.n.n, and the __persist error case matches only the tail of the raised
    // error.
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        { "{a = {b = print}}", "attempt to persist a C function at root.a.b" },
        { "{co = (function() local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) return co end)()}",
          "attempt to persist a thread that is running or suspended in a call at root.co" },
        { "{[1] = io.stdout}", "attempt to persist a userdata value at root[1]" },
        { "(function() local n = 0 return {function() n = n + 1 end, function() return n end} end)()",
          "attempt to persist an upvalue shared by two closures at root[2]<upvalue n> and root[1]<upvalue n>" },
        { "{f = (function() local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) return function() return co end end)()}",
          "attempt to persist a thread that is running or suspended in a call at root.f<upvalue co>" },
        { "{co = (function() local p = print return coroutine.create(function() return p end) end)()}",
          "attempt to persist a C function at root.co<thread function><upvalue p>" },
        { "{e = setfenv(function() end, {print})}", "attempt to persist a C function at root.e<environment>[1]" },
        { "setmetatable({}, {__persist = false})", "attempt to persist a table whose __persist is false at root" },
        { "{x = setmetatable({}, {__persist = function() return 1 end})}",
          "attempt to persist a value whose __persist returned no function at root.x" },
        { "{x = setmetatable({}, {__persist = function() error('refused') end})}",
          "refused) at root.x" },
        { "(function() local v = {} local t = v for i = 1, 5000 do t.n = {} t = t.n end return v end)()",
          "attempt to persist a value nested too deeply at root.n.n.n" },
    };
    for (const auto& c : cases) {
        CLua lua;
        // The value expression is spliced into a single pluto.persist call with empty permanents;
        // only the resulting error text is examined.
        const std::string error = runLua(lua, std::string("pluto.persist({}, ") + c.value + ")");
        EXPECT_NE(error.find(c.message), std::string::npos) << c.value << ": " << error;
    }
}

TEST(LuaState, PlutoRejectsDamagedTextWithAnError)
{
    CLua lua;
    // good is a valid text whose every strict prefix the next run tries.
    EXPECT_EQ("", runLua(lua, "good = pluto.persist({}, {1, 2, {x = 'y'}, f = function() end})"));
    // Every truncation and a few foreign texts fail as Lua errors, never more.
    EXPECT_EQ("", runLua(lua, "for i = 0, #good - 1 do\n"
                              "  assert(not pcall(pluto.unpersist, {}, good:sub(1, i)), 'prefix ' .. i)\n"
                              "end\n"
                              "for _, bad in ipairs({'', 'VPL1', 'VPL1X', 'VPL1R\\1\\0\\0\\0', 'VPL1P' .. 'N',\n"
                              "                      'VPL1LS\\0\\0\\0return 1', good .. 'N'}) do\n"
                              "  assert(not pcall(pluto.unpersist, {}, bad), bad)\n"
                              "end"));
    // Closures and rebuilt values: truncations and forged records.
    EXPECT_EQ("", runLua(lua, "local u = {}\n"
                              "local rebuilt = setmetatable({}, {__persist = function() return function() return 1 end end})\n"
                              "good = pluto.persist({}, {setfenv(function() return u end, {}), rebuilt, coroutine.create(function() return rebuilt end)})\n"
                              "for i = 0, #good - 1 do\n"
                              "  assert(not pcall(pluto.unpersist, {}, good:sub(1, i)), 'prefix ' .. i)\n"
                              "end\n"
                              "local function le32(n) return string.char(n % 256, math.floor(n / 256) % 256, 0, 0) end\n"
                              "local plain = string.dump(function() return 1 end)\n"
                              "local fails = string.dump(function() error('no') end)\n"
                              "local function closure(code, rest) return 'VPL1C' .. le32(#code) .. code .. rest end\n"
                              "for _, bad in ipairs({closure(plain, '\\1NN'), closure(plain, '\\0T'), closure(plain, '\\0'),\n"
                              "                      'VPL1XT', 'VPL1XR\\1\\0\\0\\0', 'VPL1XL' .. le32(#fails) .. fails,\n"
                              "                      'VPL1U\\5\\0\\0\\0ab', 'VPL1U\\0\\0\\0\\0N', 'VPL1U\\0\\0\\0\\0BEN',\n"
                              "                      'VPL1U\\0\\0\\0\\0BS\\9\\0\\0\\0__persistFEN', 'VPL1H', 'VPL1H\\2N'}) do\n"
                              "  assert(not pcall(pluto.unpersist, {}, bad), bad)\n"
                              "end\n"
                              "assert(pcall(pluto.unpersist, {}, closure(plain, '\\0N')))\n"
                              "local ok, u = pcall(pluto.unpersist, {}, 'VPL1U\\1\\0\\0\\0xBS\\9\\0\\0\\0__persistTEN')\n"
                              "assert(ok and type(u) == 'userdata', tostring(u))"));
}

TEST(LuaState, HaltsCallTheHandlerAndStopWhenCleared)
{
    CLua lua;
    EXPECT_EQ("", runLua(lua, "hits = {}\n"
                              "function __halt__(chunk, line) hits[#hits + 1] = chunk .. ':' .. line end\n"
                              "code = 'local a = 1\\nlocal b = 2\\nreturn a + b'\n"
                              "debug.sethalt('=probe', 2)\n"
                              "assert(loadstring(code, '=probe')() == 3)\n"
                              "assert(#hits == 1 and hits[1] == '=probe:2', tostring(hits[1]))\n"
                              "local halts = debug.gethalts()\n"
                              "assert(#halts == 1 and halts[1][1] == '=probe' and halts[1][2] == 2)\n"
                              "local seen = false\n"
                              "for _, name in ipairs(debug.getchunknames()) do seen = seen or name == '=probe' end\n"
                              "assert(seen, 'chunk not listed')\n"
                              "debug.clearhalt('=probe', 2)\n"
                              "loadstring(code, '=probe')()\n"
                              "assert(#hits == 1 and #debug.gethalts() == 0)\n"
                              "assert(debug.gethook() == nil, 'the hook stays off without halts')"));
}

TEST(LuaState, ChunkNamesAreAListOfNamesOnly)
{
    CLua lua;
    EXPECT_EQ("", runLua(lua, "debug.sethalt('=a', 99)\n"
                              "loadstring('local x = 1', '=a')()\n"
                              "loadstring('local y = 2', '=b')()\n"
                              "local list, entries, seen = debug.getchunknames(), 0, {}\n"
                              "for k, v in pairs(list) do\n"
                              "  entries = entries + 1\n"
                              "  assert(type(k) == 'number' and type(v) == 'string', 'entry ' .. tostring(k))\n"
                              "  assert(not seen[v], 'twice: ' .. v)\n"
                              "  seen[v] = true\n"
                              "end\n"
                              "assert(entries == #list, entries .. ' entries for ' .. #list .. ' names')\n"
                              "assert(seen['=a'] and seen['=b'])"));
}

TEST(LuaState, AHaltWithoutHandlerRaisesAnError)
{
    CLua lua;
    // The halt is armed and reached, but no global __halt__ exists, so the run fails with the
    // lookup named in the message.
    const std::string error = runLua(lua, "debug.sethalt('=probe', 1)\nloadstring('local x = 1', '=probe')()");
    EXPECT_NE(error.find("halt handler not found: _G.__halt__"), std::string::npos) << error;
}

TEST(LuaState, TheMemoryCeilingStopsARunawayScript)
{
    // 16 << 20 = 16777216 bytes as the ceiling for this state.
    CLua lua(16u << 20);
    // The loop of 64-character strings would run to 1e9 entries, so it can only end by hitting the
    // ceiling.
    const std::string error = runLua(lua, "local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(64) .. i end");
    EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    // After the failure the same state still works once the garbage is collected.
    EXPECT_EQ("", runLua(lua, "collectgarbage() x = 1 + 1 assert(x == 2)"));
    EXPECT_LE(lua.luaState().memoryUsed(), 16u << 20);
}

TEST(LuaState, ACeilingTooLowForTheLibrariesFailsCallsButNothingElse)
{
    // Ceilings of 4096, 65536 and 163840 bytes.
    for (size_t limit : { size_t(4) << 10, size_t(64) << 10, size_t(160) << 10 }) {
        CLua lua(limit);
        // run returns true on failure, so this passes when either run fails; at these limits at
        // least one must.
        EXPECT_TRUE(lua.run("x = 1") || lua.run("local t = {} for i = 1, 1e6 do t[i] = i end")) << limit;
        // call reports failure with true, and both filters give no value: calls fail, and nothing
        // more goes wrong.
        EXPECT_TRUE(lua.call("nothing", { { "function", "nothing" } }));
        EXPECT_FALSE(lua.tagFilter(CScriptBlock("var", {}, 1)).has_value());
        EXPECT_FALSE(lua.logFilter("line").has_value());
    }
}

TEST(LuaState, TheBridgeObjectAndTheLibraries)
{
    CLua lua;
    // CLua() inside Lua gives the bridge object: it prints as 'Engine Object', every instance
    // shares one metatable, and the checked libraries plus socket are loaded.
    EXPECT_EQ("", runLua(lua, "assert(tostring(CLua()) == 'Engine Object')\n"
                              "assert(getmetatable(CLua()) == getmetatable(CLua()))\n"
                              "assert(type(CLua().var) == 'function')\n"
                              "for _, lib in ipairs({'string', 'table', 'math', 'io', 'os', 'debug', 'package', 'pluto'}) do\n"
                              "  assert(type(_G[lib]) == 'table', lib)\n"
                              "end\n"
                              "assert(type(package.loaded['socket.core']) == 'table', 'socket.core')\n"
                              "assert(type(require('socket').gettime) == 'function', 'socket')"));
}

TEST(LuaState, CallWalksDottedPathsAndRunForServerReportsTheLastMessage)
{
    CLua lua;
    EXPECT_EQ("", runLua(lua, "a = {b = {c = function(o, p) got = p.x; return 5 end}}"));
    // call walks the dotted path through nested tables and passes a parameter table, so p.x is
    // "1"; false means it ran, and lastResult holds the 5 it returned.
    EXPECT_FALSE(lua.call("a.b.c", { { "x", "1" } }));
    EXPECT_EQ(5, lua.lastResult());
    // A missing last step fails with the fixed message below, and a path that runs through a
    // function (c.d) fails as well.
    EXPECT_TRUE(lua.call("a.b.missing", {}));
    EXPECT_EQ("指定されたfunctionが見つかりません", lua.lastMessage());
    EXPECT_TRUE(lua.call("a.b.c.d", {}));
    // runForServer returns what the function passed to setHttpResponse, "" when nothing was set,
    // and the compile error when the code does not parse.
    EXPECT_EQ("answer", lua.runForServer("function reply(o) o:setHttpResponse('answer') end", "reply"));
    EXPECT_EQ("", lua.runForServer("function quiet(o) end", "quiet"));
    EXPECT_NE(lua.runForServer("this is not lua", "quiet").find("'=' expected"), std::string::npos);
}

TEST(LuaState, ServerLuaHasATimeBudgetThatGameLuaDoesNot)
{
    CLua lua;
    // The 50 ms budget applies only to runForServer; run and call are not limited by it.
    lua.setServerTimeLimit(std::chrono::milliseconds(50));
    const char* endless[] = {
        "while true do end",
        "function f(o) while true do end end",
        // a pcall cannot catch its way out
        "while true do pcall(function() while true do end end) end",
    };
    for (const char* code : endless) {
        SCOPED_TRACE(code);
        // A top-level loop is stopped while the code loads, the one inside f when f is called, and
        // pcall inside the loop does not catch the timeout; afterwards no hook is left.
        EXPECT_NE(lua.runForServer(code, "f").find("ran longer than 50 ms"), std::string::npos);
        EXPECT_EQ(lua_gethook(lua.state()), nullptr);
    }
    // a coroutine made meanwhile runs later without the budget
    EXPECT_EQ("", lua.runForServer("co = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)\n"
                                   "function f(o) co() end",
                                   "f"));
    // 60 ms is past the 50 ms budget, so if the coroutine kept it, the next resumes would fail
    // with the timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ("", runLua(lua, "for i = 1, 100000 do end\nassert(co() == 2)\nassert(co() == 3)"));
    // a halt set before keeps its hook through the budget and after it
    EXPECT_EQ("", runLua(lua, "debug.sethalt('=halted', 1)"));
    // sethalt installed a hook; the budget must put this same hook back when it ends.
    const lua_Hook halts = lua_gethook(lua.state());
    ASSERT_NE(halts, nullptr);
    EXPECT_NE(lua.runForServer("while true do end", "f").find("ran longer"), std::string::npos);
    EXPECT_EQ(lua_gethook(lua.state()), halts);
    EXPECT_TRUE(lua.run("x = 1", "=halted"));
    EXPECT_NE(lua.lastMessage().find("halt handler not found"), std::string::npos);
}

} // namespace
} // namespace velnora
