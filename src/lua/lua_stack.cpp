/*
 * Moves values between C++ and the Lua stack using raw table access and exact type checks.
 * textField and numberField push a field, convert it and pop it, so they leave the stack as found.
 * getField leaves its pushed value for the caller to pop.
 */
#include "lua/lua_stack.h"

namespace velnora::lua {

void push(lua_State* L, const std::map<std::string, std::string>& table)
{
    lua_createtable(L, 0, static_cast<int>(table.size()));
    for (const auto& [key, value] : table)
        setField(L, -1, key, value);
}

std::optional<std::string> toText(lua_State* L, int index)
{
    // A numeric string is not taken as a number, and a number is not taken as text.
    if (lua_type(L, index) != LUA_TSTRING)
        return std::nullopt;
    size_t length = 0;
    // The explicit length keeps embedded zero bytes.
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

std::optional<double> toNumber(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return std::nullopt;
    return lua_tonumber(L, index);
}

std::string errorText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        // A number converts in place on a copy, so the object itself stays.
        lua_pushvalue(L, index);
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 1);
        return result;
    }
    // A table error object gives "(error object is a table value)".
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

int getField(lua_State* L, int index, std::string_view key)
{
    // A relative index becomes absolute before the pushes shift the stack: with 3 values, -1
    // becomes 3. Pseudo-indices such as the registry are left as they are.
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    // A non-table still pushes nil, so the caller always pops exactly one value.
    if (lua_type(L, index) != LUA_TTABLE) {
        lua_pushnil(L);
        return LUA_TNIL;
    }
    push(L, key);
    lua_rawget(L, index);
    return lua_type(L, -1);
}

std::optional<std::string> textField(lua_State* L, int index, std::string_view key)
{
    getField(L, index, key);
    std::optional<std::string> text = toText(L, -1);
    lua_pop(L, 1);
    return text;
}

std::optional<double> numberField(lua_State* L, int index, std::string_view key)
{
    getField(L, index, key);
    std::optional<double> number = toNumber(L, -1);
    lua_pop(L, 1);
    return number;
}

std::map<std::string, std::string> stringFields(lua_State* L, int index)
{
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    std::map<std::string, std::string> fields;
    if (lua_type(L, index) != LUA_TTABLE)
        return fields;
    lua_pushnil(L);
    // Pairs whose key or value is not a real string are skipped.
    while (lua_next(L, index)) {
        std::optional<std::string> key = toText(L, -2);
        std::optional<std::string> value = toText(L, -1);
        if (key && value)
            fields[*key] = *value;
        lua_pop(L, 1);
    }
    return fields;
}

} // namespace velnora::lua
