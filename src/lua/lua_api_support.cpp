/*
 * Shared helpers for the API functions. They register a method as a closure whose only upvalue is
 * the bridge, turn a tag argument (a name or a table) into a script block, and push a block back
 * as a table. They also read a whole file through the bridge's file system. tagArgument takes the
 * line and source from stack level 1, the Lua code that called the running C function.
 */
#include "lua/lua_api_support.h"

#include "fs/file.h"
#include "fs/velnora_pack_file.h"

#include <cmath>
#include <cstdio>

namespace velnora::lua {

namespace {

// Rounds toward negative infinity and prints an integer: 2.7 gives "2", -2.5 gives "-3", and NaN
// gives "0".
std::string decimal(double number)
{
    const double floored = std::floor(number);
    if (std::isnan(floored))
        return "0";
    // Below 9e18 the value fits a long long; larger magnitudes go through printf with no decimals.
    if (std::fabs(floored) < 9.0e18)
        return std::to_string(static_cast<long long>(floored));
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", floored);
    return text;
}

std::optional<std::string> readAll(CFile& file, const std::string& name)
{
    // open reports failure as true, so a file that does not open gives nullopt.
    if (file.open(name))
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // Reads 64 KiB pieces until read returns 0.
        const size_t got = file.read(buffer, sizeof buffer);
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    (void)file.close();
    return bytes;
}

} // namespace

void addMethod(lua_State* L, int methods, CLua& bridge, const char* name, lua_CFunction function)
{
    // Upvalue 1 holds the bridge's address, which bridgeOf reads back inside the method.
    lua_pushlightuserdata(L, &bridge);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, methods, name);
}

std::optional<CScriptBlock> tagArgument(lua_State* L, int index, CLua& bridge)
{
    CScriptBlock block;
    if (std::optional<std::string> name = toText(L, index)) {
        block.setName(*name);
    } else if (lua_type(L, index) == LUA_TTABLE) {
        // In the table form, element 1 must be a real string; otherwise the argument is rejected.
        lua_rawgeti(L, index, 1);
        std::optional<std::string> name = toText(L, -1);
        lua_pop(L, 1);
        if (!name)
            return std::nullopt;
        block.setName(*name);
        lua_pushnil(L);
        // Only string keys become parameters, so element 1 and other integer keys are skipped.
        // Strings are kept as they are, numbers go through decimal (3.9 becomes "3"), and other
        // values are dropped.
        while (lua_next(L, index)) {
            if (lua_type(L, -2) == LUA_TSTRING) {
                std::string key = *toText(L, -2);
                if (std::optional<std::string> text = toText(L, -1))
                    block.set(std::move(key), *text);
                else if (std::optional<double> number = toNumber(L, -1))
                    block.set(std::move(key), decimal(*number));
            }
            lua_pop(L, 1);
        }
    } else {
        return std::nullopt;
    }
    lua_Debug info;
    int32_t line = 1;
    std::string source;
    // Without stack info the line stays 1 and the source stays empty; a source starting with '@'
    // names a file, so the '@' is stripped.
    if (lua_getstack(L, 1, &info) && lua_getinfo(L, "Sl", &info)) {
        line = std::max(1, info.currentline);
        if (info.source[0] == '@')
            source = info.source + 1;
    }
    block.setLine(-line);
    // In debug mode the tag names the Lua file it was made in.
    if (bridge.engine() && bridge.engine()->context().isReportEnabled(0))
        block.setSourceName(source);
    return block;
}

void pushBlock(lua_State* L, const CScriptBlock& block)
{
    lua_createtable(L, 0, 3);
    setField(L, -1, "command", block.name());
    setField(L, -1, "line", block.line());
    setField(L, -1, "parameter", block.params());
}

std::optional<std::string> readGameFile(CLua& bridge, const std::string& name)
{
    if (!bridge.files())
        return std::nullopt;
    CVelnoraPackFile file(bridge.files());
    return readAll(file, name);
}

std::optional<std::string> readPlainOrGameFile(CLua& bridge, const std::string& name)
{
    // A plain file wins; when it fails, the game file is tried.
    if (bridge.files()) {
        CFile plain(bridge.files());
        if (std::optional<std::string> bytes = readAll(plain, name))
            return bytes;
    }
    return readGameFile(bridge, name);
}

} // namespace velnora::lua
