#include "script/script_block.h"

#include "base/atoi.h"
#include "bytes/serializer/serializer.h"

#include <cstdlib>

namespace velnora {

const std::string& CScriptBlock::param(const std::string& key) const
{
    static const std::string empty;
    auto it = m_params.find(key);
    return it == m_params.end() ? empty : it->second;
}

int32_t CScriptBlock::intParam(const std::string& key) const
{
    return atoi32(param(key));
}

bool CScriptBlock::flag(const std::string& key, bool absent) const
{
    auto it = m_params.find(key);
    return it == m_params.end() ? absent : it->second != "0";
}

double CScriptBlock::numberParam(const std::string& key) const
{
    return std::strtod(param(key).c_str(), nullptr);
}

uint32_t CScriptBlock::toColor(const std::string& text)
{
    const auto value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    const bool prefixed = text.size() == 8 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (text.size() == 6 || prefixed)
        return value | 0xFF000000u;
    return value;
}

void CScriptBlock::completeTargetFile(const std::string& currentFile)
{
    if (!has("file") && has("label"))
        set("file", currentFile);
}

void CScriptBlock::setJumpTarget(int32_t index)
{
    m_jumpTarget = index;
    m_params[INDEX_KEY] = std::to_string(index);
}

void CScriptBlock::decodeStoredForm()
{
    if (m_name == EXPANDED_PRINT_BLOCK) {
        m_name = "print";
        auto it = m_params.find("data");
        if (it != m_params.end() && it->second.starts_with('\v'))
            it->second.erase(0, 1);
        m_kind = KIND_EXPANDED_TEXT;
        return;
    }
    m_kind = m_name == GOTO_BLOCK ? KIND_JUMP : KIND_SCRIPT;
    auto it = m_params.find(INDEX_KEY);
    m_jumpTarget = it == m_params.end() ? 0 : atoi32(it->second);
}

std::string CScriptBlock::render() const
{
    std::string out = "[" + m_name;
    for (const auto& [key, value] : m_params) {
        out += ' ';
        out += key;
        out += "=\"";
        out += value;
        out += '"';
    }
    out += ']';
    return out;
}

namespace {
constexpr uint32_t KEY_PARAMS = 1;
constexpr uint32_t KEY_LINE = 2;
constexpr uint32_t KEY_NAME = 3;
constexpr uint32_t KEY_TEXT_MARKER = 4;
} // namespace

void CScriptBlock::save(CSerializer& serializer) const
{
    serializer.write(KEY_LINE, m_line);
    if (m_kind == KIND_EXPANDED_TEXT) {
        PARAMS params = m_params;
        params["data"].insert(0, 1, '\v');
        serializer.write(KEY_NAME, std::string(EXPANDED_PRINT_BLOCK));
        serializer.write(KEY_PARAMS, params);
        return;
    }
    serializer.write(KEY_NAME, m_name);
    serializer.write(KEY_PARAMS, m_params);
}

void CScriptBlock::load(CSerializer& serializer)
{
    serializer.read(KEY_LINE, m_line);
    serializer.read(KEY_NAME, m_name);
    serializer.read(KEY_PARAMS, m_params);
    uint8_t textMarker = 1;
    if (serializer.read(KEY_TEXT_MARKER, textMarker) && textMarker == 0) {
        m_params["data"] = std::move(m_name);
        m_name = "print";
    }
    decodeStoredForm();
}

} // namespace velnora
