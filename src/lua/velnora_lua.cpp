/*
 * Bridges the engine and one Lua state. The constructor registers, under protection, a metatable
 * shared by all bridge objects (its __index table holds the API), a callable global CLua class and
 * one bridge object kept in the registry. Calls into Lua resolve a dotted global path with
 * pushFunction, then go through protectedCall, which puts the bridge object first, runs lua_pcall
 * for one result and turns it into a number or an error text. Filters are registry references that
 * setFilter replaces. runForServer runs code and a call under one CLuaTimeBudget.
 */
#include "lua/velnora_lua.h"

#include "base/encoding.h"
#include "lua/lua_stack.h"
#include "lua/time_budget.h"

#include <cmath>
#include <limits>

namespace velnora {

namespace {

// The registry name of the shared metatable: registerApi creates it and newObject looks it up.
const char* const OBJECT_METATABLE = "CLua";
const char* const ENGINE_OBJECT = "Engine Object";

// __tostring of bridge objects, so every object prints the same text whatever its contents.
int objectToString(lua_State* L)
{
    lua_pushstring(L, ENGINE_OBJECT);
    return 1;
}

// CLua(): a new object; every object acts on the one bridge, whose methods
// all objects share through the metatable.
int newObject(lua_State* L)
{
    // A one-byte userdata carries no data of its own; only the metatable gives it methods.
    lua_newuserdata(L, 1);
    luaL_getmetatable(L, OBJECT_METATABLE);
    lua_setmetatable(L, -2);
    return 1;
}

// A filter or handler result: numbers as they are (saturated to 32 bits),
// true as 1, anything else 0.
int32_t resultNumber(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TBOOLEAN)
        return lua_toboolean(L, index) ? 1 : 0;
    // Booleans are handled first because only real numbers get through this check; a numeric
    // string is LUA_TSTRING and gives 0. Example: 3.9 gives 3 and -2.5 gives -2 (the cast
    // truncates), 1e10 gives 2147483647, NaN gives 0.
    if (lua_type(L, index) != LUA_TNUMBER)
        return 0;
    const double number = lua_tonumber(L, index);
    if (std::isnan(number))
        return 0;
    // Clamping before the cast matters: converting a double outside the int32 range to int32 is
    // undefined behaviour.
    if (number >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (number <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

} // namespace

CLua::CLua(size_t memoryLimit)
    : m_state(memoryLimit)
{
    // Protected: with a tiny memory ceiling registering could fail, and an
    // unprotected error would end the process.
    if (state() && lua_cpcall(state(), registerApiProtected, this) != 0) {
        // The failure text stays readable through lastMessage(); registration may have stopped
        // part way through.
        m_lastMessage = lua::errorText(state(), -1);
        lua_pop(state(), 1);
    }
}

int CLua::registerApiProtected(lua_State* L)
{
    // lua_cpcall hands the pointer over as a light userdata at index 1, so registerApi runs inside
    // the protected call and a memory error unwinds to the constructor.
    static_cast<CLua*>(lua_touserdata(L, 1))->registerApi();
    return 0;
}

CLua::~CLua() = default;

void CLua::attach(ILuaEngine& engine, std::shared_ptr<CFileContext> files)
{
    // A raw pointer without ownership; registerTags and logText check it for null.
    m_engine = &engine;
    m_files = std::move(files);
}

void CLua::registerTags()
{
    if (!m_engine)
        return;
    ITagContext& context = m_engine->context();
    // The handler captures this and the context by reference, so both must outlive the registry
    // entry. A failing call is reported at the block with the last message.
    context.registry().add("calllua", [this, &context](CScriptBlock& block, bool) {
        if (call(block.param("function"), block.params()))
            context.reportAt(ITagContext::LEVEL_ERROR, block, "%s", m_lastMessage.c_str());
    });
}

void CLua::registerApi()
{
    lua_State* L = state();
    // The metatable and method table indices are taken as absolute values, so the pushes made by
    // the register functions do not shift them.
    luaL_newmetatable(L, OBJECT_METATABLE);
    const int metatable = lua_gettop(L);
    lua_pushcfunction(L, objectToString);
    lua_setfield(L, metatable, "__tostring");
    lua_newtable(L);
    const int methods = lua_gettop(L);
    registerLuaApi(L, methods, *this);
    registerLuaScriptApi(L, methods, *this);
    registerLuaInputApi(L, methods, *this);
    // Moves the method table into __index, which pops it; the next pop removes the metatable.
    lua_setfield(L, metatable, "__index");
    lua_pop(L, 1);

    // The class: CLua() constructs, tostring(CLua()) is "Engine Object".
    lua_newtable(L);
    // This second table becomes the class table's metatable; its __call makes CLua(...) construct
    // an object.
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* state) {
        // __call receives the class table as argument 1. Removing it leaves only the caller's
        // arguments, which newObject ignores.
        lua_remove(state, 1);
        return newObject(state);
    });
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "CLua");

    // The bridge's own object is anchored by a registry reference, so it is not collected and
    // pushObject can fetch it.
    newObject(L);
    m_object = luaL_ref(L, LUA_REGISTRYINDEX);
}

void CLua::pushObject()
{
    lua_rawgeti(state(), LUA_REGISTRYINDEX, m_object);
}

bool CLua::pushFunction(const std::string& name)
{
    lua_State* L = state();
    // Starts from the globals table and keeps only the current table on top by removing the parent
    // after each lookup.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const ENCODING encoding = processEncodingFallback();
    size_t start = 0;
    for (;;) {
        size_t end = start;
        // Steps by character length in the process encoding, so a '.' byte inside a multibyte
        // character does not split the path; std::max forces progress when the length is 0. The
        // std::min below handles end overshooting the size. Example: "a.b.c" looks up "a", then
        // "b", then "c".
        while (end < name.size() && name[end] != '.')
            end += std::max<size_t>(1, charLength(name, end, encoding));
        // Each segment is looked up only in a table; a nil or other value met on the path is
        // popped and the walk fails.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua::push(L, std::string_view(name).substr(start, std::min(end, name.size()) - start));
        // Because this is a raw lookup, __index metamethods of tables on the path are not
        // consulted.
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (end >= name.size())
            break;
        start = end + 1;
    }
    // C functions pass this check, but a table callable through __call does not.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

CLuaResult CLua::protectedCall(int arguments)
{
    lua_State* L = state();
    pushObject();
    // Puts the bridge object right above the function, making it the first argument. Example: with
    // 2 arguments the stack becomes function, object, name, params.
    lua_insert(L, -(arguments + 1));
    CLuaResult result;
    // Exactly one value, either the result or the error, is left on top in both branches, and the
    // pop below removes it. With no message handler, the error text has no traceback.
    if (const int status = lua_pcall(L, arguments + 1, 1, 0); status != 0) {
        result.error = lua::errorText(L, -1);
        m_lastMessage = *result.error;
        recover(status);
    } else {
        // m_lastResult changes only on success, so after a failure lastResult still holds the
        // previous call's number.
        result.value = resultNumber(L, -1);
        m_lastResult = result.value;
    }
    lua_pop(L, 1);
    return result;
}

bool CLua::call(const std::string& name, const PARAMS& params)
{
    lua_State* L = state();
    // Stack room is checked before any push. A missing state, too little room and a missing
    // function all set the same fixed message and report failure.
    if (!L || !lua_checkstack(L, 8) || !pushFunction(name)) {
        m_lastMessage = engineText("指定されたfunctionが見つかりません", processEncodingFallback());
        return true;
    }
    // The params go in as a single table argument, and only when they are not empty, so a handler
    // with none sees just the bridge object.
    if (!params.empty())
        lua::push(L, params);
    return protectedCall(params.empty() ? 0 : 1).error.has_value();
}

bool CLua::run(const std::string& code, const std::string& chunkName)
{
    lua_State* L = state();
    if (!L) {
        m_lastMessage = "not enough memory";
        return true;
    }
    // Load errors and runtime errors take the same path: the message is saved and popped, then
    // recover runs.
    int status = luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status != 0) {
        m_lastMessage = lua::errorText(L, -1);
        lua_pop(L, 1);
        recover(status);
        return true;
    }
    return false;
}

void CLua::recover(int status)
{
    // Lua 5.1 does not collect before it reports "not enough memory": what
    // the failed script held is garbage now, and the next call needs room.
    if (status == LUA_ERRMEM)
        lua_gc(state(), LUA_GCCOLLECT, 0);
}

std::optional<std::string> CLua::runSection(const std::string& code)
{
    // Turns run's failure flag into an optional message.
    if (run(code))
        return m_lastMessage;
    return std::nullopt;
}

std::optional<CLuaResult> CLua::tagFilter(const CScriptBlock& block)
{
    // Tags the bridge made carry negative lines and are never filtered.
    lua_State* L = state();
    // A filter slot holds LUA_NOREF while unset.
    if (m_filters[FILTER_TAG] == LUA_NOREF || block.line() < 0 || !lua_checkstack(L, 8))
        return std::nullopt;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_filters[FILTER_TAG]);
    // The tag filter is a table keyed by tag name. A missing entry or a non-function means this
    // tag has no filter.
    lua::getField(L, -1, block.name());
    // Removes the filter table so only the function stays below the params.
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return std::nullopt;
    }
    lua::push(L, block.params());
    // protectedCall inserts the bridge object, so the filter receives (object, params).
    return protectedCall(1);
}

std::optional<CLuaResult> CLua::eventFilter(const CScriptBlock& block)
{
    lua_State* L = state();
    if (m_filters[FILTER_EVENT] == LUA_NOREF || !lua_checkstack(L, 8))
        return std::nullopt;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_filters[FILTER_EVENT]);
    lua::push(L, block.name());
    lua::push(L, block.params());
    // The event filter receives (object, name, params).
    return protectedCall(2);
}

std::optional<CLuaResult> CLua::logFilter(const std::string& line)
{
    lua_State* L = state();
    if (m_filters[FILTER_LOG] == LUA_NOREF || !lua_checkstack(L, 8))
        return std::nullopt;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_filters[FILTER_LOG]);
    lua::push(L, line);
    CLuaResult result = protectedCall(1);
    // A failing log filter would fail on every line: it goes.
    if (result.error) {
        // setFilter reads the nil at -1 and clears the reference, then the nil is popped.
        lua_pushnil(L);
        setFilter(FILTER_LOG, -1);
        lua_pop(L, 1);
    }
    return result;
}

CLuaResult CLua::callHandler(const std::string& name)
{
    CLuaResult result;
    // call returns true on failure. On success protectedCall has just set m_lastResult.
    if (call(name, {}))
        result.error = m_lastMessage;
    else
        result.value = m_lastResult;
    return result;
}

CLuaResult CLua::callFileHandler(const std::string& name, const std::string& file)
{
    CLuaResult result;
    if (call(name, { { "file", file } }))
        result.error = m_lastMessage;
    else
        result.value = m_lastResult;
    return result;
}

std::string CLua::runForServer(const std::string& code, const std::string& function)
{
    // A browser's request must not hold the game: the code and the call share one budget.
    CLuaTimeBudget budget(state(), m_serverTimeLimit);
    // If the code fails to load or run, the function is not called and its error is returned.
    // Otherwise the message is cleared first, so an empty return means the call succeeded. The
    // budget ends at the return.
    if (!run(code)) {
        m_lastMessage.clear();
        (void)call(function, {});
    }
    return m_lastMessage;
}

void CLua::setFilter(FILTER filter, int index)
{
    lua_State* L = state();
    // luaL_unref does nothing for LUA_NOREF, so clearing an unset slot is harmless.
    luaL_unref(L, LUA_REGISTRYINDEX, m_filters[filter]);
    m_filters[filter] = LUA_NOREF;
    if (!lua_isnil(L, index)) {
        lua_pushvalue(L, index);
        // luaL_ref pops only the copy, so the caller's value at index stays on the stack.
        m_filters[filter] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

std::string CLua::sourcePosition()
{
    lua_State* L = state();
    lua_Debug info;
    // Level 0 is the API function itself, level 1 the script calling it.
    if (lua_getstack(L, 1, &info) && lua_getinfo(L, "Sl", &info) && info.source[0] == '@')
        return std::string(info.source + 1) + '(' + std::to_string(info.currentline) + "): ";
    return "Lua: ";
}

void CLua::logMessage(int32_t level, const char* utf8)
{
    // Converts our UTF-8 message to the engine encoding before logging.
    logText(level, engineText(utf8, processEncodingFallback()), false);
}

void CLua::logText(int32_t level, const std::string& text, bool raw)
{
    if (!m_engine)
        return;
    ITagContext& context = m_engine->context();
    // The level check comes first, so the stack walk in sourcePosition is skipped for disabled
    // levels.
    if (!context.isReportEnabled(level))
        return;
    context.reportText(level, nullptr, raw ? text : sourcePosition() + text);
}

} // namespace velnora
