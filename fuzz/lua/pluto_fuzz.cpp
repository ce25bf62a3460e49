// pluto.unpersist on untrusted text (a save file's Lua part): it must end in
// a value or a Lua error. Functions it returns are not called: Lua 5.1 does
// not guarantee that forged bytecode is safe to run. Rebuilders of __persist
// records are called by unpersist itself, as persistence asks.
#include "lua/velnora_lua.h"

#include <cstdint>
#include <string>

using namespace velnora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CLua lua(64u << 20);
    lua_State* L = lua.state();
    lua_settop(L, 0);
    lua_getglobal(L, "pluto");
    lua_getfield(L, -1, "unpersist");
    lua_newtable(L);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    (void)lua_pcall(L, 2, 1, 0);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
