#pragma once
// What the API files share: the bridge of a closure, the engine when one is
// attached, the tag and block tables, and reading a game file.
#include "lua/lua_stack.h"
#include "lua/velnora_lua.h"

#include <optional>
#include <string>

namespace velnora::lua {

// The first argument of every method is the object; its own start here.
inline constexpr int ARG = 2;
// The level of the API's messages (an error).
inline constexpr int32_t LOG_ERROR = 1;

inline CLua& bridgeOf(lua_State* L) { return *static_cast<CLua*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Registers `function` under `name` in the methods table, with the bridge as upvalue.
void addMethod(lua_State* L, int methods, CLua& bridge, const char* name, lua_CFunction function);

// A tag name, or a table whose element 1 is the name and whose text keys
// are the parameters (text as it is, numbers rounded down). The block's line
// is the negated line of the calling Lua code.
std::optional<CScriptBlock> tagArgument(lua_State* L, int index, CLua& bridge);
// {command, line, parameter}
void pushBlock(lua_State* L, const CScriptBlock& block);

// The whole game file; nullopt when it does not open.
std::optional<std::string> readGameFile(CLua& bridge, const std::string& name);
// The whole file, looked for as a plain file first.
std::optional<std::string> readPlainOrGameFile(CLua& bridge, const std::string& name);

} // namespace velnora::lua
