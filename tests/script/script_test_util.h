#pragma once
// Helpers shared by the scenario tests: parsing in-memory text and showing
// blocks compactly ("~" for the vertical tab, "\n" for line feeds).
#include "script/velnora_parser.h"

#include <map>
#include <string>
#include <string_view>

namespace velnora::test {

inline std::string visible(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\v')
            out += '~';
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// "[name k="v"]@line" per block, separated by blanks.
inline std::string show(const CScriptData& data)
{
    std::string out;
    for (const auto& block : data.blocks) {
        if (!out.empty())
            out += ' ';
        out += visible(block.render()) + "@" + std::to_string(block.line());
    }
    return out;
}

using INI = std::map<std::string, std::map<std::string, std::string>>;

inline CVelnoraParser::TAG_TABLE table(INI ini)
{
    return [ini = std::move(ini)](const std::string& section, const std::string& key) -> std::string {
        auto s = ini.find(section);
        if (s == ini.end())
            return {};
        auto k = s->second.find(key);
        return k == s->second.end() ? std::string() : k->second;
    };
}

inline CScriptData parseText(std::string_view text, ENCODING encoding = ENCODING_UTF8,
                             CVelnoraParser::TAG_TABLE tags = {})
{
    CVelnoraParser parser(encoding, std::move(tags));
    parser.parseText(text.data(), text.data() + text.size());
    return parser.take();
}

} // namespace velnora::test
