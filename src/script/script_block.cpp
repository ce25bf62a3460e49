#include "script/script_block.h"

#include "save/serializer/serializer.h"

namespace velnora {

const std::string& CScriptBlock::param(const std::string& key) const
{
    static const std::string empty;
    auto it = m_params.find(key);
    return it == m_params.end() ? empty : it->second;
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
}

} // namespace velnora
