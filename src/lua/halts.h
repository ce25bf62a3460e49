#pragma once
// The halt (breakpoint) extension of the `debug` table for external
// debuggers: debug.sethalt(chunkname, line), debug.clearhalt(chunkname, line),
// debug.gethalts() and debug.getchunknames(). A line hook is installed only
// while at least one halt is set, so scripts pay nothing otherwise; when a
// halt is reached the hook calls the global __halt__(chunkname, line).
#include <lua.hpp>

namespace velnora {

// Adds the four functions to the `debug` table (which must be open).
void openHalts(lua_State* L);

} // namespace velnora
