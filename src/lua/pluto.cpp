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
//   'L' Lua function: its id is the next one; the length and the dump's bytes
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
// (object -> id).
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
    bool writeFunction();
    std::string path() const;
    std::string keyName(int index) const;

    lua_State* m_L;
    std::string m_out;
    std::string m_error;
    std::vector<std::string> m_path;
    uint32_t m_nextId = 1;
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
    if (type == LUA_TTABLE || type == LUA_TFUNCTION) {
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
    switch (type) {
    case LUA_TTABLE:
        return writeTable(depth);
    case LUA_TFUNCTION:
        return writeFunction();
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return fail("a userdata value");
    case LUA_TTHREAD:
        return fail("a thread");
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

bool CWriter::writeFunction()
{
    if (lua_iscfunction(m_L, -1))
        return fail("a C function");
    lua_Debug info;
    lua_pushvalue(m_L, -1);
    lua_getinfo(m_L, ">u", &info);
    if (info.nups > 0)
        return fail("a Lua function with upvalues");
    lua_pushvalue(m_L, -1);
    lua_pushnumber(m_L, m_nextId++);
    lua_rawset(m_L, 3);
    std::string code;
    if (lua_dump(m_L, dumpWriter, &code) != 0 || code.size() > UINT32_MAX)
        return fail("a function that cannot be dumped");
    m_out.push_back('L');
    appendNumber(m_out, static_cast<uint32_t>(code.size()));
    m_out += code;
    return true;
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

bool CReader::readFunction()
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
    lua_pushvalue(m_L, -1);
    lua_rawseti(m_L, 3, static_cast<int>(m_nextId++));
    return true;
}

int persist(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    lua_settop(L, 2);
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
