#pragma once
// `pluto`: persistence of Lua values to text and back.
//   pluto.persist(permanents, value)  -> text
//   pluto.unpersist(permanents, text) -> value
// nil, booleans, numbers, strings, tables (shared references and cycles
// kept, metatables too) and Lua functions (as string.dump gives them) with
// their upvalues and their environment when it is not the globals. A table
// or userdata whose metatable's __persist is a function is written as what
// that function returns, a function that unpersisting calls to make the
// value again; __persist false forbids it, and true lets a userdata's bytes
// be written with its metatable. `permanents` maps values to keys
// when persisting and keys to values when unpersisting: what it names is
// written as its key. Anything else (C functions not in the permanents,
// userdata, threads, an upvalue that two closures share) raises a Lua error
// naming the path to the value. Coroutines come back when they have not
// started or have ended; one suspended in a call cannot be written.
#include <lua.hpp>

namespace velnora {

// Opens the module: registers the global table `pluto` (the name comes as
// argument 1, as luaL_openlibs passes it) and returns it.
int openPluto(lua_State* L);

} // namespace velnora
