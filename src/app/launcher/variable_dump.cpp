/*
 * Turns a variable store into text: pairs of name and string value are sorted and written as one
 * brace-enclosed object, one quoted "name": "value" entry per line.
 */
#include "app/launcher/variable_dump.h"

#include "base/encoding.h"
#include "vars/expr/variables.h"

#include <algorithm>
#include <vector>

namespace velnora {

namespace {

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
        // Only the value is escaped, in the process's fallback encoding; the name is written as it
        // is. Variables a="1" and b="x" give "{", "\t\"a\": \"1\",", "\t\"b\": \"x\"", "}" on
        // separate lines.
        out += "\n\t\"" + name + "\": \"" + escapeValueLines(value, processEncodingFallback()) + '"';
    }
    // An empty store gives just "{" and "}" on two lines.
    out += "\n}\n";
    return out;
}

} // namespace velnora
