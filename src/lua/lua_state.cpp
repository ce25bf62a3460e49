#include "lua/lua_state.h"

#include "lua/halts.h"
#include "lua/pluto.h"

#include <cstdio>
#include <cstdlib>

// LuaSocket's core from Debian's linkable lua5.1-socket; its own header pulls
// in a private one the package does not install.
extern "C" int luaopen_socket_core(lua_State* L);

namespace velnora {

namespace {

// What luaL_newstate installs: the message goes to the standard error.
int panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

void openLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Opening runs unprotected otherwise: an allocation failure there would panic.
int openAll(lua_State* L)
{
    luaL_openlibs(L);
    openLibrary(L, openPluto, "pluto");
    openHalts(L);
    // LuaSocket's core registers itself as package.loaded["socket.core"].
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pop(L, 2);
    lua_getglobal(L, "require");
    lua_pushstring(L, "socket.core");
    lua_call(L, 1, 0);
    return 0;
}

} // namespace

CLuaState::CLuaState(size_t memoryLimit)
{
    m_allocator.limit = memoryLimit;
    m_state = lua_newstate(&CLuaState::allocate, &m_allocator);
    if (!m_state)
        return;
    lua_atpanic(m_state, panic);
    if (lua_cpcall(m_state, openAll, nullptr) != 0) {
        std::fprintf(stderr, "Lua: %s\n", lua_tostring(m_state, -1));
        lua_pop(m_state, 1);
    }
}

CLuaState::~CLuaState()
{
    if (m_state)
        lua_close(m_state);
}

void* CLuaState::allocate(void* userData, void* block, size_t oldSize, size_t newSize)
{
    auto& allocator = *static_cast<CAllocator*>(userData);
    if (newSize == 0) {
        std::free(block);
        allocator.used -= oldSize;
        return nullptr;
    }
    // Shrinking always succeeds; growing past the ceiling fails, which Lua
    // turns into its "not enough memory" error.
    if (newSize > oldSize && allocator.limit != 0 && allocator.used - oldSize + newSize > allocator.limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        allocator.used = allocator.used - oldSize + newSize;
    return grown;
}

} // namespace velnora
