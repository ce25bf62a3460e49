#pragma once
// A time budget for Lua that must not hold the game (the debug server's
// POST /lua): while it lives, a count hook looks at the clock every few
// thousand instructions and raises an error once the time is spent, and
// from then on at every instruction, so a pcall loop cannot outlast it.
// A hook set before (the halts' line hook) still gets its events and is
// back afterwards, so game Lua runs as before; a coroutine that inherited
// the count hook gives it up the next time it fires. Code inside one long C
// call (os.execute, a huge string.rep) is not interrupted.
#include <lua.hpp>

#include <chrono>

namespace velnora {

class CLuaTimeBudget {
public:
    CLuaTimeBudget(lua_State* L, std::chrono::milliseconds limit);
    ~CLuaTimeBudget();
    CLuaTimeBudget(const CLuaTimeBudget&) = delete;
    CLuaTimeBudget& operator=(const CLuaTimeBudget&) = delete;

private:
    lua_State* m_state;
    bool m_active = false;
};

} // namespace velnora
