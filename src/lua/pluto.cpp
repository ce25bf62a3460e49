#include "lua/pluto.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The text: the signature, then one value. A value is a tag byte and its body:
//   'N' nil   'F' false   'T' true   'D' number (8 bytes, the double's bytes)
//   'S' string (length, bytes)   'R' reference (id of an earlier table or function)
//   'P' permanent (the key, a value)
//   'B' table: its id is the next one; key/value pairs, 'E', then the metatable
//   'L' Lua function without upvalues whose environment is the globals: its
//       id is the next one; the length and the dump's bytes
//   'C' Lua closure: its id is the next one; the length and the dump's bytes,
//       a byte with the number of upvalues, their values in order, then the
//       environment ('N' for the globals)
//   'X' a value its __persist function stands for: its id is the next one;
//       then the function that unpersisting calls to make the value again
//   'H' thread not started or ended: its id is the next one; a byte with the
//       number of values on its stack (0 when it ended), then those values
//   'U' userdata whose metatable's __persist is true: its id is the next
//       one; the length, the bytes, then the metatable
// Lengths and ids are 4-byte little-endian numbers; ids count from 1 in the
// order tables and functions first appear.
namespace velnora {

namespace {

constexpr char SIGNATURE[] = "VPL1";
constexpr size_t SIGNATURE_SIZE = 4;
// Far below what the C stack and the Lua stack (LUAI_MAXCSTACK) can take.
constexpr int MAX_DEPTH = 1000;

void appendNumber(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

int dumpWriter(lua_State*, const void* bytes, size_t size, void* userData)
{
    static_cast<std::string*>(userData)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// Stack while writing: 1 permanents, 2 the value, 3 the reference table
// (object -> id), 4 the upvalues written by value (value -> list of numbers
// into m_upvalues), 5 the closures written (number -> closure).
constexpr int CLOSURES = 5;
constexpr int UPVALUES_BY_VALUE = 4;

class CWriter {
public:
    explicit CWriter(lua_State* L)
        : m_L(L)
    {
    }

    // Writes the value at the top (and leaves it); false with error() set on failure.
    bool write(int depth);
    const std::string& text() const { return m_out; }
    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& what);
    bool writePermanent();
    bool writeTable(int depth);
    bool writeFunction(int depth);
    bool writeRebuilt(int depth);
    bool writeUserdata(int depth);
    bool writeThread(int depth);
    bool checkShared(int function, int index);
    bool sharesUpvalue(int function, int index, int other, int otherIndex);
    std::string path() const;
    std::string keyName(int index) const;

    // An upvalue written: which closure (in CLOSURES), which upvalue, where.
    struct CUpvalue {
        int closure = 0;
        int index = 0;
        std::string path;
    };

    lua_State* m_L;
    std::string m_out;
    std::string m_error;
    std::vector<std::string> m_path;
    std::vector<CUpvalue> m_upvalues;
    int m_closures = 0;
    uint32_t m_nextId = 1;
    // Its address marks an upvalue while probing for sharing; also the
    // bucket key of nil and NaN values, which cannot be table keys.
    char m_probe = 0;
};

std::string CWriter::path() const
{
    std::string text = "root";
    for (const std::string& step : m_path)
        text += step;
    return text;
}

std::string CWriter::keyName(int index) const
{
    switch (lua_type(m_L, index)) {
    case LUA_TSTRING:
        return std::string(".") + lua_tostring(m_L, index);
    case LUA_TNUMBER: {
        lua_pushvalue(m_L, index);
        std::string text = std::string("[") + lua_tostring(m_L, -1) + "]";
        lua_pop(m_L, 1);
        return text;
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(m_L, index) ? "[true]" : "[false]";
    default:
        return std::string("[") + luaL_typename(m_L, index) + " key]";
    }
}

bool CWriter::fail(const std::string& what)
{
    m_error = "attempt to persist " + what + " at " + path();
    return false;
}

bool CWriter::write(int depth)
{
    if (depth > MAX_DEPTH || !lua_checkstack(m_L, 8))
        return fail("a value nested too deeply");
    const int type = lua_type(m_L, -1);
    switch (type) {
    case LUA_TNIL:
        m_out.push_back('N');
        return true;
    case LUA_TBOOLEAN:
        m_out.push_back(lua_toboolean(m_L, -1) ? 'T' : 'F');
        return true;
    case LUA_TNUMBER: {
        const double number = lua_tonumber(m_L, -1);
        char bytes[sizeof number];
        std::memcpy(bytes, &number, sizeof number);
        m_out.push_back('D');
        m_out.append(bytes, sizeof bytes);
        return true;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(m_L, -1, &length);
        if (length > UINT32_MAX)
            return fail("a string too long");
        m_out.push_back('S');
        appendNumber(m_out, static_cast<uint32_t>(length));
        m_out.append(text, length);
        return true;
    }
    default:
        break;
    }
    // Permanents first: whatever they name is written as its key.
    lua_pushvalue(m_L, -1);
    lua_rawget(m_L, 1);
    if (!lua_isnil(m_L, -1))
        return writePermanent();
    lua_pop(m_L, 1);
    // An object written before is a reference.
    if (type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA || type == LUA_TTHREAD) {
        lua_pushvalue(m_L, -1);
        lua_rawget(m_L, 3);
        if (lua_isnumber(m_L, -1)) {
            m_out.push_back('R');
            appendNumber(m_out, static_cast<uint32_t>(lua_tonumber(m_L, -1)));
            lua_pop(m_L, 1);
            return true;
        }
        lua_pop(m_L, 1);
    }
    // A __persist metamethod: false forbids, a function stands for the
    // value, true lets a userdata's bytes be written.
    bool literal = false;
    if ((type == LUA_TTABLE || type == LUA_TUSERDATA) && lua_getmetatable(m_L, -1)) {
        lua_pushstring(m_L, "__persist");
        lua_rawget(m_L, -2);
        lua_remove(m_L, -2);
        if (lua_isfunction(m_L, -1))
            return writeRebuilt(depth);
        const bool forbidden = lua_isboolean(m_L, -1) && !lua_toboolean(m_L, -1);
        literal = lua_isboolean(m_L, -1) && lua_toboolean(m_L, -1);
        lua_pop(m_L, 1);
        if (forbidden)
            return fail(std::string("a ") + luaL_typename(m_L, -1) + " whose __persist is false");
    }
    if (type == LUA_TUSERDATA && literal)
        return writeUserdata(depth);
    switch (type) {
    case LUA_TTABLE:
        return writeTable(depth);
    case LUA_TFUNCTION:
        return writeFunction(depth);
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return fail("a userdata value");
    case LUA_TTHREAD:
        return writeThread(depth);
    default:
        return fail(std::string("a ") + luaL_typename(m_L, -1) + " value");
    }
}

// The permanent's key is at the top, above the value.
bool CWriter::writePermanent()
{
    m_out.push_back('P');
    m_path.push_back("<permanent key>");
    const bool ok = write(1);
    m_path.pop_back();
    lua_pop(m_L, 1);
    return ok;
}

bool CWriter::writeTable(int depth)
{
    lua_pushvalue(m_L, -1);
    lua_pushnumber(m_L, m_nextId++);
    lua_rawset(m_L, 3);
    m_out.push_back('B');
    const int table = lua_gettop(m_L);
    lua_pushnil(m_L);
    while (lua_next(m_L, table)) {
        // key at -2, value at -1: write the key, then the value.
        m_path.push_back(keyName(-2) + "<key>");
        lua_pushvalue(m_L, -2);
        bool ok = write(depth + 1);
        lua_pop(m_L, 1);
        m_path.back() = keyName(-2);
        ok = ok && write(depth + 1);
        m_path.pop_back();
        lua_pop(m_L, 1);
        if (!ok) {
            lua_pop(m_L, 1);
            return false;
        }
    }
    m_out.push_back('E');
    if (!lua_getmetatable(m_L, table))
        lua_pushnil(m_L);
    m_path.push_back("<metatable>");
    const bool ok = write(depth + 1);
    m_path.pop_back();
    lua_pop(m_L, 1);
    return ok;
}

// The value is below its __persist function at the top; the function's
// result is written in the value's place.
bool CWriter::writeRebuilt(int depth)
{
    const int value = lua_gettop(m_L) - 1;
    lua_pushvalue(m_L, value);
    lua_pushnumber(m_L, m_nextId++);
    lua_rawset(m_L, 3);
    lua_pushvalue(m_L, value);
    if (lua_pcall(m_L, 1, 1, 0) != 0) {
        const char* message = lua_tostring(m_L, -1);
        const std::string text = message ? message : "no message";
        lua_pop(m_L, 1);
        return fail(std::string("a value whose __persist failed (") + text + ")");
    }
    if (!lua_isfunction(m_L, -1)) {
        lua_pop(m_L, 1);
        return fail("a value whose __persist returned no function");
    }
    m_out.push_back('X');
    m_path.push_back("<__persist>");
    const bool ok = write(depth + 1);
    m_path.pop_back();
    lua_pop(m_L, 1);
    return ok;
}

bool CWriter::writeUserdata(int depth)
{
    const size_t size = lua_objlen(m_L, -1);
    if (size > UINT32_MAX)
        return fail("a userdata too large");
    lua_pushvalue(m_L, -1);
    lua_pushnumber(m_L, m_nextId++);
    lua_rawset(m_L, 3);
    m_out.push_back('U');
    appendNumber(m_out, static_cast<uint32_t>(size));
    m_out.append(static_cast<const char*>(lua_touserdata(m_L, -1)), size);
    lua_getmetatable(m_L, -1);
    m_path.push_back("<metatable>");
    const bool ok = write(depth + 1);
    m_path.pop_back();
    lua_pop(m_L, 1);
    return ok;
}

// A coroutine that has not started (its function and arguments) or has
// ended; one inside a call has frames the Lua API cannot rebuild.
bool CWriter::writeThread(int depth)
{
    lua_State* thread = lua_tothread(m_L, -1);
    lua_Debug frame;
    if (thread == m_L || lua_status(thread) == LUA_YIELD || lua_getstack(thread, 0, &frame))
        return fail("a thread that is running or suspended in a call");
    const bool ended = lua_status(thread) != 0 || lua_gettop(thread) == 0;
    const int count = ended ? 0 : lua_gettop(thread);
    if (count > 255)
        return fail("a thread with too many arguments");
    lua_pushvalue(m_L, -1);
    lua_pushnumber(m_L, m_nextId++);
    lua_rawset(m_L, 3);
    m_out.push_back('H');
    m_out.push_back(static_cast<char>(count));
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(thread, i);
        lua_xmove(thread, m_L, 1);
        m_path.push_back(i == 1 ? std::string("<thread function>") : "<thread argument " + std::to_string(i - 1) + ">");
        const bool ok = write(depth + 1);
        m_path.pop_back();
        lua_pop(m_L, 1);
        if (!ok)
            return false;
    }
    return true;
}

bool CWriter::writeFunction(int depth)
{
    if (lua_iscfunction(m_L, -1))
        return fail("a C function");
    const int function = lua_gettop(m_L);
    lua_Debug info;
    lua_pushvalue(m_L, function);
    lua_getinfo(m_L, ">u", &info);
    lua_getfenv(m_L, function);
    const bool globals = lua_rawequal(m_L, -1, LUA_GLOBALSINDEX) != 0;
    lua_pop(m_L, 1);
    lua_pushvalue(m_L, function);
    lua_pushnumber(m_L, m_nextId++);
    lua_rawset(m_L, 3);
    std::string code;
    if (lua_dump(m_L, dumpWriter, &code) != 0 || code.size() > UINT32_MAX)
        return fail("a function that cannot be dumped");
    if (info.nups == 0 && globals) {
        m_out.push_back('L');
        appendNumber(m_out, static_cast<uint32_t>(code.size()));
        m_out += code;
        return true;
    }
    if (info.nups > 255)
        return fail("a function with too many upvalues");
    m_out.push_back('C');
    appendNumber(m_out, static_cast<uint32_t>(code.size()));
    m_out += code;
    m_out.push_back(static_cast<char>(info.nups));
    lua_pushvalue(m_L, function);
    lua_rawseti(m_L, CLOSURES, ++m_closures);
    // The closure's id is known before its upvalues, so they may refer to it.
    for (int i = 1; i <= info.nups; ++i) {
        const char* name = lua_getupvalue(m_L, function, i);
        if (!name)
            return fail("a function whose upvalues cannot be read");
        m_path.push_back(std::string("<upvalue ") + (*name ? name : std::to_string(i).c_str()) + ">");
        const bool ok = checkShared(function, i) && write(depth + 1);
        m_path.pop_back();
        lua_pop(m_L, 1);
        if (!ok)
            return false;
    }
    if (globals)
        lua_pushnil(m_L);
    else
        lua_getfenv(m_L, function);
    m_path.push_back("<environment>");
    const bool ok = write(depth + 1);
    m_path.pop_back();
    lua_pop(m_L, 1);
    return ok;
}

// Whether the upvalue `index` of `function` (its value at the top) is one
// already written through another closure. Lua 5.1 has no upvalue identity,
// so candidates holding the same value are probed: mark this one, see
// whether the other reads the mark, restore. An unpersisted closure gets
// upvalues of its own, so a shared one cannot come back shared: it fails.
bool CWriter::checkShared(int function, int index)
{
    const int value = lua_gettop(m_L);
    const bool keyless = lua_isnil(m_L, value) || (lua_isnumber(m_L, value) && lua_tonumber(m_L, value) != lua_tonumber(m_L, value));
    if (keyless)
        lua_pushlightuserdata(m_L, &m_probe);
    else
        lua_pushvalue(m_L, value);
    const int key = lua_gettop(m_L);
    lua_pushvalue(m_L, key);
    lua_rawget(m_L, UPVALUES_BY_VALUE);
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 1);
        lua_newtable(m_L);
        lua_pushvalue(m_L, key);
        lua_pushvalue(m_L, -2);
        lua_rawset(m_L, UPVALUES_BY_VALUE);
    }
    const int bucket = lua_gettop(m_L);
    const int count = static_cast<int>(lua_objlen(m_L, bucket));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(m_L, bucket, i);
        const CUpvalue& earlier = m_upvalues[static_cast<size_t>(lua_tonumber(m_L, -1)) - 1];
        lua_pop(m_L, 1);
        lua_rawgeti(m_L, CLOSURES, earlier.closure);
        const bool shared = sharesUpvalue(function, index, lua_gettop(m_L), earlier.index);
        lua_pop(m_L, 1);
        if (shared) {
            m_error = "attempt to persist an upvalue shared by two closures at " + path() + " and " + earlier.path
                + " (unpersisted closures cannot share it)";
            lua_settop(m_L, value);
            return false;
        }
    }
    m_upvalues.push_back({ m_closures, index, path() });
    lua_pushnumber(m_L, static_cast<lua_Number>(m_upvalues.size()));
    lua_rawseti(m_L, bucket, count + 1);
    lua_settop(m_L, value);
    return true;
}

bool CWriter::sharesUpvalue(int function, int index, int other, int otherIndex)
{
    const int value = lua_gettop(m_L) + 1;
    if (!lua_getupvalue(m_L, function, index))
        return false;
    lua_pushlightuserdata(m_L, &m_probe);
    lua_setupvalue(m_L, function, index);
    bool shared = false;
    if (lua_getupvalue(m_L, other, otherIndex)) {
        shared = lua_islightuserdata(m_L, -1) && lua_touserdata(m_L, -1) == &m_probe;
        lua_pop(m_L, 1);
    }
    lua_pushvalue(m_L, value);
    lua_setupvalue(m_L, function, index);
    lua_pop(m_L, 1);
    return shared;
}

// Stack while reading: 1 permanents, 2 the text, 3 the reference table (id -> object).
class CReader {
public:
    CReader(lua_State* L, const char* text, size_t size)
        : m_L(L)
        , m_text(text)
        , m_size(size)
    {
    }

    // Pushes the value read; false with error() set on failure (nothing pushed).
    bool read(int depth);
    bool atEnd() const { return m_pos == m_size; }
    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& what)
    {
        m_error = "cannot unpersist: " + what + " at byte " + std::to_string(m_pos);
        return false;
    }
    bool number(uint32_t& value);
    bool readTable(int depth);
    bool readFunction();
    bool readClosure(int depth);
    bool readRebuilt(int depth);
    bool readUserdata(int depth);
    bool readThread(int depth);
    bool loadCode();

    lua_State* m_L;
    const char* m_text;
    size_t m_size;
    size_t m_pos = 0;
    std::string m_error;
    uint32_t m_nextId = 1;
};

bool CReader::number(uint32_t& value)
{
    if (m_size - m_pos < 4)
        return fail("truncated text");
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(m_text[m_pos++])) << (8 * i);
    return true;
}

bool CReader::read(int depth)
{
    if (depth > MAX_DEPTH || !lua_checkstack(m_L, 8))
        return fail("values nested too deeply");
    if (m_pos >= m_size)
        return fail("truncated text");
    const char tag = m_text[m_pos++];
    switch (tag) {
    case 'N':
        lua_pushnil(m_L);
        return true;
    case 'F':
    case 'T':
        lua_pushboolean(m_L, tag == 'T');
        return true;
    case 'D': {
        double value = 0;
        if (m_size - m_pos < sizeof value)
            return fail("truncated text");
        std::memcpy(&value, m_text + m_pos, sizeof value);
        m_pos += sizeof value;
        lua_pushnumber(m_L, value);
        return true;
    }
    case 'S': {
        uint32_t length = 0;
        if (!number(length))
            return false;
        if (m_size - m_pos < length)
            return fail("truncated text");
        lua_pushlstring(m_L, m_text + m_pos, length);
        m_pos += length;
        return true;
    }
    case 'R': {
        uint32_t id = 0;
        if (!number(id))
            return false;
        lua_rawgeti(m_L, 3, static_cast<int>(id));
        if (id == 0 || id >= m_nextId || lua_isnil(m_L, -1)) {
            lua_pop(m_L, 1);
            return fail("a reference to no earlier value");
        }
        return true;
    }
    case 'P': {
        if (!read(depth + 1))
            return false;
        lua_rawget(m_L, 1);
        if (lua_isnil(m_L, -1)) {
            lua_pop(m_L, 1);
            return fail("a permanent missing from the permanents table");
        }
        return true;
    }
    case 'B':
        return readTable(depth);
    case 'L':
        return readFunction();
    case 'C':
        return readClosure(depth);
    case 'X':
        return readRebuilt(depth);
    case 'U':
        return readUserdata(depth);
    case 'H':
        return readThread(depth);
    default:
        return fail("an unknown value tag");
    }
}

bool CReader::readTable(int depth)
{
    lua_newtable(m_L);
    lua_pushvalue(m_L, -1);
    lua_rawseti(m_L, 3, static_cast<int>(m_nextId++));
    for (;;) {
        if (m_pos >= m_size) {
            lua_pop(m_L, 1);
            return fail("truncated text");
        }
        if (m_text[m_pos] == 'E') {
            ++m_pos;
            break;
        }
        if (!read(depth + 1)) {
            lua_pop(m_L, 1);
            return false;
        }
        if (!read(depth + 1)) {
            lua_pop(m_L, 2);
            return false;
        }
        if (lua_isnil(m_L, -2) || (lua_isnumber(m_L, -2) && lua_tonumber(m_L, -2) != lua_tonumber(m_L, -2))) {
            lua_pop(m_L, 3);
            return fail("a nil or NaN table key");
        }
        lua_rawset(m_L, -3);
    }
    if (!read(depth + 1)) {
        lua_pop(m_L, 1);
        return false;
    }
    if (lua_istable(m_L, -1))
        lua_setmetatable(m_L, -2);
    else if (lua_isnil(m_L, -1))
        lua_pop(m_L, 1);
    else {
        lua_pop(m_L, 2);
        return fail("a metatable that is not a table");
    }
    return true;
}

// Pushes the function of a length and a dump.
bool CReader::loadCode()
{
    uint32_t length = 0;
    if (!number(length))
        return false;
    if (m_size - m_pos < length)
        return fail("truncated text");
    // Only precompiled chunks: text would be run as source.
    if (length == 0 || m_text[m_pos] != LUA_SIGNATURE[0])
        return fail("a function that is not precompiled");
    if (luaL_loadbuffer(m_L, m_text + m_pos, length, "=pluto") != 0) {
        lua_pop(m_L, 1);
        return fail("a function that does not load");
    }
    m_pos += length;
    return true;
}

bool CReader::readFunction()
{
    if (!loadCode())
        return false;
    lua_pushvalue(m_L, -1);
    lua_rawseti(m_L, 3, static_cast<int>(m_nextId++));
    return true;
}

bool CReader::readClosure(int depth)
{
    if (!loadCode())
        return false;
    const int function = lua_gettop(m_L);
    lua_pushvalue(m_L, function);
    lua_rawseti(m_L, 3, static_cast<int>(m_nextId++));
    if (m_pos >= m_size) {
        lua_pop(m_L, 1);
        return fail("truncated text");
    }
    const int count = static_cast<uint8_t>(m_text[m_pos++]);
    lua_Debug info;
    lua_pushvalue(m_L, function);
    lua_getinfo(m_L, ">u", &info);
    if (info.nups != count) {
        lua_pop(m_L, 1);
        return fail("a closure whose upvalues do not match its code");
    }
    for (int i = 1; i <= count; ++i) {
        if (!read(depth + 1)) {
            lua_settop(m_L, function - 1);
            return false;
        }
        if (!lua_setupvalue(m_L, function, i)) {
            lua_settop(m_L, function - 1);
            return fail("a closure whose upvalues cannot be set");
        }
    }
    if (!read(depth + 1)) {
        lua_settop(m_L, function - 1);
        return false;
    }
    if (lua_istable(m_L, -1)) {
        lua_setfenv(m_L, function);
    } else if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
    } else {
        lua_settop(m_L, function - 1);
        return fail("an environment that is not a table");
    }
    return true;
}

// Bytes only come back under a metatable that still says __persist = true:
// a C type's metatable from the permanents takes forged bytes only when the
// game marked that type as plain bytes.
bool CReader::readUserdata(int depth)
{
    uint32_t length = 0;
    if (!number(length))
        return false;
    if (m_size - m_pos < length)
        return fail("truncated text");
    void* block = lua_newuserdata(m_L, length);
    if (length > 0)
        std::memcpy(block, m_text + m_pos, length);
    m_pos += length;
    lua_pushvalue(m_L, -1);
    lua_rawseti(m_L, 3, static_cast<int>(m_nextId++));
    if (!read(depth + 1)) {
        lua_pop(m_L, 1);
        return false;
    }
    bool literal = false;
    if (lua_istable(m_L, -1)) {
        lua_pushstring(m_L, "__persist");
        lua_rawget(m_L, -2);
        literal = lua_isboolean(m_L, -1) && lua_toboolean(m_L, -1);
        lua_pop(m_L, 1);
    }
    if (!literal) {
        lua_pop(m_L, 2);
        return fail("a userdata whose metatable does not allow its bytes");
    }
    lua_setmetatable(m_L, -2);
    return true;
}

bool CReader::readThread(int depth)
{
    if (m_pos >= m_size)
        return fail("truncated text");
    const int count = static_cast<uint8_t>(m_text[m_pos++]);
    lua_State* thread = lua_newthread(m_L);
    lua_pushvalue(m_L, -1);
    lua_rawseti(m_L, 3, static_cast<int>(m_nextId++));
    if (!lua_checkstack(thread, count + 1)) {
        lua_pop(m_L, 1);
        return fail("a thread with too many arguments");
    }
    for (int i = 1; i <= count; ++i) {
        if (!read(depth + 1)) {
            lua_pop(m_L, 1);
            return false;
        }
        lua_xmove(m_L, thread, 1);
    }
    return true;
}

// The value's id is taken before its function is read, as when writing.
bool CReader::readRebuilt(int depth)
{
    const int id = static_cast<int>(m_nextId++);
    if (!read(depth + 1))
        return false;
    if (!lua_isfunction(m_L, -1)) {
        lua_pop(m_L, 1);
        return fail("a rebuilding value that is not a function");
    }
    if (lua_pcall(m_L, 0, 1, 0) != 0) {
        const char* message = lua_tostring(m_L, -1);
        const std::string text = message ? message : "no message";
        lua_pop(m_L, 1);
        return fail("rebuilding a value failed (" + text + ")");
    }
    lua_pushvalue(m_L, -1);
    lua_rawseti(m_L, 3, id);
    return true;
}

int persist(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_newtable(L);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushvalue(L, 2);
    bool ok = false;
    {
        CWriter writer(L);
        ok = writer.write(0);
        lua_settop(L, 3);
        if (ok) {
            std::string text(SIGNATURE, SIGNATURE_SIZE);
            text += writer.text();
            lua_pushlstring(L, text.data(), text.size());
        } else {
            lua_pushlstring(L, writer.error().data(), writer.error().size());
        }
    }
    // No C++ object is alive past this point, so raising is safe.
    return ok ? 1 : lua_error(L);
}

int unpersist(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    size_t size = 0;
    const char* text = luaL_checklstring(L, 2, &size);
    lua_settop(L, 2);
    lua_newtable(L);
    bool ok = false;
    {
        if (size < SIGNATURE_SIZE || std::memcmp(text, SIGNATURE, SIGNATURE_SIZE) != 0) {
            lua_pushstring(L, "cannot unpersist: not a persisted value");
        } else {
            CReader reader(L, text + SIGNATURE_SIZE, size - SIGNATURE_SIZE);
            ok = reader.read(0);
            if (ok && !reader.atEnd()) {
                lua_pop(L, 1);
                ok = false;
                lua_pushstring(L, "cannot unpersist: bytes after the value");
            } else if (!ok) {
                lua_pushlstring(L, reader.error().data(), reader.error().size());
            }
        }
    }
    return ok ? 1 : lua_error(L);
}

} // namespace

int openPluto(lua_State* L)
{
    const luaL_Reg functions[] = {
        { "persist", persist },
        { "unpersist", unpersist },
        { nullptr, nullptr },
    };
    luaL_register(L, "pluto", functions);
    return 1;
}

} // namespace velnora
