#pragma once
// The tag names the engine registers. Until the tag registry can be asked
// directly, this is the one list lint consults; replace its body with the
// registry's names when the engine library exists.
#include <string_view>
#include <unordered_set>

namespace velnora::tool {

const std::unordered_set<std::string_view>& knownTagNames();

} // namespace velnora::tool
