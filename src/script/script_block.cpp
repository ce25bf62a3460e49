#include "script/script_block.h"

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

} // namespace velnora
