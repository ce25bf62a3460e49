#include "lua/halts.h"

#include <cstring>
#include <initializer_list>

// Halts live in a registry table: chunk name -> { [line] = true }. A name
// matches Lua's `source` of the running function, or for a file chunk
// ("@file") also the file name alone.
// A chunk loaded before any halt was set is still found: the hook reads the
// name of the running function every time it fires.
namespace velnora {

namespace {

const char* const HALTS_KEY = "velnora.halts";
const char* const CHUNKS_KEY = "velnora.chunks";

void pushTable(lua_State* L, const char* key)
{
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}

bool anyHalt(lua_State* L)
{
    pushTable(L, HALTS_KEY);
    lua_pushnil(L);
    const bool any = lua_next(L, -2) != 0;
    lua_settop(L, lua_gettop(L) - (any ? 3 : 1));
    return any;
}

// Whether the halts table at the top holds `line` for `name`.
bool isHalt(lua_State* L, const char* name, int line)
{
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    bool hit = false;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, line);
        hit = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return hit;
}

void hook(lua_State* L, lua_Debug* ar)
{
    if (!lua_getinfo(L, "S", ar) || ar->event != LUA_HOOKLINE)
        return;
    // Remember every chunk seen while halts are set, for getchunknames.
    pushTable(L, CHUNKS_KEY);
    lua_pushstring(L, ar->source);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // A file chunk's halt may name it with or without the "@".
    pushTable(L, HALTS_KEY);
    const bool hit = isHalt(L, ar->source, ar->currentline)
        || (ar->source[0] == '@' && isHalt(L, ar->source + 1, ar->currentline));
    lua_pop(L, 1);
    if (!hit)
        return;
    lua_getglobal(L, "__halt__");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        luaL_error(L, "halt handler not found: _G.__halt__");
        return;
    }
    lua_pushstring(L, ar->source);
    lua_pushinteger(L, ar->currentline);
    lua_call(L, 2, 0);
}

void updateHook(lua_State* L)
{
    if (anyHalt(L))
        lua_sethook(L, hook, LUA_MASKLINE, 0);
    else
        lua_sethook(L, nullptr, 0, 0);
}

void pushChunkName(lua_State* L, int index)
{
    lua_pushstring(L, luaL_checkstring(L, index));
}


int setHalt(lua_State* L)
{
    const lua_Integer line = luaL_checkinteger(L, 2);
    pushTable(L, HALTS_KEY);
    pushChunkName(L, 1);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        pushChunkName(L, 1);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushboolean(L, 1);
    lua_rawseti(L, -2, static_cast<int>(line));
    lua_pop(L, 2);
    updateHook(L);
    return 0;
}

int clearHalt(lua_State* L)
{
    const lua_Integer line = luaL_checkinteger(L, 2);
    pushTable(L, HALTS_KEY);
    pushChunkName(L, 1);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_rawseti(L, -2, static_cast<int>(line));
        lua_pushnil(L);
        const bool empty = lua_next(L, -2) == 0;
        if (!empty)
            lua_pop(L, 2);
        if (empty) {
            pushChunkName(L, 1);
            lua_pushnil(L);
            lua_rawset(L, -4);
        }
    }
    lua_pop(L, 2);
    updateHook(L);
    return 0;
}

// { {chunkname, line}, ... }
int getHalts(lua_State* L)
{
    lua_newtable(L);
    int count = 0;
    pushTable(L, HALTS_KEY);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            lua_createtable(L, 2, 0);
            lua_pushvalue(L, -4);
            lua_rawseti(L, -2, 1);
            lua_pushvalue(L, -2);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -6, ++count);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 1;
}

// The chunk names the hook has seen and those with halts, each once.
int getChunkNames(lua_State* L)
{
    lua_newtable(L);
    int count = 0;
    for (const char* key : { CHUNKS_KEY, HALTS_KEY }) {
        pushTable(L, key);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_rawseti(L, -4, ++count);
        }
        lua_pop(L, 1);
    }
    // Drop duplicates: the seen set and the list are separate tables, so the
    // list a script gets holds names only.
    const int all = lua_gettop(L);
    lua_newtable(L);
    const int seenSet = lua_gettop(L);
    lua_newtable(L);
    const int names = lua_gettop(L);
    int unique = 0;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, all, i);
        lua_pushvalue(L, -1);
        lua_rawget(L, seenSet);
        const bool seen = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (seen) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, -1);
        lua_pushboolean(L, 1);
        lua_rawset(L, seenSet);
        lua_rawseti(L, names, ++unique);
    }
    return 1;
}

} // namespace

void openHalts(lua_State* L)
{
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const luaL_Reg functions[] = {
        { "sethalt", setHalt },
        { "clearhalt", clearHalt },
        { "gethalts", getHalts },
        { "getchunknames", getChunkNames },
        { nullptr, nullptr },
    };
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, -2, entry->name);
    }
    lua_pop(L, 1);
}

} // namespace velnora
