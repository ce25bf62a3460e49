/*
 * Turns a parsed scenario into the line-based text of "velnora-script dump", escaping every field
 * so that no field carries a newline or other control byte into the output.
 */
#include "dump.h"

#include <algorithm>
#include <vector>

namespace velnora::tool {

std::string escapeField(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '\r': out += "\\r"; break;
        default:
            // Control bytes without a named escape become lowercase \xNN, e.g. 0x1B becomes \x1b;
            // bytes from 0x20 up, including 0x7F and above, pass unchanged.
            if (byte < 0x20) {
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string dumpScript(const CScriptData& script)
{
    std::string out;
    std::vector<std::pair<std::string_view, int32_t>> labels(script.labels.begin(), script.labels.end());
    // Pairs sort by name, then index, so the label lines come out the same whatever order the
    // label container yields.
    std::sort(labels.begin(), labels.end());
    for (const auto& [name, index] : labels)
        out += "label " + escapeField(name) + " " + std::to_string(index) + "\n";
    for (size_t i = 0; i < script.blocks.size(); ++i) {
        const CScriptBlock& block = script.blocks[i];
        out += "block " + std::to_string(i) + " " + std::to_string(block.line()) + " " + escapeField(block.name())
            + "\n";
        for (const auto& [key, value] : block.params())
            out += "  " + escapeField(key) + "=" + escapeField(value) + "\n";
    }
    for (const auto& message : script.messages)
        out += "message " + escapeField(message) + "\n";
    return out;
}

} // namespace velnora::tool
