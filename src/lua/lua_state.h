#pragma once
// One Lua 5.1 state: every standard library, the persistence module
// `pluto`, the halt extension of `debug` and LuaSocket's core opened last,
// the auxiliary library's panic handler, and an allocator that refuses to
// grow past a ceiling so a runaway script gets "not enough memory" instead
// of taking the machine down.
#include <lua.hpp>

#include <cstddef>
#include <string>

namespace velnora {

class CLuaState {
public:
    static constexpr size_t DEFAULT_MEMORY_LIMIT = size_t(1) << 30; // 1 GiB

    // `memoryLimit` 0 means no ceiling.
    explicit CLuaState(size_t memoryLimit = DEFAULT_MEMORY_LIMIT);
    ~CLuaState();
    CLuaState(const CLuaState&) = delete;
    CLuaState& operator=(const CLuaState&) = delete;

    // Null only when not even the state could be allocated.
    lua_State* get() const { return m_state; }
    size_t memoryUsed() const { return m_allocator.used; }
    size_t memoryLimit() const { return m_allocator.limit; }
    void setMemoryLimit(size_t limit) { m_allocator.limit = limit; }

private:
    struct CAllocator {
        size_t used = 0;
        size_t limit = 0;
    };
    static void* allocate(void* userData, void* block, size_t oldSize, size_t newSize);

    CAllocator m_allocator;
    lua_State* m_state = nullptr;
};

} // namespace velnora
