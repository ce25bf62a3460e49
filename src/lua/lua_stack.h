#pragma once
// The typed helper every part of the bridge uses to move values between C++
// and the Lua stack. Reads never raise a Lua error; they use raw access so
// no metamethod runs while C++ objects are alive on the C stack.
#include <lua.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velnora::lua {

// Lua's own type numbering.
enum TYPE : int {
    TYPE_NONE = LUA_TNONE,
    TYPE_NIL = LUA_TNIL,
    TYPE_BOOLEAN = LUA_TBOOLEAN,
    TYPE_NUMBER = LUA_TNUMBER,
    TYPE_STRING = LUA_TSTRING,
    TYPE_TABLE = LUA_TTABLE,
    TYPE_FUNCTION = LUA_TFUNCTION,
};

inline void push(lua_State* L, std::string_view text) { lua_pushlstring(L, text.data(), text.size()); }
inline void push(lua_State* L, const char* text) { lua_pushstring(L, text); }
inline void push(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }
inline void push(lua_State* L, int32_t value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
inline void push(lua_State* L, uint32_t value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
inline void push(lua_State* L, double value) { lua_pushnumber(L, value); }
inline void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
void push(lua_State* L, const std::map<std::string, std::string>& table);

// t[key] = value for the table at `index` (raw).
template <typename T>
void setField(lua_State* L, int index, std::string_view key, const T& value)
{
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    push(L, key);
    push(L, value);
    lua_rawset(L, index);
}

// Only a real string (numbers are not taken as text).
std::optional<std::string> toText(lua_State* L, int index);
// Only a real number.
std::optional<double> toNumber(lua_State* L, int index);
// The text of an error object: a string or number as it is, anything else
// named by its type.
std::string errorText(lua_State* L, int index);

// Raw t[key] of the table at `index` pushed on the stack; returns its type.
int getField(lua_State* L, int index, std::string_view key);
std::optional<std::string> textField(lua_State* L, int index, std::string_view key);
std::optional<double> numberField(lua_State* L, int index, std::string_view key);

// The text-keyed string fields of a table.
std::map<std::string, std::string> stringFields(lua_State* L, int index);

} // namespace velnora::lua
