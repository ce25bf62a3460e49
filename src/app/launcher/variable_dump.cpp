#include "app/launcher/variable_dump.h"

#include "base/encoding.h"
#include "vars/expr/variables.h"

#include <algorithm>
#include <vector>

namespace velnora {

namespace {

// Backslashes doubled, then line feeds as \n; trail bytes of multibyte
// characters are never touched.
std::string escapeValue(const std::string& value)
{
    const ENCODING encoding = engineEncoding();
    std::string out;
    for (size_t i = 0; i < value.size();) {
        const size_t length = charLength(value, i, encoding);
        if (length == 1 && value[i] == '\\')
            out += "\\\\";
        else if (length == 1 && value[i] == '\n')
            out += "\\n";
        else
            out.append(value, i, length);
        i += length;
    }
    return out;
}

} // namespace

std::string formatVariableDump(const CVariables& variables)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [name, value] : variables.map())
        entries.emplace_back(name, value.getString());
    std::sort(entries.begin(), entries.end());
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : entries) {
        if (!first)
            out += ',';
        first = false;
        out += "\n\t\"" + name + "\": \"" + escapeValue(value) + '"';
    }
    out += "\n}\n";
    return out;
}

} // namespace velnora
