#include "lua/time_budget.h"

#include <cstdio>
#include <new>

namespace velnora {

namespace {

// Instructions between two looks at the clock.
constexpr int CHECK_EVERY = 10000;

// The registry key of the budget's state (its address is the key).
const char BUDGET_KEY = 0;

// Kept in a userdata of the state, so that a coroutine's hook finds it after
// the budget ended.
struct CBudgetState {
    bool active = false;
    bool spent = false;
    std::chrono::steady_clock::time_point deadline;
    lua_Hook previous = nullptr;
    int previousMask = 0;
    int previousCount = 0;
    char message[96] = {};
};

void* budgetKey()
{
    return const_cast<char*>(&BUDGET_KEY);
}

CBudgetState* findState(lua_State* L)
{
    lua_pushlightuserdata(L, budgetKey());
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<CBudgetState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

int createState(lua_State* L)
{
    lua_pushlightuserdata(L, budgetKey());
    new (lua_newuserdata(L, sizeof(CBudgetState))) CBudgetState();
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void budgetHook(lua_State* L, lua_Debug* ar)
{
    CBudgetState* state = findState(L);
    if (!state)
        return;
    if (!state->active) {
        lua_sethook(L, state->previous, state->previousMask, state->previousCount);
    } else if (ar->event == LUA_HOOKCOUNT) {
        if (!state->spent && std::chrono::steady_clock::now() >= state->deadline) {
            state->spent = true;
            lua_sethook(L, budgetHook, state->previousMask | LUA_MASKCOUNT, 1);
        }
        if (state->spent)
            luaL_error(L, "%s", state->message);
        if (!(state->previousMask & LUA_MASKCOUNT))
            return;
    }
    if (state->previous)
        state->previous(L, ar);
}

} // namespace

CLuaTimeBudget::CLuaTimeBudget(lua_State* L, std::chrono::milliseconds limit)
    : m_state(L)
{
    if (!L || !lua_checkstack(L, 4))
        return;
    CBudgetState* state = findState(L);
    if (!state && lua_cpcall(L, createState, nullptr) == 0)
        state = findState(L);
    else if (!state)
        lua_pop(L, 1); // the allocation error
    if (!state || state->active)
        return;
    state->previous = lua_gethook(L);
    state->previousMask = lua_gethookmask(L);
    state->previousCount = lua_gethookcount(L);
    if (state->previous == budgetHook) {
        // a coroutine left it here before giving it up: nothing was set before it
        state->previous = nullptr;
        state->previousMask = 0;
        state->previousCount = 0;
    }
    state->active = true;
    state->spent = false;
    state->deadline = std::chrono::steady_clock::now() + limit;
    std::snprintf(state->message, sizeof state->message, "the debug server's Lua ran longer than %lld ms",
                  static_cast<long long>(limit.count()));
    lua_sethook(L, budgetHook, state->previousMask | LUA_MASKCOUNT, CHECK_EVERY);
    m_active = true;
}

CLuaTimeBudget::~CLuaTimeBudget()
{
    if (!m_active)
        return;
    CBudgetState* state = findState(m_state);
    if (!state)
        return;
    state->active = false;
    // A hook the code set meanwhile (a halt) stays.
    if (lua_gethook(m_state) == budgetHook)
        lua_sethook(m_state, state->previous, state->previousMask, state->previousCount);
}

} // namespace velnora
