/*
 * Reads and writes the precompiled scenario form: a five-byte header, a record count, then
 * length-prefixed little-endian records. CReader walks the bytes with a bound check before every
 * read, readRecord picks a block or a label by its kind, and readBlock rebuilds a CScriptBlock
 * from its parameter pairs. On writing, each label is turned into a block index and emitted just
 * before that block.
 */
#include "script/compiled_script.h"

#include "script/parser_messages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velnora {

namespace {

// The header is "ASB", a version byte and a NUL, which makes five bytes; CReader starts reading
// right after it.
constexpr size_t HEADER_SIZE = 5;
constexpr char VERSION_BYTE = 1;

class CReader {
public:
    explicit CReader(std::string_view bytes)
        : m_bytes(bytes)
        , m_pos(HEADER_SIZE)
    {
    }

    size_t remaining() const { return m_bytes.size() - m_pos; }

    bool u32(uint32_t& value)
    {
        if (remaining() < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_pos);
        // Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }

    // A string of `length` bytes and its terminating NUL.
    bool text(std::string& value)
    {
        uint32_t length = 0;
        // The extra 1 covers the NUL, which is skipped without being checked. The size_t cast
        // keeps length + 1 from wrapping when length is 0xFFFFFFFF.
        if (!u32(length) || remaining() < size_t(length) + 1)
            return false;
        value.assign(m_bytes.data() + m_pos, length);
        m_pos += size_t(length) + 1;
        return true;
    }

private:
    std::string_view m_bytes;
    size_t m_pos;
};

bool readBlock(CReader& in, std::string name, CScriptData& out)
{
    uint32_t line = 0;
    uint32_t count = 0;
    if (!in.u32(line) || !in.u32(count))
        return false;
    CScriptBlock::PARAMS params;
    for (uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        if (!in.text(key) || !in.text(value))
            return false;
        params[std::move(key)] = std::move(value);
    }
    // The line number is stored unsigned and cast back to int32_t, so a negative line written by
    // putBlock reads back as the same value.
    out.blocks.emplace_back(std::move(name), std::move(params), static_cast<int32_t>(line)).decodeStoredForm();
    return true;
}

bool readRecord(CReader& in, CScriptData& out)
{
    uint32_t kind = 0;
    std::string name;
    if (!in.u32(kind) || !in.text(name))
        return false;
    // A label holds the index of the next block to be read. Kinds other than 0 and 1 use up only
    // their name, and a repeated label name keeps the last index.
    if (kind == 0)
        return readBlock(in, std::move(name), out);
    if (kind == 1)
        out.labels[name] = static_cast<int32_t>(out.blocks.size());
    return true;
}

void putU32(std::string& out, uint32_t value)
{
    const char bytes[4] = {char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF),
                           char(value >> 24 & 0xFF)};
    out.append(bytes, 4);
}

void putText(std::string& out, const std::string& text)
{
    putU32(out, static_cast<uint32_t>(text.size()));
    out += text;
    out += '\0';
}

void putBlock(std::string& out, const CScriptBlock& block)
{
    putU32(out, 0);
    putText(out, block.name());
    putU32(out, static_cast<uint32_t>(block.line()));
    putU32(out, static_cast<uint32_t>(block.params().size()));
    for (const auto& [key, value] : block.params()) {
        putText(out, key);
        putText(out, value);
    }
}

} // namespace

bool isCompiledScript(std::string_view bytes)
{
    // Byte 3, the version, is not checked, so any version byte is accepted.
    return bytes.size() >= HEADER_SIZE && bytes.substr(0, 3) == "ASB" && bytes[4] == '\0';
}

CScriptData readCompiledScript(std::string_view bytes, ENCODING encoding)
{
    CScriptData out;
    if (!isCompiledScript(bytes))
        return out;
    CReader in(bytes);
    uint32_t count = 0;
    bool ok = in.u32(count);
    // Stops at the first record that fails, keeping the blocks and labels read before it.
    for (uint32_t i = 0; ok && i < count; ++i)
        ok = readRecord(in, out);
    if (!ok)
        out.messages.push_back("(0): " + parser_message::localise(COMPILED_TRUNCATED, encoding));
    return out;
}

std::string writeCompiledScript(const CScriptData& script)
{
    std::vector<std::pair<int32_t, const std::string*>> labels;
    labels.reserve(script.labels.size());
    for (const auto& [name, index] : script.labels)
        labels.emplace_back(std::clamp<int32_t>(index, 0, static_cast<int32_t>(script.blocks.size())), &name);
    std::sort(labels.begin(), labels.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : *a.second < *b.second; });

    std::string out("ASB", 3);
    out += VERSION_BYTE;
    out += '\0';
    putU32(out, static_cast<uint32_t>(script.blocks.size() + labels.size()));
    size_t next = 0;
    // The loop runs to blocks.size() inclusive, so labels clamped to the end index are still
    // written.
    for (size_t i = 0; i <= script.blocks.size(); ++i) {
        for (; next < labels.size() && size_t(labels[next].first) == i; ++next) {
            putU32(out, 1);
            putText(out, *labels[next].second);
        }
        if (i < script.blocks.size())
            putBlock(out, script.blocks[i]);
    }
    return out;
}

} // namespace velnora
