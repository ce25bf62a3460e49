#pragma once
// The parts of a '/'-separated path, without empty parts and "." (".." is
// kept: what it means depends on the caller).
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

std::vector<std::string> pathParts(std::string_view path);

} // namespace velnora
