/*
 * Splits a path at every '/', keeping each non-empty part other than "."; "a//./b/" gives a and b.
 */
#include "base/path_parts.h"

namespace velnora {

std::vector<std::string> pathParts(std::string_view path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Running while start equals the size lets the last part, possibly empty, be checked before
    // start passes the end.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

} // namespace velnora
